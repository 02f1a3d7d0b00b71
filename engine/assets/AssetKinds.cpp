/*
 * Keeps one process-wide table of file endings and their decoders, sorted longest first so that
 * the first match in FindAssetKind is the most specific one. Endings are lowered when stored and
 * paths when looked up, which makes matching case-insensitive.
 */
#include "engine/assets/AssetKinds.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {
std::vector<AssetKind>& Kinds() {
  static std::vector<AssetKind> kinds;
  return kinds;
}
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void RegisterAssetKind(std::string ending, AssetDecoder decode) {
  ending = Lower(std::move(ending));
  auto& kinds = Kinds();
  for (auto& k : kinds)
    if (k.ending == ending) {
      // Replacing in place keeps the table's order, since the ending's length is unchanged.
      k.decode = std::move(decode);
      return;
    }
  kinds.push_back({std::move(ending), std::move(decode)});
  // Longest first, so ".a.b" is tried before ".b".
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const AssetKind& a, const AssetKind& b) { return a.ending.size() > b.ending.size(); });
}

// The path must be longer than the ending, so a bare ".anim.json" does not match. The pointer
// leads into the table's vector; registering a new ending can invalidate it.
const AssetKind* FindAssetKind(const std::string& path) {
  std::string lower = Lower(path);
  for (const auto& k : Kinds())
    if (lower.size() > k.ending.size() && lower.compare(lower.size() - k.ending.size(), k.ending.size(), k.ending) == 0)
      return &k;
  return nullptr;
}

const std::vector<AssetKind>& RegisteredAssetKinds() { return Kinds(); }

}  // namespace engine
