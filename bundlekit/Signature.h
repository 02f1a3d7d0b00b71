// Signed content: the operator's Ed25519 keys, the detached signature of a version list
// (versions.json.sig) and SHA-256 digests. The player holds public keys only; the publisher
// signs (tools/publish). bundlekit/README.md gives the formats.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundlekit {

constexpr std::size_t kMaxSignatureBytes = 4096;  // a signature file is about 200 bytes

// An operator's public key: 32 bytes, written as 64 hexadecimal digits.
struct PublicKey {
  std::array<std::uint8_t, 32> raw{};
  std::string id;  // the first 16 hex digits of the SHA-256 of the raw key
  static std::optional<PublicKey> Parse(std::string_view hex, std::string* error);
  static std::string IdOf(const std::array<std::uint8_t, 32>& raw);
};

// The detached signature of a version list:
//   {"format": 1, "algorithm": "Ed25519", "key": "<key id>", "signature": "<128 hex digits>"}
struct Signature {
  std::string keyId;
  std::array<std::uint8_t, 64> bytes{};
  static std::optional<Signature> Parse(std::string_view text, std::string* error);
  std::string Serialize() const;
};

// Whether the signature verifies the message under the key.
bool VerifyEd25519(const PublicKey& key, std::string_view message, const Signature& signature);

// "" when `signatureText` is a signature of `list` by one of `keys`; otherwise why not.
std::string CheckSignedList(std::string_view list, std::string_view signatureText, const std::vector<PublicKey>& keys);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view data);
std::optional<std::string> Sha256OfFile(const std::string& path, std::string* error = nullptr);
bool IsSha256Hex(std::string_view s);

// Lower-case hex of bytes, and back (false for odd lengths or other characters).
std::string ToHex(const std::uint8_t* data, std::size_t size);
bool FromHex(std::string_view hex, std::uint8_t* out, std::size_t size);

}  // namespace bundlekit
