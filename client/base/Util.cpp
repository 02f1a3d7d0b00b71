/*
 * Builds the app's folder paths and the hot-update address from engine paths, constants and saved
 * values, and clears child objects and memory. The folder paths end in a slash, so a file name can
 * be appended directly. Building the address can also write to the persistent data, so calling it
 * an extra time is not free of effect.
 */
#include "client/base/Util.h"

#include <algorithm>
#include <cctype>

#include "client/base/AppConst.h"
#include "client/base/AppData.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/base/PokerConst.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

namespace Orrinet {

namespace {
std::string Lower(std::string s) {
  // The character goes through unsigned char because std::tolower is undefined for negative
  // values, which a plain char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

std::string Util::DataPath() {
  if (engine::Application::platform() == engine::RuntimePlatform::WindowsPlayer) {
    // A Windows desktop build keeps its data in a machine-wide folder named after the product; here
    // that folder sits under the player's data folder.
    return engine::Application::persistentDataPath() + "/ProgramData/" + engine::Application::productName() + "/";
  }
  return engine::Application::persistentDataPath() + "/" + Lower(AppConst::AppName) + "/";
}

std::string Util::BundleDirectory() { return engine::Application::persistentDataPath() + "/Bundles/"; }

std::string Util::AppContentPath(bool isCommon) {
  const std::string& root = engine::Application::streamingAssetsPath();
  if (isCommon) return root + "/";
  return root + "/" + KelvoraAppUtil::osDir + "/";
}

std::string Util::TempCachePath() {
  return engine::Application::temporaryCachePath() + "/" + Lower(AppConst::AppName) + "/";
}

std::string Util::CacheFilePath() {
  // Computed on the first call and kept for the rest of the run.
  static std::string path = TempCachePath() + "CacheFile/";
  return path;
}

std::string Util::HotUpdateInfoUrl() {
  std::string url;
  if (LocalHotfix::isLocalHotfix) {
    url = LocalHotfix::HotUpdateInfoUrl();
  } else {
    std::string protocol = PokerConst::HotUpdateURLProtocol;
    std::string host = PokerConst::HotUpdateURLHost;
    std::string path = PokerConst::HotUpdateURLPath;
    // A saved address replaces the built-in one for a limited number of calls. With a saved count
    // of 2, two calls use it and leave 1, then 0; the third falls back to the constants.
    int count = PersistentDataMgr::GetInt(PokerConst::HotUpdateURLValidCount, 0);
    if (count > 0 && PersistentDataMgr::HasKey(PokerConst::HotUpdateURLProtocolKey)) {
      protocol = PersistentDataMgr::GetString(PokerConst::HotUpdateURLProtocolKey, protocol);
      host = PersistentDataMgr::GetString(PokerConst::HotUpdateURLHostKey, host);
      path = PersistentDataMgr::GetString(PokerConst::HotUpdateURLPathKey, path);
      // The count drops when the address is built, whether or not a request with it later
      // succeeds.
      PersistentDataMgr::SetInt(PokerConst::HotUpdateURLValidCount, count - 1);
    }
    LocalChannelData* ch = AppData::ChannelData();
    // Channel "c1" with branch "b" gives "channel=c1_b"; without channel data the value stays
    // empty.
    std::string query = "channel=" + (ch ? ch->ChannelID : std::string());
    if (ch && !ch->Branch.empty()) query += "_" + ch->Branch;
    url = protocol + "://" + host + "/" + path + "?" + query;
  }
  Logger::Log("hotUpdateInfoUrl = " + url);
  return url;
}

void Util::ClearChild(engine::Transform* transform) {
  if (!transform) return;
  // Counting down keeps the remaining indexes valid even if a destroyed child leaves the list at
  // once.
  for (int i = transform->childCount() - 1; i >= 0; --i) engine::Destroy(transform->GetChild(i)->gameObject());
}

void Util::ClearMemory() {
  engine::Resources::UnloadUnusedAssets();
  if (scriptFullCollect) scriptFullCollect();
}

std::string Util::AppVariantPath(const std::string& path, const std::string& suffix) {
  static const std::string kTemplateEnding = ".tpl.json";
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // For "ui/a.tpl.json" the cut moves from the last dot to index 4, giving "ui/a@@x.tpl.json". The
  // length test also keeps the subtraction from wrapping on short paths.
  if (path.size() >= nameStart + kTemplateEnding.size() &&
      path.compare(path.size() - kTemplateEnding.size(), kTemplateEnding.size(), kTemplateEnding) == 0)
    dot = path.size() - kTemplateEnding.size();
  // The second test also catches a dot that belongs to a folder: in "v1.2/readme" the dot is at 2
  // and the name starts at 5, so the result is "v1.2/readme@@x".
  if (dot == std::string::npos || dot <= nameStart) return path + "@@" + suffix;
  return path.substr(0, dot) + "@@" + suffix + path.substr(dot);
}

}  // namespace Orrinet
