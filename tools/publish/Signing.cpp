/*
 * Makes Ed25519 key pairs and signs version lists with them. KeyGen writes the private key as PEM
 * and the public key as hex into one folder, and SignList later loads the private key from its
 * path for each signature. Both get the raw public key through RawPublic, one to publish it, the
 * other to derive the key id stored in the signature. Failures return nothing and put the reason
 * in *error, which must not be null.
 */
#include "tools/publish/Signing.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "bundlekit/Signature.h"

namespace fs = std::filesystem;

namespace publish {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

std::optional<std::array<std::uint8_t, 32>> RawPublic(EVP_PKEY* key) {
  std::array<std::uint8_t, 32> raw{};
  std::size_t n = raw.size();
  // n goes in as the room available and comes back as the length written, hence the second test.
  if (EVP_PKEY_get_raw_public_key(key, raw.data(), &n) != 1 || n != raw.size()) return std::nullopt;
  return raw;
}

}  // namespace

std::optional<std::string> KeyGen(const std::string& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::path priv = fs::path(dir) / kPrivateKeyFile, pub = fs::path(dir) / kPublicKeyFile;
  if (fs::exists(priv, ec) || fs::exists(pub, ec)) {
    *error = "a key is already in " + dir + " (it is never replaced)";
    return std::nullopt;
  }
  EVP_PKEY* made = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1) {
    *error = "cannot make an Ed25519 key";
    return std::nullopt;
  }
  Pkey key(made);
  auto raw = RawPublic(key.get());
  if (!raw) {
    *error = "cannot read the public key";
    return std::nullopt;
  }
  // O_EXCL makes the open fail if the file has appeared since the check above, so an existing key
  // is not overwritten.
  int fd = ::open(priv.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (!f) {
    // Once fdopen succeeds, fclose closes the descriptor too; only when it fails must fd be closed
    // by hand.
    if (fd >= 0) ::close(fd);
    *error = "cannot write " + priv.string();
    return std::nullopt;
  }
  ::fchmod(fd, 0600);  // whatever the umask says
  bool ok = PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // ok stands last so that the flush and the sync are tried even after a failed write.
  ok = std::fflush(f) == 0 && ::fsync(fd) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  std::string text = bundlekit::ToHex(raw->data(), raw->size());
  std::FILE* p = ok ? std::fopen(pub.c_str(), "wx") : nullptr;
  if (p) {
    ok = std::fprintf(p, "%s\n", text.c_str()) > 0;
    ok = std::fclose(p) == 0 && ok;
  }
  if (!ok || !p) {
    // Without its public half the private key is removed, as it would block the next attempt.
    fs::remove(priv, ec);
    *error = "cannot write the key pair into " + dir;
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> SignList(const std::string& keyPath, const std::string& list, std::string* error) {
  std::FILE* f = std::fopen(keyPath.c_str(), "r");
  if (!f) {
    *error = "cannot read the signing key " + keyPath;
    return std::nullopt;
  }
  Pkey key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    *error = keyPath + " is not an Ed25519 private key";
    return std::nullopt;
  }
  auto raw = RawPublic(key.get());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bundlekit::Signature sig;
  std::size_t n = sig.bytes.size();
  // No digest is named because Ed25519 does its own hashing and signs the whole message in one
  // call.
  if (!raw || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.bytes.data(), &n, reinterpret_cast<const unsigned char*>(list.data()),
                     list.size()) != 1 ||
      n != sig.bytes.size()) {
    *error = "cannot sign with " + keyPath;
    return std::nullopt;
  }
  sig.keyId = bundlekit::PublicKey::IdOf(*raw);
  return sig.Serialize();
}

}  // namespace publish
