/*
 * Reads player.json into a BuildSettings and copies the values into the static settings that other
 * code uses. Load parses the file and passes its members through a SettingsReader, which checks
 * types and remembers the first mistake instead of stopping, so Load looks at the reader's error
 * once at the end. Apply then publishes the loaded values, so it has to run after a successful
 * Load. Current holds the one instance shared by the process, while Load and Apply work on
 * whichever object they are called on.
 */
#include "client/base/BuildSettings.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <type_traits>
#include <sstream>

#include "client/base/AppConst.h"
#include "client/base/PokerConst.h"
#include "engine/native/Permissions.h"

namespace {

// Reads the members of player.json by type: a missing member keeps its default; the first one of
// another type is the error, named by its path ("localHotfix.enabled").
class SettingsReader {
 public:
  // Picks the check from the type of out: bool, integer, or otherwise text. The target is written
  // only after its check passes, so a wrong value leaves the default in place and is recorded
  // through Wrong.
  template <class T>
  void Take(const nlohmann::json& o, const std::string& key, T& out) {
    auto it = o.find(key);
    if (it == o.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
      if (!it->is_boolean()) return Wrong(key, *it, "true or false");
    } else if constexpr (std::is_integral_v<T>) {
      if (!it->is_number_integer()) return Wrong(key, *it, "a whole number");
      // The parser stores non-negative integers as unsigned, so these are compared as unsigned and
      // a value above the signed 64-bit range cannot turn negative before the test. For an int
      // target, 3000000000 is above 2147483647 and is refused; a negative number takes the second
      // branch, where both limits are tested.
      if (it->is_number_unsigned() ? it->get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<T>::max())
                                   : it->get<long long>() < static_cast<long long>(std::numeric_limits<T>::min()) ||
                                         it->get<long long>() > static_cast<long long>(std::numeric_limits<T>::max()))
        return Wrong(key, *it, "a whole number in range");
    } else {
      if (!it->is_string()) return Wrong(key, *it, "a text");
    }
    out = it->get<T>();
  }
  // The member as an object to read further (none when it is missing or of another type).
  const nlohmann::json* Object(const nlohmann::json& o, const std::string& key) {
    auto it = o.find(key);
    if (it == o.end()) return nullptr;
    if (!it->is_object()) {
      Wrong(key, *it, "an object");
      return nullptr;
    }
    return &*it;
  }
  void TextList(const nlohmann::json& o, const std::string& key, std::vector<std::string>& out) {
    auto it = o.find(key);
    if (it == o.end()) return;
    if (!it->is_array()) return Wrong(key, *it, "a list of texts");
    for (const auto& e : *it)  // only names count: an entry of another kind names nothing
      if (e.is_string()) out.push_back(e.get<std::string>());
  }
  // Reads the members of an object member under their dotted names.
  template <class F>
  void Within(const nlohmann::json& o, const std::string& key, F&& read) {
    const nlohmann::json* inner = Object(o, key);
    if (!inner) return;
    // The prefix grows for the nested read and is put back afterwards, so nested calls build a
    // full path: inside services and then adjustAppSecret, a bad info is reported as
    // services.adjustAppSecret.info.
    std::string saved = prefix_;
    prefix_ += key + ".";
    read(*inner);
    prefix_ = saved;
  }
  // Keeps the first error and ignores later ones, so the order of the reads in Load decides which
  // mistake is reported.
  void Wrong(const std::string& key, const nlohmann::json& value, const char* want) {
    if (error.empty())
      error = "player.json: the setting " + prefix_ + key + " must be " + want + " (it is " + value.dump() + ")";
  }

  std::string error;

 private:
  std::string prefix_;
};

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
  SettingsReader r;
  r.Take(doc, "productName", productName);
  r.Take(doc, "companyName", companyName);
  r.Take(doc, "identifier", identifier);
  r.Take(doc, "version", version);
  r.Take(doc, "platform", platform);
  r.Take(doc, "firstScene", firstScene);
  r.Take(doc, "debugMode", debugMode);
  r.Take(doc, "updateHost", updateHost);
  r.Take(doc, "cdnHotUpdateUrl", cdnHotUpdateUrl);
  r.Take(doc, "webUrl", webUrl);
  r.Take(doc, "bundlePlaceholderUrl", bundlePlaceholderUrl);
  r.Take(doc, "reachabilityHost", reachabilityHost);
  r.Take(doc, "androidApiLevel", androidApiLevel);
  r.Take(doc, "scriptMemoryLimitMB", scriptMemoryLimitMB);
  // Take has already refused values that are not integers or do not fit an int, so only the sign
  // is left to test; 0 is allowed because it means no limit.
  if (scriptMemoryLimitMB < 0) {
    if (error) *error = "player.json: the setting scriptMemoryLimitMB must be 0 or more";
    return false;
  }
  int maxRetryTimes = 0;  // read by the version manager from raw; checked here with the others
  r.Take(doc, "maxRetryTimes", maxRetryTimes);
  r.TextList(doc, "revokedPermissions", revokedPermissions);
  if (auto keys = doc.find("contentPublicKeys"); keys != doc.end()) {
    auto isKey = [](const nlohmann::json& k) {
      return k.is_string() && k.get_ref<const std::string&>().size() == 64 &&
             k.get_ref<const std::string&>().find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    };
    // One bad entry refuses the whole list, unlike revokedPermissions, where entries that are not
    // text are skipped. An empty array passes and adds no key.
    if (!keys->is_array() || !std::all_of(keys->begin(), keys->end(), isKey))
      r.Wrong("contentPublicKeys", *keys, "a list of public keys of 64 hexadecimal digits");
    else
      for (const auto& k : *keys) contentPublicKeys.push_back(k.get<std::string>());
  }
  r.Within(doc, "localHotfix", [&](const nlohmann::json& h) {
    r.Take(h, "enabled", localHotfix);
    r.Take(h, "protocol", localHotfixProtocol);
    r.Take(h, "host", localHotfixHost);
    r.Take(h, "path", localHotfixPath);
    r.Take(h, "projectName", localHotfixProjectName);
  });
  r.Within(doc, "services", [&](const nlohmann::json& sv) {
    r.Take(sv, "talkingDataAppId", services.talkingDataAppId);
    r.Take(sv, "talkingDataChannel", services.talkingDataChannel);
    r.Take(sv, "buglyAppId", services.buglyAppId);
    r.Take(sv, "oneSignalAppId", services.oneSignalAppId);
    r.Take(sv, "amplitudeApiKey", services.amplitudeApiKey);
    r.Take(sv, "adjustAppToken", services.adjustAppToken);
    r.Within(sv, "adjustAppSecret", [&](const nlohmann::json& sec) {
      r.Take(sec, "id", services.adjustSecretId);
      if (auto info = sec.find("info"); info != sec.end()) {
        // The size is tested before any element is read, and the loop stops at the first element
        // that is not an integer. The four values are therefore stored together or not at all.
        bool ok = info->is_array() && info->size() == 4;
        for (size_t i = 0; ok && i < 4; ++i) ok = (*info)[i].is_number_integer();
        if (!ok) {
          r.Wrong("info", *info, "a list of four whole numbers");
        } else {
          for (size_t i = 0; i < 4; ++i) services.adjustSecretInfo[i] = (*info)[i].get<long long>();
        }
      }
    });
  });
  // Type errors collected above surface here. Members that were read correctly have already been
  // stored by then, so a false result does not mean the object is unchanged.
  if (!r.error.empty()) {
    if (error) *error = r.error;
    return false;
  }
  raw = doc;
  return true;
}

BuildSettings& BuildSettings::Current() {
  static BuildSettings s;
  return s;
}

// Overwrites the static settings with this object's values, defaults included, so a member absent
// from player.json still replaces what was there before.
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
