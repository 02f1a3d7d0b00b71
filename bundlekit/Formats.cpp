/*
 * Turns the published lists into JSON text, reads the version list back, compares two manifests
 * and indexes one version's lists for lookup. VersionList::Parse reads its fields through a Reader
 * that keeps the first failure, and leaves the manifests sorted by name. Content::Make relies on
 * that order to pair the list with its manifests by position, then fills maps whose pointers lead
 * into the manifests it owns. Compare and both Serialize methods sort copies or pointers, so their
 * inputs stay as they were.
 */
#include "bundlekit/Formats.h"
#include "bundlekit/JsonReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "bundlekit/Md5.h"
#include "bundlekit/Signature.h"
#include "engine/core/JsonDepth.h"

namespace bundlekit {

using Json = nlohmann::ordered_json;

namespace {

constexpr bool NameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-' || c == '+';
}

// Bytes from 0x80 up pass, so UTF-8 names are accepted without being decoded.
constexpr bool AssetChar(unsigned char c) { return c >= 0x20 && c != 0x7f && c != '\\'; }

// What a byte is in a path: refused, part of a segment, or the separator (a table made when compiling
// from the rule, so a manifest's 100,000 names cost a load per byte).
enum PathByte : unsigned char { kRefusedByte, kSegmentByte, kSeparator };
struct PathBytes {
  PathByte of[256] = {};
  constexpr explicit PathBytes(bool (*charOk)(unsigned char)) {
    // The slash is tested before charOk, because NameChar refuses it and AssetChar would take it
    // for part of a segment.
    for (int c = 0; c < 256; ++c) of[c] = c == '/' ? kSeparator : charOk(static_cast<unsigned char>(c)) ? kSegmentByte : kRefusedByte;
  }
};
constexpr PathBytes kNameBytes(NameChar), kAssetBytes(AssetChar);

bool SafeSegments(std::string_view path, const PathBytes& bytes) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  // Refuses an empty segment, "." and "..", while "..." passes. In "a/../b" the second slash is at
  // 4 with start at 2, so n is 2 and both bytes are dots: refused. In "a//b" the second slash
  // gives n = 0.
  auto segmentOk = [&](std::size_t start, std::size_t end) {
    std::size_t n = end - start;
    return !(n == 0 || (n == 1 && path[start] == '.') || (n == 2 && path[start] == '.' && path[start + 1] == '.'));
  };
  std::size_t start = 0;  // of the segment being read
  for (std::size_t i = 0; i < path.size(); ++i) {
    PathByte b = bytes.of[static_cast<unsigned char>(path[i])];
    if (b == kSegmentByte) continue;
    if (b == kRefusedByte || !segmentOk(start, i)) return false;
    start = i + 1;
  }
  // The last segment has no slash after it, so the loop never checked it: this is what refuses
  // "a/..".
  return segmentOk(start, path.size());
}

using detail::Reader;
using detail::SortedUnique;

}  // namespace

bool IsSafeName(std::string_view name) { return name.size() <= 255 && SafeSegments(name, kNameBytes); }

bool IsSafeAssetPath(std::string_view path) {
  return path.size() <= kMaxNameLength && SafeSegments(path, kAssetBytes);
}

std::optional<VersionList> VersionList::Parse(std::string_view text, std::string* error) {
  Reader r{error};
  Json j = r.Document(text, "version list");
  if (!r.ok) return std::nullopt;
  VersionList v;
  v.platform = r.String(j, "platform", "version list");
  if (r.ok && !IsSafeName(v.platform)) r.Fail("version list: bad platform name");
  auto ver = j.find("version");
  if (ver == j.end() || !ver->is_number_integer()) r.Fail("version list: \"version\" must be an integer");
  else v.version = ver->get<std::int64_t>();
  auto ms = j.find("manifests");
  if (ms == j.end() || !ms->is_array() || ms->size() > kMaxEntries) r.Fail("version list: \"manifests\" must be an array");
  // Has to come before the loop, which dereferences ms: the checks above only record a failure and
  // carry on, so ms may still be j.end() here.
  if (!r.ok) return std::nullopt;
  for (auto& m : *ms) {
    if (!m.is_object()) {
      r.Fail("version list: a manifest entry is not an object");
      break;
    }
    ManifestRef ref;
    ref.name = r.String(m, "name", "version list");
    if (r.ok && !IsSafeName(ref.name)) r.Fail("version list: refused manifest name \"" + ref.name + "\"");
    ref.size = r.Size(m, "size", "manifest " + ref.name, kMaxListBytes);
    ref.md5 = r.Md5(m, "manifest " + ref.name);
    ref.sha256 = r.Sha256(m, "manifest " + ref.name);
    if (!r.ok) return std::nullopt;
    v.manifests.push_back(std::move(ref));
  }
  // Sorting makes equal names neighbours, so one pass finds a repeat, and the published order of
  // the manifests does not matter.
  if (!SortedUnique(v.manifests, error, "version list")) return std::nullopt;
  return v;
}

std::string VersionList::Serialize() const {
  Json j;
  j["format"] = format;
  j["platform"] = platform;
  j["version"] = version;
  Json ms = Json::array();
  // A sorted copy, with keys written in the order they are assigned (ordered_json keeps it), gives
  // the same bytes whatever order the manifests are held in.
  auto sorted = manifests;
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.name < b.name; });
  for (auto& m : sorted) {
    Json e{{"name", m.name}, {"size", m.size}, {"md5", m.md5}};
    // Left out when empty, since the reader takes a missing member as "no hash given" but checks
    // the form of one that is present.
    if (!m.sha256.empty()) e["sha256"] = m.sha256;
    ms.push_back(std::move(e));
  }
  j["manifests"] = std::move(ms);
  return j.dump(1) + "\n";
}

const ManifestRef* VersionList::Find(std::string_view name) const {
  for (auto& m : manifests)
    if (m.name == name) return &m;
  return nullptr;
}

// Manifest::Parse is in ManifestParse.cpp (a streaming reader).

std::string Manifest::Serialize() const {
  Json j;
  j["format"] = format;
  j["name"] = name;
  Json bs = Json::array();
  // Sorts pointers so that the entries, with their long asset lists, are not copied. Dependencies,
  // groups and assets keep their stored order, so reordering them changes the output.
  std::vector<const BundleEntry*> sorted;
  for (auto& b : bundles) sorted.push_back(&b);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (auto* b : sorted) {
    Json e;
    e["name"] = b->name;
    e["size"] = b->size;
    e["md5"] = b->md5.str();
    if (!b->sha256.empty()) e["sha256"] = b->sha256.str();
    e["dependencies"] = b->dependencies;
    e["groups"] = b->groups;
    e["assets"] = b->assets;
    bs.push_back(std::move(e));
  }
  j["bundles"] = std::move(bs);
  return j.dump(1) + "\n";
}

namespace {

// One merge pass over two lists by name; false (and `d` left partial) when either list turns out
// not to be sorted, which the pass sees as it goes (each name against the one before it, still
// in the cache) instead of a pass of its own.
template <class AtA, class AtB>
bool MergeByName(std::size_t na, std::size_t nb, AtA atA, AtB atB, ManifestDiff& d) {
  std::size_t i = 0, k = 0;
  while (i < na || k < nb) {
    // A list that has run out counts as the larger side, so the rest of the other one drains. From
    // [a, c] to [b, c]: a < b puts a in removed, c > b puts b in added, then c meets c and only
    // SameFile decides.
    int c = k == nb ? -1 : i == na ? 1 : atA(i).name.compare(atB(k).name);
    if (c < 0) {
      if (i > 0 && atA(i - 1).name.compare(atA(i).name) > 0) return false;
      d.removed.push_back(atA(i++).name);
    } else if (c > 0) {
      if (k > 0 && atB(k - 1).name.compare(atB(k).name) > 0) return false;
      d.added.push_back(atB(k++).name);
    } else {
      if ((i > 0 && atA(i - 1).name.compare(atA(i).name) > 0) || (k > 0 && atB(k - 1).name.compare(atB(k).name) > 0))
        return false;
      // SameFile looks at name, size and MD5 only; an entry whose dependencies, groups or assets
      // alone differ is not reported as changed.
      if (!atA(i).SameFile(atB(k))) d.changed.push_back(atB(k).name);
      ++i;
      ++k;
    }
  }
  return true;
}

}  // namespace

ManifestDiff Compare(const Manifest& from, const Manifest& to) {
  ManifestDiff d;
  // Both lists are sorted by name (Parse and the publisher keep them so): one merge pass.
  const auto& a = from.bundles;
  const auto& b = to.bundles;
  auto inA = [&](std::size_t x) -> const BundleEntry& { return a[x]; };
  auto inB = [&](std::size_t x) -> const BundleEntry& { return b[x]; };
  if (MergeByName(a.size(), b.size(), inA, inB, d)) return d;
  // A hand-made list out of order: merge sorted views of both.
  d = {};
  // The failed pass may have filled part of d, hence the reset above; this pass starts again over
  // sorted pointers.
  std::vector<const BundleEntry*> sa, sb;
  sa.reserve(a.size());
  sb.reserve(b.size());
  for (auto& e : a) sa.push_back(&e);
  for (auto& e : b) sb.push_back(&e);
  auto byName = [](const BundleEntry* x, const BundleEntry* y) { return x->name < y->name; };
  std::sort(sa.begin(), sa.end(), byName);
  std::sort(sb.begin(), sb.end(), byName);
  // The result needs no check: both views were just sorted, so the order test cannot fail.
  MergeByName(
      sa.size(), sb.size(), [&](std::size_t x) -> const BundleEntry& { return *sa[x]; },
      [&](std::size_t x) -> const BundleEntry& { return *sb[x]; }, d);
  return d;
}

std::optional<Content> Content::Make(VersionList versions, std::vector<Manifest> manifests, std::string* error) {
  Content c;
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return std::nullopt;
  };
  if (manifests.size() != versions.manifests.size()) return fail("the manifests do not match the version list");
  std::sort(manifests.begin(), manifests.end(), [](auto& a, auto& b) { return a.name < b.name; });
  // With equal counts and both sides in name order, comparing position by position proves the
  // names match. The version list must arrive sorted, as Parse leaves it; sizes and hashes are not
  // compared here.
  for (std::size_t i = 0; i < manifests.size(); ++i)
    if (manifests[i].name != versions.manifests[i].name)
      return fail("manifest " + manifests[i].name + " is not in the version list");
  c.versions_ = std::move(versions);
  // The manifests move to their final place before any pointer is taken. Moving the Content later
  // hands over the vectors' storage, so the pointers in the maps stay valid.
  c.manifests_ = std::move(manifests);
  for (auto& m : c.manifests_) {
    for (auto& b : m.bundles) {
      if (!c.bundles_.emplace(b.name, &b).second) return fail("bundle " + b.name + " is listed by two manifests");
      for (auto& a : b.assets)
        if (!c.assets_.emplace(a, &b).second) return fail("asset " + a + " is held by two bundles");
      for (auto& g : b.groups) c.groups_[g].push_back(&b);
    }
  }
  // Waits until every bundle is in the map, because a dependency may be listed by a later
  // manifest.
  for (auto& [name, b] : c.bundles_)
    for (auto& d : b->dependencies)
      if (!c.bundles_.count(d)) return fail("bundle " + name + " depends on " + d + ", which no manifest lists");
  return c;
}

const BundleEntry* Content::Bundle(std::string_view name) const {
  auto it = bundles_.find(std::string(name));
  return it == bundles_.end() ? nullptr : it->second;
}

const BundleEntry* Content::BundleOfAsset(std::string_view assetPath) const {
  auto it = assets_.find(std::string(assetPath));
  return it == assets_.end() ? nullptr : it->second;
}

// Breadth-first walk in which out is both the result and the queue. If A needs B and C, and B
// needs C and A, the result is A, B, C: seen drops the second C and the way back to A, so cycles
// end. The index loop matters, since push_back may move the storage of out.
std::vector<const BundleEntry*> Content::WithDependencies(const BundleEntry& b) const {
  std::vector<const BundleEntry*> out{&b};
  std::unordered_set<std::string_view> seen{b.name};
  for (std::size_t i = 0; i < out.size(); ++i)
    for (auto& d : out[i]->dependencies)
      if (const BundleEntry* e = Bundle(d); e && seen.insert(e->name).second) out.push_back(e);
  return out;
}

std::vector<const BundleEntry*> Content::BundlesOfGroup(std::string_view group) const {
  // The map's std::less<> lets it search by string_view directly; the two unordered maps above
  // need a std::string built first.
  auto it = groups_.find(group);
  if (it == groups_.end()) return {};
  return it->second;
}

std::vector<std::string> Content::Groups() const {
  std::vector<std::string> out;
  // The names come out sorted, as std::map iterates in key order.
  for (auto& [g, _] : groups_) out.push_back(g);
  return out;
}

}  // namespace bundlekit
