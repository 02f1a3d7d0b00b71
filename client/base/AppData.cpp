/*
 * Turns a JSON text into the channel record and hands out one shared copy of it. ChannelData takes
 * the text from the installed readTextAsset or, without one, from the engine's store, passes it to
 * Parse and keeps the result in channel_ for later calls. Parse reports trouble by throwing;
 * ChannelData catches that, raises the fatal dialog and returns null, so callers must test the
 * pointer.
 */
#include "client/base/AppData.h"

#include <stdexcept>

#include "client/base/CommonUtils.h"
#include "client/base/DateUtils.h"
#include "client/base/Logger.h"
#include "client/base/HostServices.h"
#include "engine/assets/Resources.h"

LocalChannelData AppData::Parse(const std::string& text) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("channel record is not a JSON object");
  LocalChannelData d;
  auto str = [&](const char* k, std::string& out) {
    if (auto it = doc.find(k); it != doc.end()) {
      if (!it->is_string()) throw std::runtime_error(std::string(k) + " is not a string");
      out = it->get<std::string>();
    }
  };
  // Generic over the target so that int and float fields share one check; an absent key leaves the
  // default set in the struct.
  auto num = [&](const char* k, auto& out) {
    if (auto it = doc.find(k); it != doc.end()) {
      if (!it->is_number()) throw std::runtime_error(std::string(k) + " is not a number");
      out = it->get<std::decay_t<decltype(out)>>();
    }
  };
  str("ChannelID", d.ChannelID);
  str("Version", d.Version);
  str("Branch", d.Branch);
  num("Svn", d.Svn);
  num("LuaVersion", d.LuaVersion);
  num("LuaSvnVersion", d.LuaSvnVersion);
  num("ModuleCtl", d.ModuleCtl);
  str("AppName", d.AppName);
  return d;
}

namespace {

std::string BuiltInText(const std::string& path) {
  auto asset = engine::Resources::LoadText(path);
  return asset ? asset->text() : std::string();
}

}  // namespace

LocalChannelData* AppData::ChannelData() {
  if (channel_) return channel_.get();
  try {
    std::string text = readTextAsset ? readTextAsset("Data/Channel") : BuiltInText("Data/Channel");
    if (text.empty()) throw std::runtime_error("text asset Data/Channel is missing");
    // channel_ is set only after Parse has succeeded, so after a failure the next call reads the
    // asset again.
    channel_ = std::make_unique<LocalChannelData>(Parse(text));
    return channel_.get();
  } catch (const std::exception& e) {
    Brennic::HostServices::AbortErrorHandler(Brennic::HostServices::InitFaild + "1");
    CommonUtils::ReportException("InitFaild", "AppData:" + DateUtils::NowText() + e.what(), "");
    Logger::Error(std::string("AppData: ") + e.what());
    return nullptr;
  }
}
