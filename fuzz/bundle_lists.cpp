// Version lists and manifests from the content server: any input is refused cleanly or read into
// lists whose names all stay inside their folder and whose canonical form reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bundlekit/Formats.h"
#include "bundlekit/Md5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (auto v = bundlekit::VersionList::Parse(text, &error)) {
    for (auto& m : v->manifests)
      if (!bundlekit::IsSafeName(m.name) || !bundlekit::IsMd5Hex(m.md5)) std::abort();
    auto again = bundlekit::VersionList::Parse(v->Serialize(), nullptr);
    if (!again || again->Serialize() != v->Serialize()) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  error.clear();
  if (auto m = bundlekit::Manifest::Parse(text, &error)) {
    for (auto& b : m->bundles) {
      if (!bundlekit::IsSafeName(b.name)) std::abort();
      for (auto& a : b.assets)
        if (!bundlekit::IsSafeAssetPath(a)) std::abort();
      for (auto& d : b.dependencies)
        if (!bundlekit::IsSafeName(d)) std::abort();
    }
    auto again = bundlekit::Manifest::Parse(m->Serialize(), nullptr);
    if (!again || again->Serialize() != m->Serialize()) std::abort();
    bundlekit::Compare(*m, *again);
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
