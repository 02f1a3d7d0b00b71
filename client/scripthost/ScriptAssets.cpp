/*
 * Maps asset paths to files under one content folder. The constructor decides once which of two
 * folder layouts applies; Contains and LoadBytes then both go through Resolve, so they accept the
 * same paths.
 */
#include "client/scripthost/ScriptAssets.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace {
constexpr std::string_view kGameScripts = "Assets/Scripts_lua/";
}  // namespace

ContentFolderScripts::ContentFolderScripts(std::filesystem::path root) : root_(std::move(root)) {
  // With an error code, a folder that cannot be examined counts as having no Main.lua instead of
  // throwing.
  std::error_code ec;
  scriptsAtRoot_ = std::filesystem::is_regular_file(root_ / "Main.lua", ec) &&
                   !std::filesystem::exists(root_ / "Assets", ec);
}

std::string ContentFolderScripts::MissingMainHelp() const {
  std::string r = root_.string();
  return "No Main.lua in the content folder " + r + ": looked for " + r + "/Main.lua and " + r + "/" +
         std::string(kGameScripts) + "Main.lua. A minimal folder is one file, " + r +
         "/Main.lua, that defines the function the player calls first: function Main() print(\"hello\") end";
}

std::optional<std::filesystem::path> ContentFolderScripts::Resolve(const std::string& requested) const {
  std::string assetPath = requested;
  if (scriptsAtRoot_ && assetPath.compare(0, kGameScripts.size(), kGameScripts) == 0)
    assetPath.erase(0, kGameScripts.size());
  // Checked after the prefix is cut: "Assets/Scripts_lua/" alone is empty by now, and
  // "Assets/Scripts_lua//x" has become "/x"; both are refused.
  if (assetPath.empty() || assetPath.front() == '/' || assetPath.find('\\') != std::string::npos ||
      assetPath.find('\0') != std::string::npos)
    return std::nullopt;
  std::filesystem::path out = root_;
  size_t start = 0;
  // The bound includes the end so that a trailing slash is caught: "Game/" leaves start at 5, its
  // size, and the empty last part is refused.
  while (start <= assetPath.size()) {
    size_t slash = assetPath.find('/', start);
    std::string part = assetPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    out /= part;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

bool ContentFolderScripts::Contains(const std::string& assetPath) const {
  auto p = Resolve(assetPath);
  std::error_code ec;
  return p && std::filesystem::is_regular_file(*p, ec);
}

std::optional<std::string> ContentFolderScripts::LoadBytes(const std::string& assetPath) const {
  auto p = Resolve(assetPath);
  if (!p) return std::nullopt;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Only the input stream is tested: copying an empty file sets the fail bit on text, yet it must
  // load as an empty string.
  if (in.bad()) return std::nullopt;
  return text.str();
}
