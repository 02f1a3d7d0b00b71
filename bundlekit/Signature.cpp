/*
 * Hashes data with SHA-256 and decides whether a published list carries a valid Ed25519 signature
 * from one of the player's keys. CheckSignedList drives the signature half: it parses the
 * signature text, picks the key whose id the signature names, and verifies the list's bytes with
 * that key. Ids tie the two sides together, each being the start of the SHA-256 of the raw key in
 * lower-case hexadecimal. Failures come back as values and texts, and OpenSSL objects are held by
 * owning pointers so that early returns free them.
 */
#include "bundlekit/Signature.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "bundlekit/Md5.h"
#include "engine/core/JsonDepth.h"

namespace bundlekit {

namespace {

// Takes both letter cases, unlike IsLowerHex, so keys and signatures may be written in upper case
// while IsSha256Hex refuses it. The -1 is what lets FromHex tell a bad character from the digit 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::string ToHex(const std::uint8_t* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

// `size` counts the bytes written, so the text must be exactly twice as long. "a3" gives 10 << 4 |
// 3 = 163. On a bad digit the bytes before it are already in `out`, so use `out` only after true.
bool FromHex(std::string_view hex, std::uint8_t* out, std::size_t size) {
  if (hex.size() != 2 * size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

bool IsSha256Hex(std::string_view s) { return s.size() == 64 && IsLowerHex(s); }

std::string Sha256Hex(std::string_view data) {
  unsigned char md[32];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
  return ToHex(md, 32);
}

std::optional<std::string> Sha256OfFile(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  std::vector<char> buf(1 << 16);
  while (ok) {
    std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
    // fread gives 0 both at the end of the file and on a read error; the ferror check below tells
    // them apart, and has to come before fclose. An empty file is no error and yields the hash of
    // no bytes.
    if (n == 0) break;
    ok = EVP_DigestUpdate(ctx.get(), buf.data(), n) == 1;
  }
  ok = ok && !std::ferror(f);
  std::fclose(f);
  unsigned char md[32];
  unsigned int n = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), md, &n) != 1) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  return ToHex(md, 32);
}

// The first 16 digits stand for the first 8 bytes of the digest. Changing this length also means
// changing the length Signature::Parse demands of "key".
std::string PublicKey::IdOf(const std::array<std::uint8_t, 32>& raw) {
  return Sha256Hex(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())).substr(0, 16);
}

std::optional<PublicKey> PublicKey::Parse(std::string_view hex, std::string* error) {
  PublicKey k;
  if (!FromHex(hex, k.raw.data(), k.raw.size())) {
    if (error) *error = "a public key is 64 hexadecimal digits";
    return std::nullopt;
  }
  std::unique_ptr<EVP_PKEY, PkeyFree> p(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, k.raw.data(), k.raw.size()));
  if (!p) {
    if (error) *error = "not an Ed25519 public key";
    return std::nullopt;
  }
  // Computed from the decoded bytes, so the id is the same whichever letter case the key was
  // written in.
  k.id = IdOf(k.raw);
  return k;
}

std::optional<Signature> Signature::Parse(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Signature> {
    if (error) *error = "signature: " + why;
    return std::nullopt;
  };
  // Checked before parsing, so an oversized text never reaches the JSON parser.
  if (text.size() > kMaxSignatureBytes) return fail("larger than " + std::to_string(kMaxSignatureBytes) + " bytes");
  auto j = engine::json::ParseBounded<nlohmann::json>(text);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  auto format = j.find("format");
  if (format == j.end() || !format->is_number_integer() || format->get<std::int64_t>() != 1)
    return fail("unknown format (expected 1)");
  auto algorithm = j.find("algorithm");
  if (algorithm == j.end() || !algorithm->is_string() || algorithm->get<std::string>() != "Ed25519")
    return fail("\"algorithm\" must be \"Ed25519\"");
  Signature s;
  auto key = j.find("key");
  // Only the digits are being checked here: the decoded bytes go to a temporary array and are
  // dropped, since the id is kept as text.
  if (key == j.end() || !key->is_string() || key->get<std::string>().size() != 16 ||
      !FromHex(key->get<std::string>(), std::array<std::uint8_t, 8>{}.data(), 8))
    return fail("\"key\" must be a key id of 16 hexadecimal digits");
  s.keyId = key->get<std::string>();
  // Lowered because CheckSignedList compares ids as plain text and IdOf yields lower case; without
  // this, a signature naming its key in upper case would match none.
  for (auto& c : s.keyId) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  auto sig = j.find("signature");
  if (sig == j.end() || !sig->is_string() || !FromHex(sig->get<std::string>(), s.bytes.data(), s.bytes.size()))
    return fail("\"signature\" must be 128 hexadecimal digits");
  return s;
}

std::string Signature::Serialize() const {
  nlohmann::ordered_json j;
  j["format"] = 1;
  j["algorithm"] = "Ed25519";
  j["key"] = keyId;
  j["signature"] = ToHex(bytes.data(), bytes.size());
  return j.dump() + "\n";
}

bool VerifyEd25519(const PublicKey& key, std::string_view message, const Signature& signature) {
  std::unique_ptr<EVP_PKEY, PkeyFree> p(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.raw.data(), key.raw.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // The digest argument is null because Ed25519 does its own hashing, and OpenSSL offers it only
  // as a one-shot call over the whole message.
  if (!p || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, p.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.bytes.data(), signature.bytes.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// An empty result means the list is accepted; any other text is the reason for refusal. The
// signature covers the exact bytes of `list`, so pass it as received, not parsed and written out
// again.
std::string CheckSignedList(std::string_view list, std::string_view signatureText, const std::vector<PublicKey>& keys) {
  std::string error;
  auto signature = Signature::Parse(signatureText, &error);
  if (!signature) return error;
  for (const auto& k : keys) {
    if (k.id != signature->keyId) continue;
    if (VerifyEd25519(k, list, *signature)) return {};
    // The first key with the matching id settles the result; later keys are not tried.
    return "the signature does not verify with key " + k.id + " (the list or its signature was changed)";
  }
  return "signed by key " + signature->keyId + ", which is not one of the player's keys";
}

}  // namespace bundlekit
