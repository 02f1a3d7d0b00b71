// The build's channel record, read once from the built-in text asset "Data/Channel".
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "client/base/HotUpdateData.h"

struct LocalChannelData {
  std::string ChannelID;
  std::string Version;
  std::string Branch;
  int Svn = 0;
  float LuaVersion = 0;
  int LuaSvnVersion = 0;
  int ModuleCtl = 0;
  std::string AppName;
};

class AppData {
 public:
  // Loads on first read; none (after the fatal-error exit) when the record is missing or invalid.
  static LocalChannelData* ChannelData();
  // Reads a built-in text asset by path ("" when it is missing). The host's set-up installs the
  // resource manager's reader, which prefers the app's debug variant of the asset; with nothing
  // installed the engine's built-in store is read as it is.
  static inline std::function<std::string(const std::string& path)> readTextAsset;
  static void SetChannelData(std::unique_ptr<LocalChannelData> data) { channel_ = std::move(data); }
  // Parses the record's text; throws std::runtime_error with the reason.
  static LocalChannelData Parse(const std::string& text);

  // The hot-update record of this launch: none until the update endpoint answered (and cleared at
  // each request); an empty record after the update was skipped.
  static inline std::shared_ptr<::HotUpdateData> HotUpdateData;

 private:
  static inline std::unique_ptr<LocalChannelData> channel_;
};
