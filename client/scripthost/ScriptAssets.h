// What the script loader asks of the content: which asset paths exist ("Assets/Scripts_lua/
// Main.lua") and their bytes. The download-group layer serves it once it is there; until then the
// development folder of the player's --content option does.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

class IScriptAssets {
 public:
  virtual ~IScriptAssets() = default;
  virtual bool Contains(const std::string& assetPath) const = 0;
  // The asset's bytes, or none when it cannot be read.
  virtual std::optional<std::string> LoadBytes(const std::string& assetPath) const = 0;
};

// Assets as plain files under one folder: asset path "Assets/Scripts_lua/Main.lua" is the file
// DIR/Assets/Scripts_lua/Main.lua. A folder with Main.lua at its root and no Assets/ folder is the
// game scripts' folder itself: "Assets/Scripts_lua/Game/Log.lua" is then DIR/Game/Log.lua. Paths
// that would leave the folder (absolute ones, empty, "." or ".." segments, backslashes) exist for
// nobody.
class ContentFolderScripts final : public IScriptAssets {
 public:
  explicit ContentFolderScripts(std::filesystem::path root);
  bool Contains(const std::string& assetPath) const override;
  std::optional<std::string> LoadBytes(const std::string& assetPath) const override;
  const std::filesystem::path& root() const { return root_; }
  bool scriptsAtRoot() const { return scriptsAtRoot_; }
  // What to tell a script writer whose folder has no Main.lua: the paths looked at, and what a
  // minimal folder holds.
  std::string MissingMainHelp() const;

 private:
  bool scriptsAtRoot_ = false;
  std::optional<std::filesystem::path> Resolve(const std::string& requested) const;
  std::filesystem::path root_;
};
