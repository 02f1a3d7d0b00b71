// The host's running log for the operator: lines the scripts add are written every two seconds
// into one text file per local day (basePath + "yyyyMMdd"), and an hour index ("AllLogFileRecord",
// JSON: day -> hour -> byte offset of that hour's first write block) lets the host upload just the
// part of a day file around a given moment.
//
// The index is rewritten whole through a temporary file and a rename, so a kill at any moment
// leaves either the old or the new index, never a torn one. The upload address's user id and day
// are percent-escaped before they are put in.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"

class ADLocalLog : public engine::Behaviour {
 public:
  static constexpr const char* kIndexName = "AllLogFileRecord";
  static constexpr float kWriteInterval = 2.0f;  // seconds of unscaled time

  std::string TypeName() const override { return "ADLocalLog"; }
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static ADLocalLog* Instance;
  static inline bool isEnable = false;
  static inline std::string basePath;
  static inline std::string recordFilePath;
  static inline std::string logUrl;
  static inline std::vector<std::string> caches;
  // Seconds since 1970 (UTC) of "now"; the system clock unless replaced (tests).
  static inline std::function<std::time_t()> clock;

  static bool IsCanLog() { return isEnable; }
  static void AddLog(const std::string& content);
  static std::int64_t GetFileLength(const std::string& file);
  static bool SendFileToServer(const std::string& id, const std::string& url, const std::string& filepath,
                               const std::string& fieldname);
  static bool SendFileSegmentToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                      std::int64_t start, std::int64_t end, const std::string& fieldname);
  static void SendSegmentLogFile(const std::string& uid, std::int64_t timestamp);

  // The byte range of day file `filename` around the local moment `dt`; false (warning logged)
  // when the index has no offset for its hour.
  bool GetTimeInterval(const std::string& filename, const std::tm& dt, std::int64_t& startPos,
                       std::int64_t& endPos) const;

  // Writes the cached lines now (the two-second step does this on its own).
  void WriteCaches();

  // The hour index: day ("yyyyMMdd") -> hour (0..23) -> byte offset in the day file.
  std::map<std::string, std::map<int, std::int64_t>> fileRecords;
  std::string lastDay;
  int lastHour = -1;
  float passtime = 0;

  // Writes the index as JSON to `path` through `path` + ".tmp" and a rename; false on failure.
  static bool WriteIndex(const std::string& path, const std::map<std::string, std::map<int, std::int64_t>>& records);
  // Reads an index file; empty for a missing or unreadable one (a damaged one is logged).
  static std::map<std::string, std::map<int, std::int64_t>> ReadIndex(const std::string& path);
  // Percent-escapes everything but letters, digits and "-._~".
  static std::string EscapeUrlPart(const std::string& text);

 private:
  static std::tm LocalNow();
};
