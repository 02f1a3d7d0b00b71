// The published lists: the version list of a platform (content version and its manifests) and the
// manifests (the bundles with their size, MD5, dependencies, groups and asset paths). Both are
// JSON; bundlekit/README.md describes them. Everything read from outside is checked here: sizes
// bounded, hashes well formed, names that stay inside their folder.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bundlekit {

constexpr int kFormat = 1;
constexpr std::uint64_t kMaxListBytes = 64ull << 20;       // one version list or manifest
constexpr std::uint64_t kMaxFileBytes = 1ull << 40;        // one bundle
constexpr std::size_t kMaxEntries = 1'000'000;             // bundles of a manifest, assets of a bundle
constexpr std::size_t kMaxNameLength = 1024;

// A bundle or manifest name: a relative path of segments [A-Za-z0-9._+-] separated by "/", no
// segment "." or "..", at most 255 characters.
bool IsSafeName(std::string_view name);
// An asset path: a relative path ("Assets/Scripts_lua/Main.lua") without control characters,
// backslashes, empty, "." or ".." segments, at most kMaxNameLength bytes.
bool IsSafeAssetPath(std::string_view path);

// A hash's hex text held inside its owner (no heap block per hash: a manifest of 50,000
// bundles holds 100,000 of them). Reads as text: compares with strings, converts to
// std::string and std::string_view, joins with "+". Text longer than N (never a well-formed
// hash, but callers may set any text) is kept whole beside the inline digits.
template <std::size_t N>
class HexText {
 public:
  HexText() = default;
  HexText(std::string_view s) { assign(s); }  // NOLINT: reads as the text it holds
  HexText(const std::string& s) { assign(s); }  // NOLINT
  HexText(const char* s) { assign(s); }  // NOLINT
  HexText& operator=(std::string_view s) { assign(s); return *this; }
  HexText& operator=(const std::string& s) { assign(s); return *this; }
  HexText& operator=(const char* s) { assign(s); return *this; }

  HexText(const HexText& o) { assign(o.view()); }
  HexText(HexText&& o) noexcept { *this = std::move(o); }
  HexText& operator=(const HexText& o) {
    if (this != &o) assign(o.view());
    return *this;
  }
  HexText& operator=(HexText&& o) noexcept {  // the source is left empty
    if (this != &o) {
      std::memcpy(text_, o.text_, N);
      len_ = o.len_;
      long_ = std::move(o.long_);
      o.len_ = 0;
    }
    return *this;
  }

  void assign(std::string_view s) {
    if (s.size() <= N) {
      std::memcpy(text_, s.data(), s.size());
      len_ = static_cast<unsigned char>(s.size());
      long_.reset();
    } else {
      long_ = std::make_unique<std::string>(s);
      len_ = kLong;
    }
  }
  void clear() { len_ = 0; long_.reset(); }
  bool empty() const { return len_ == 0; }
  std::size_t size() const { return view().size(); }
  std::string_view view() const { return len_ == kLong ? std::string_view(*long_) : std::string_view(text_, len_); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT
  operator std::string() const { return str(); }  // NOLINT

  friend bool operator==(const HexText& a, const HexText& b) { return a.view() == b.view(); }
  friend bool operator==(const HexText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const HexText& a, const std::string& b) { return a.view() == std::string_view(b); }
  friend bool operator==(const HexText& a, const char* b) { return a.view() == std::string_view(b); }
  friend std::string operator+(const std::string& a, const HexText& b) { return a + std::string(b.view()); }
  friend std::string operator+(const HexText& a, const std::string& b) { return std::string(a.view()) + b; }
  friend std::string operator+(const char* a, const HexText& b) { return std::string(a) + std::string(b.view()); }
  friend std::string operator+(const HexText& a, const char* b) { return std::string(a.view()) + b; }

 private:
  static constexpr unsigned char kLong = 255;
  static_assert(N < kLong);
  char text_[N] = {};
  unsigned char len_ = 0;
  std::unique_ptr<std::string> long_;  // only for text longer than N (a pointer: the entry stays small)
};
using Md5Text = HexText<32>;
using Sha256Text = HexText<64>;

// One manifest as the version list names it.
struct ManifestRef {
  std::string name;
  std::uint64_t size = 0;
  std::string md5;
  std::string sha256 = {};  // 64 lower-case hex digits; "" when the list gives none
  bool operator==(const ManifestRef&) const = default;
};

struct VersionList {
  int format = kFormat;
  std::string platform;
  std::int64_t version = 0;
  std::vector<ManifestRef> manifests;  // sorted by name

  static std::optional<VersionList> Parse(std::string_view text, std::string* error);
  std::string Serialize() const;  // canonical: the same list always gives the same bytes
  const ManifestRef* Find(std::string_view name) const;
};

struct BundleEntry {
  std::string name;
  std::uint64_t size = 0;
  Md5Text md5;
  std::vector<std::string> dependencies;  // other bundle names
  std::vector<std::string> groups;        // download groups this bundle belongs to
  std::vector<std::string> assets;        // asset paths it holds
  Sha256Text sha256 = {};                 // "" when the manifest gives none
  // The identity of one published file: its name with its hash.
  std::string Key() const { return name + "@" + md5; }
  bool SameFile(const BundleEntry& o) const { return name == o.name && size == o.size && md5 == o.md5; }
};

struct Manifest {
  int format = kFormat;
  std::string name;
  std::vector<BundleEntry> bundles;  // sorted by name

  static std::optional<Manifest> Parse(std::string_view text, std::string* error);
  std::string Serialize() const;
};

// What changed between two manifests, by bundle name (each list sorted by name).
struct ManifestDiff {
  std::vector<std::string> added, changed, removed;
  bool empty() const { return added.empty() && changed.empty() && removed.empty(); }
};
ManifestDiff Compare(const Manifest& from, const Manifest& to);

// The lists of one published version with lookups by bundle name, asset path and group.
class Content {
 public:
  Content() = default;
  Content(Content&&) = default;
  Content& operator=(Content&&) = default;
  Content(const Content&) = delete;  // the lookups point into the lists
  Content& operator=(const Content&) = delete;
  // Checks that the manifests are those the version list names, that bundle names and asset
  // paths are unique and that dependencies exist.
  static std::optional<Content> Make(VersionList versions, std::vector<Manifest> manifests, std::string* error);

  const VersionList& versions() const { return versions_; }
  const std::vector<Manifest>& manifests() const { return manifests_; }
  const BundleEntry* Bundle(std::string_view name) const;
  const BundleEntry* BundleOfAsset(std::string_view assetPath) const;
  // The bundle and all it depends on (each once, the bundle itself first).
  std::vector<const BundleEntry*> WithDependencies(const BundleEntry& b) const;
  std::vector<const BundleEntry*> BundlesOfGroup(std::string_view group) const;
  std::vector<std::string> Groups() const;
  bool empty() const { return bundles_.empty(); }
  std::size_t bundleCount() const { return bundles_.size(); }
  template <class F>
  void ForEachBundle(F&& f) const {
    for (auto& m : manifests_)
      for (auto& b : m.bundles) f(b);
  }

 private:
  VersionList versions_;
  std::vector<Manifest> manifests_;
  std::unordered_map<std::string, const BundleEntry*> bundles_;
  std::unordered_map<std::string, const BundleEntry*> assets_;
  std::map<std::string, std::vector<const BundleEntry*>, std::less<>> groups_;
};

}  // namespace bundlekit
