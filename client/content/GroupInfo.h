// The group configuration: the content sorted into named download groups, the groups fetched by
// themselves once the game runs, and what must be present before the game starts. Stored in the
// content as JSON (the form the publish tool reads):
//   {"allGroup": [{"GroupName": "Lobby", "IsAutoDownload": true, "Paths": ["Assets/Arts/Lobby/"]}],
//    "preloadGroup": ["Lobby"], "preloadAsset": [], "isCompletePkg": false}
#pragma once
#include <optional>
#include <string>
#include <vector>

class GroupInfo {
 public:
  struct GroupAssetConfig {
    std::string GroupName;
    bool IsAutoDownload = false;
    std::vector<std::string> Paths;  // asset path prefixes (used by the publisher to sort bundles)
  };

  std::vector<GroupAssetConfig> allGroup;
  std::vector<std::string> preloadGroup;
  std::vector<std::string> preloadAsset;
  bool isCompletePkg = false;

  GroupInfo Clone() const { return *this; }
  void Clear() { *this = GroupInfo(); }

  // None (error set) when the text is not such an object: wrong kinds, a group without a name.
  static std::optional<GroupInfo> Parse(const std::string& text, std::string* error = nullptr);
};
