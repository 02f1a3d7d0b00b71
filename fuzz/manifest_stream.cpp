// The manifest reader against the document-tree reader it replaced (kept here as the reference):
// for any input both accept the same manifests or refuse with the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "bundlekit/Formats.h"
#include "bundlekit/Md5.h"
#include "bundlekit/Signature.h"
#include "engine/core/JsonDepth.h"

namespace {

using namespace bundlekit;
using Json = nlohmann::ordered_json;

struct Reader {
  std::string* error;
  bool ok = true;
  void Fail(const std::string& what) {
    if (ok && error) *error = what;
    ok = false;
  }
  std::string String(const Json& o, const char* key, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) {
      Fail(where + ": \"" + key + "\" must be a string");
      return {};
    }
    return it->get<std::string>();
  }
  std::uint64_t Size(const Json& o, const char* key, const std::string& where, std::uint64_t max) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > max) {
      Fail(where + ": \"" + key + "\" must be a size of at most " + std::to_string(max));
      return 0;
    }
    return it->get<std::uint64_t>();
  }
  std::string Md5(const Json& o, const std::string& where) {
    std::string h = String(o, "md5", where);
    if (ok && !IsMd5Hex(h)) Fail(where + ": \"md5\" must be 32 lower-case hexadecimal digits");
    return h;
  }
  // Optional: "" when the member is absent.
  std::string Sha256(const Json& o, const std::string& where) {
    auto it = o.find("sha256");
    if (it == o.end()) return {};
    if (!it->is_string() || !IsSha256Hex(it->get_ref<const std::string&>())) {
      Fail(where + ": \"sha256\" must be 64 lower-case hexadecimal digits");
      return {};
    }
    return it->get<std::string>();
  }
  std::vector<std::string> Names(const Json& o, const char* key, const std::string& where, bool assetPaths) {
    std::vector<std::string> out;
    auto it = o.find(key);
    if (it == o.end()) return out;
    if (!it->is_array() || it->size() > kMaxEntries) {
      Fail(where + ": \"" + key + "\" must be an array");
      return out;
    }
    out.reserve(it->size());
    for (auto& e : *it) {
      if (!e.is_string()) {
        Fail(where + ": \"" + key + "\" must hold strings");
        return out;
      }
      std::string s = e.get<std::string>();
      if (assetPaths ? !IsSafeAssetPath(s) : !IsSafeName(s)) {
        Fail(where + ": refused name \"" + s + "\" (it would leave its folder or has characters not allowed)");
        return out;
      }
      out.push_back(std::move(s));
    }
    return out;
  }
  Json Document(std::string_view text, const char* what) {
    if (text.size() > kMaxListBytes) {
      Fail(std::string(what) + " is larger than " + std::to_string(kMaxListBytes) + " bytes");
      return {};
    }
    Json j = engine::json::ParseBounded<Json>(text);  // nesting bounded: a list of "[" builds nothing
    if (j.is_discarded() || !j.is_object()) {
      Fail(std::string(what) + " is not a JSON object");
      return {};
    }
    auto f = j.find("format");
    if (f == j.end() || !f->is_number_integer() || f->get<int>() != kFormat) {
      Fail(std::string(what) + ": unknown format (expected " + std::to_string(kFormat) + ")");
      return {};
    }
    return j;
  }
};

template <class T>
bool SortedUnique(std::vector<T>& v, std::string* error, const std::string& what) {
  std::sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.name < b.name; });
  for (std::size_t i = 1; i < v.size(); ++i)
    if (v[i].name == v[i - 1].name) {
      if (error) *error = what + ": \"" + v[i].name + "\" is listed twice";
      return false;
    }
  return true;
}

std::optional<Manifest> ReferenceParse(std::string_view text, std::string* error) {
  Reader r{error};
  Json j = r.Document(text, "manifest");
  if (!r.ok) return std::nullopt;
  Manifest m;
  m.name = r.String(j, "name", "manifest");
  if (r.ok && !IsSafeName(m.name)) r.Fail("manifest: refused name \"" + m.name + "\"");
  auto bs = j.find("bundles");
  if (bs == j.end() || !bs->is_array() || bs->size() > kMaxEntries) r.Fail("manifest: \"bundles\" must be an array");
  if (!r.ok) return std::nullopt;
  m.bundles.reserve(bs->size());
  for (auto& b : *bs) {
    if (!b.is_object()) {
      r.Fail("manifest " + m.name + ": a bundle entry is not an object");
      return std::nullopt;
    }
    BundleEntry e;
    e.name = r.String(b, "name", "manifest " + m.name);
    if (r.ok && !IsSafeName(e.name))
      r.Fail("manifest " + m.name + ": refused bundle name \"" + e.name +
             "\" (it would leave its folder or has characters not allowed)");
    std::string where = "bundle " + e.name;
    e.size = r.Size(b, "size", where, kMaxFileBytes);
    e.md5 = r.Md5(b, where);
    e.sha256 = r.Sha256(b, where);
    e.dependencies = r.Names(b, "dependencies", where, false);
    e.groups = r.Names(b, "groups", where, true);
    e.assets = r.Names(b, "assets", where, true);
    if (!r.ok) return std::nullopt;
    m.bundles.push_back(std::move(e));
  }
  if (!SortedUnique(m.bundles, error, "manifest " + m.name)) return std::nullopt;
  return m;
}


bool Same(const Manifest& a, const Manifest& b) {
  if (a.name != b.name || a.bundles.size() != b.bundles.size()) return false;
  for (std::size_t i = 0; i < a.bundles.size(); ++i) {
    auto &x = a.bundles[i], &y = b.bundles[i];
    if (x.name != y.name || x.size != y.size || x.md5 != y.md5 || x.sha256 != y.sha256 ||
        x.dependencies != y.dependencies || x.groups != y.groups || x.assets != y.assets)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string streamed, reference;
  auto a = Manifest::Parse(text, &streamed);
  auto b = ReferenceParse(text, &reference);
  if (a.has_value() != b.has_value()) std::abort();
  if (a ? !Same(*a, *b) : streamed != reference) std::abort();
  return 0;
}
