/*
 * Turns the JSON text of the group configuration into a GroupInfo, and any parse or type failure
 * into an empty result with its reason.
 */
#include "client/content/GroupInfo.h"

#include <nlohmann/json.hpp>

namespace {

std::vector<std::string> Strings(const nlohmann::json& j, const char* key) {
  std::vector<std::string> out;
  // A missing key means an empty list, but an element that is not a string throws and makes Parse
  // fail as a whole.
  if (!j.contains(key)) return out;
  for (const auto& v : j.at(key)) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace

std::optional<GroupInfo> GroupInfo::Parse(const std::string& text, std::string* error) {
  try {
    auto j = nlohmann::json::parse(text);
    if (!j.is_object()) throw std::runtime_error("not a JSON object");
    GroupInfo info;
    if (j.contains("allGroup")) {
      for (const auto& g : j.at("allGroup")) {
        GroupAssetConfig c;
        c.GroupName = g.at("GroupName").get<std::string>();
        if (c.GroupName.empty()) throw std::runtime_error("a group without a name");
        // The default covers only a missing key; a value of the wrong kind, such as "yes", still
        // throws.
        c.IsAutoDownload = g.value("IsAutoDownload", false);
        c.Paths = Strings(g, "Paths");
        info.allGroup.push_back(std::move(c));
      }
    }
    info.preloadGroup = Strings(j, "preloadGroup");
    info.preloadAsset = Strings(j, "preloadAsset");
    info.isCompletePkg = j.value("isCompletePkg", false);
    return info;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}
