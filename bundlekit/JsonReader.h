// The checked field reads of the content lists' JSON documents (version list, manifests): each read
// names the document and member it failed on, and the first failure is the one reported. Shared by
// the library's readers and the manifest fuzz target's reference reader.
#pragma once
#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bundlekit/Formats.h"
#include "bundlekit/Md5.h"
#include "bundlekit/Signature.h"
#include "engine/core/JsonDepth.h"

namespace bundlekit::detail {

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

// Sorts the list by name; false with "WHAT: "NAME" is listed twice" for a name that repeats.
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

}  // namespace bundlekit::detail
