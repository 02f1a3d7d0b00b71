#include "client/base/BuildSettings.h"

#include <fstream>
#include <sstream>

#include "client/base/AppConst.h"
#include "client/base/PokerConst.h"
#include "engine/native/Permissions.h"

namespace {
template <class T>
void Take(const nlohmann::json& o, const char* key, T& out) {
  auto it = o.find(key);
  if (it == o.end()) return;
  try {
    out = it->get<T>();
  } catch (const std::exception&) {
    // wrong type: keep the default
  }
}
}  // namespace

bool BuildSettings::Load(const std::string& appDir, std::string* error) {
  std::ifstream in(appDir + "/player.json", std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + appDir + "/player.json";
    return false;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  auto doc = nlohmann::json::parse(buf.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = appDir + "/player.json is not a JSON object";
    return false;
  }
  raw = doc;
  Take(doc, "debugMode", debugMode);
  Take(doc, "updateHost", updateHost);
  Take(doc, "cdnHotUpdateUrl", cdnHotUpdateUrl);
  Take(doc, "webUrl", webUrl);
  Take(doc, "bundlePlaceholderUrl", bundlePlaceholderUrl);
  Take(doc, "reachabilityHost", reachabilityHost);
  Take(doc, "androidApiLevel", androidApiLevel);
  if (auto it = doc.find("revokedPermissions"); it != doc.end() && it->is_array())
    for (auto& p : *it)
      if (p.is_string()) revokedPermissions.push_back(p.get<std::string>());
  if (auto it = doc.find("localHotfix"); it != doc.end() && it->is_object()) {
    Take(*it, "enabled", localHotfix);
    Take(*it, "protocol", localHotfixProtocol);
    Take(*it, "host", localHotfixHost);
    Take(*it, "path", localHotfixPath);
    Take(*it, "projectName", localHotfixProjectName);
  }
  if (auto it = doc.find("services"); it != doc.end() && it->is_object()) {
    auto& s = *it;
    Take(s, "talkingDataAppId", services.talkingDataAppId);
    Take(s, "talkingDataChannel", services.talkingDataChannel);
    Take(s, "buglyAppId", services.buglyAppId);
    Take(s, "oneSignalAppId", services.oneSignalAppId);
    Take(s, "amplitudeApiKey", services.amplitudeApiKey);
    Take(s, "adjustAppToken", services.adjustAppToken);
    if (auto sec = s.find("adjustAppSecret"); sec != s.end() && sec->is_object()) {
      Take(*sec, "id", services.adjustSecretId);
      if (auto info = sec->find("info"); info != sec->end() && info->is_array() && info->size() == 4)
        for (int i = 0; i < 4; ++i)
          if ((*info)[i].is_number_integer()) services.adjustSecretInfo[i] = (*info)[i].get<long long>();
    }
  }
  return true;
}

BuildSettings& BuildSettings::Current() {
  static BuildSettings s;
  return s;
}

void BuildSettings::Apply() const {
  Orrinet::AppConst::DebugMode = debugMode;
  Orrinet::AppConst::WebUrl = webUrl;
  LocalHotfix::isLocalHotfix = localHotfix;
  LocalHotfix::HotUpdateURLProtocol = localHotfixProtocol;
  LocalHotfix::HotUpdateURLHost = localHotfixHost;
  LocalHotfix::HotUpdateURLPath = localHotfixPath;
  LocalHotfix::ProjectName = localHotfixProjectName;
  PokerConst::HotUpdateURLHost = updateHost;
  PokerConst::CDNHotUpdateURL = cdnHotUpdateUrl;
  for (const auto& p : revokedPermissions) engine::native::Permissions::Revoke(p);
}
