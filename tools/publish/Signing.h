// The operator's side of signed content: an Ed25519 key pair made once (the private key stays
// with the operator, mode 0600, never in the published folder) and the detached signature of a
// version list. bundlekit/README.md gives the formats; the player checks with bundlekit/Signature.h.
#pragma once
#include <optional>
#include <string>

namespace publish {

constexpr const char* kPrivateKeyFile = "content-signing.key";  // PKCS#8 PEM
constexpr const char* kPublicKeyFile = "content-signing.pub";   // 64 hex digits and a line end

// Writes DIR/content-signing.key and DIR/content-signing.pub; refuses to replace a key. The
// public key's text (what player.json's contentPublicKeys takes), or none with the error set.
std::optional<std::string> KeyGen(const std::string& dir, std::string* error);

// The signature file's text for `list` by the private key in `keyPath`, or none with the error.
std::optional<std::string> SignList(const std::string& keyPath, const std::string& list, std::string* error);

}  // namespace publish
