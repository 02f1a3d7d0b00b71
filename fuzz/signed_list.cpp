// The signature of a version list and the list itself, as the content server sends them: the
// input is the signature file, a NUL byte, then the list. Any input is refused with a reason or
// verifies; only the one signed pair of the seed corpus verifies (its bytes, whatever hex case or
// member order the signature text uses), and a signature that reads back writes back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bundlekit/Formats.h"
#include "bundlekit/Signature.h"

namespace {

// The key that signed the seed (made once with "publish keygen"; its private half was discarded).
constexpr const char* kKey = "a73aae656c9d1b5c879f7df9b5b96be459f7932561ee3ada7da24af63cbcb821";
constexpr const char* kSignedListSha256 = "4faf6c01f20976b4b9aa34fc2ef8347199120878f8a851829853b5ed62ebec8a";
constexpr const char* kSignature =
    "67559b7e667b14e3acf28242f8646d7f1db190095a3d203f16cf8bcfcb3d575bbb59a3b61c1eca8b5c61306e5d7427f86a9f8527a9b389ee8f39b9d325e12906";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto key = bundlekit::PublicKey::Parse(kKey, nullptr);
  if (!key) std::abort();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto nul = in.find('\0');
  std::string_view sigText = in.substr(0, nul), list = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);

  std::string error;
  auto sig = bundlekit::Signature::Parse(sigText, &error);
  if (sig) {
    auto again = bundlekit::Signature::Parse(sig->Serialize(), nullptr);
    if (!again || again->keyId != sig->keyId || again->bytes != sig->bytes) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }

  std::string why = bundlekit::CheckSignedList(list, sigText, {*key});
  if (why.empty()) {
    if (!sig || bundlekit::ToHex(sig->bytes.data(), sig->bytes.size()) != kSignature ||
        bundlekit::Sha256Hex(list) != kSignedListSha256)
      std::abort();  // something other than the signed pair verified
  }

  error.clear();
  if (auto v = bundlekit::VersionList::Parse(list, &error)) {
    for (auto& m : v->manifests)
      if (!m.sha256.empty() && !bundlekit::IsSha256Hex(m.sha256)) std::abort();
    auto back = bundlekit::VersionList::Parse(v->Serialize(), nullptr);
    if (!back || back->manifests != v->manifests) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
