#include "client/scripthost/ScriptAssets.h"

#include <fstream>
#include <sstream>
#include <system_error>

std::optional<std::filesystem::path> ContentFolderScripts::Resolve(const std::string& assetPath) const {
  if (assetPath.empty() || assetPath.front() == '/' || assetPath.find('\\') != std::string::npos ||
      assetPath.find('\0') != std::string::npos)
    return std::nullopt;
  std::filesystem::path out = root_;
  size_t start = 0;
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
  if (in.bad()) return std::nullopt;
  return text.str();
}
