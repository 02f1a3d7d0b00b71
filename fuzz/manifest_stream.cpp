// The manifest reader against the document-tree reader it replaced (kept here as the reference):
// for any input both accept the same manifests or refuse with the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "bundlekit/Formats.h"
#include "bundlekit/JsonReader.h"
#include "bundlekit/Md5.h"
#include "bundlekit/Signature.h"
#include "engine/core/JsonDepth.h"

namespace {

using namespace bundlekit;
using Json = nlohmann::ordered_json;

using bundlekit::detail::Reader;
using bundlekit::detail::SortedUnique;

// Reads the whole text into a tree first, then checks it field by field through r, which writes
// into error. The order of the checks matters, because the caller compares the refusal texts as
// well as the results.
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
    // The name is judged only if it could be read, so a failed read is not also reported as a
    // refused name.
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
    // One test covers all the fields read above, so an entry joins the list only when every one of
    // them was accepted.
    if (!r.ok) return std::nullopt;
    m.bundles.push_back(std::move(e));
  }
  // Runs after the loop, so a fault inside any entry is reported ahead of one in the order or
  // uniqueness of the list.
  if (!SortedUnique(m.bundles, error, "manifest " + m.name)) return std::nullopt;
  return m;
}


// Compares bundles by position, so the same entries in another order differ. The size test comes
// first and keeps the index valid for b.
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
  // Must come before the next test, which dereferences both results once a holds a value.
  if (a.has_value() != b.has_value()) std::abort();
  // Accepted manifests are compared by content, refused ones by their error text.
  if (a ? !Same(*a, *b) : streamed != reference) std::abort();
  return 0;
}
