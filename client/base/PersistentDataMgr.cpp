/*
 * Keeps preferences in engine::Prefs under Version + key, and encrypts the one stored under
 * passwordKey. SetString seals that value with the at-rest key, creating or replacing the key file
 * when needed. GetString opens it again, or drops it and returns the default when it cannot. A
 * sealed value lives only as long as its key file: once the key is lost or replaced, the value is
 * unreadable. Replacing a damaged key therefore also edits the store, which is why SecureKeyFile
 * needs the store loaded first.
 */
#include "client/base/PersistentDataMgr.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "client/base/Logger.h"
#include "engine/core/Application.h"
#include "engine/core/Prefs.h"

namespace {

// Marks a stored value as sealed. If this text changes, GetString no longer recognises values
// sealed earlier and returns their sealed text as the password.
constexpr const char* kSealPrefix = "sealed:v1:";
// AES-256 takes a 32-byte key. 12 bytes is the default GCM nonce length in OpenSSL, so Seal and
// Unseal set no length; another size would need an extra control call in both.
constexpr size_t kKeyLen = 32, kNonceLen = 12, kTagLen = 16;

std::string& KeyPathOverride() {
  // Built at the first call, so it is ready even if used while other statics are being
  // initialized.
  static std::string p;
  return p;
}

std::string Base64(const unsigned char* data, size_t n) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends: 28 bytes need 40 + 1. The resize below cuts the NUL off.
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
  out.resize(static_cast<size_t>(len));
  return out;
}

std::optional<std::vector<unsigned char>> Unbase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
  int len = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (len < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes. For 28 bytes the text has 40 characters ending
  // in "==", the call reports 30, and taking off 2 restores 28. Without this the GCM tag would be
  // looked for at the wrong offset.
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
  out.resize(static_cast<size_t>(len) - pad);
  return out;
}

enum class KeyFileState { Missing, Good, Damaged };

// Reads the at-rest key file: exactly kKeyLen bytes. A file of another length, or one that exists
// but cannot be read, is damaged.
KeyFileState ReadKeyFile(const std::string& path, std::vector<unsigned char>& key) {
  key.assign(kKeyLen, 0);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return KeyFileState::Missing;
  std::ifstream in(path, std::ios::binary);
  if (!in) return KeyFileState::Damaged;
  in.read(reinterpret_cast<char*>(key.data()), kKeyLen);
  if (in.gcount() != static_cast<std::streamsize>(kKeyLen)) return KeyFileState::Damaged;
  char extra;
  // Tries for one byte more, so a 33-byte file is reported as damaged instead of being cut to its
  // first 32 bytes.
  if (in.read(&extra, 1); in.gcount() != 0) return KeyFileState::Damaged;
  return KeyFileState::Good;
}

// Makes a new key file (32 random bytes, readable by the user only, in a folder only the user may
// enter): written beside it and renamed over it, so a damaged file is replaced whole or not at all.
std::optional<std::vector<unsigned char>> MakeKeyFile(const std::string& path) {
  std::vector<unsigned char> key(kKeyLen);
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  // An error here is not checked on its own: without the folder, the open below fails and is
  // logged.
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  if (RAND_bytes(key.data(), kKeyLen) != 1) return std::nullopt;
  const std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  // O_EXCL insists on creating the file itself, so a leftover from an interrupted run has to be
  // unlinked first.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    Logger::Error("PersistentDataMgr: cannot create the at-rest key file " + path);
    return std::nullopt;
  }
  // fchmod sets the exact mode whatever the umask took away at open. fsync comes before the rename
  // so that the final name does not come to point at a key whose bytes have not reached the disk.
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), kKeyLen) == static_cast<ssize_t>(kKeyLen) &&
            ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    Logger::Error("PersistentDataMgr: cannot write the at-rest key file " + path);
    return std::nullopt;
  }
  return key;
}

// Drops the passwords sealed under the key (whatever prefix they were stored with): they cannot be
// read any more once it is gone.
int DropSealedValues() {
  int dropped = 0;
  const std::string& name = PersistentDataMgr::passwordKey;
  // Matches on the end of the name, so with passwordKey "Password" both "1.0Password" and
  // "2.0Password" qualify. A value without the seal prefix does not depend on the key and stays.
  for (const std::string& k : engine::Prefs::Keys())
    if (k.size() >= name.size() && k.compare(k.size() - name.size(), name.size(), name) == 0 &&
        engine::Prefs::GetString(k).rfind(kSealPrefix, 0) == 0) {
      engine::Prefs::DeleteKey(k);
      ++dropped;
    }
  return dropped;
}

std::optional<std::vector<unsigned char>> ReplaceDamagedKey(const std::string& path) {
  // The old values go first, whether or not a new key can then be written, since nothing can open
  // them any more.
  int dropped = DropSealedValues();
  Logger::Error("PersistentDataMgr: the at-rest key file " + path + " is damaged; a new key replaces it" +
                (dropped ? " (the remembered password sealed under the old key cannot be read and is dropped)" : ""));
  return MakeKeyFile(path);
}

// The at-rest key: made once when first needed to seal; a damaged one is replaced when sealing.
std::optional<std::vector<unsigned char>> AtRestKey(bool create) {
  const std::string path = PersistentDataMgr::KeyFile();
  std::vector<unsigned char> key;
  switch (ReadKeyFile(path, key)) {
    case KeyFileState::Good: return key;
    case KeyFileState::Missing: return create ? MakeKeyFile(path) : std::nullopt;
    case KeyFileState::Damaged: return create ? ReplaceDamagedKey(path) : std::nullopt;
  }
  return std::nullopt;
}

// Returns the prefix plus Base64 of nonce, ciphertext and tag, in that order; Unseal relies on
// this layout. Gives nullopt when there is no key or a crypto call fails.
std::optional<std::string> Seal(const std::string& plain) {
  auto key = AtRestKey(true);
  if (!key) return std::nullopt;
  unsigned char nonce[kNonceLen];
  // A fresh nonce for each seal: GCM loses both secrecy and tamper detection if a nonce repeats
  // under one key. It also makes the same password seal to different text each time.
  if (RAND_bytes(nonce, kNonceLen) != 1) return std::nullopt;
  std::vector<unsigned char> buf(kNonceLen + plain.size() + kTagLen);
  std::copy(nonce, nonce + kNonceLen, buf.begin());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx, buf.data() + kNonceLen, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx, buf.data() + kNonceLen + total, &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, buf.data() + kNonceLen + total) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  // GCM ciphertext is as long as the plain text: an 8-byte password gives 12 + 8 + 16 = 36 bytes,
  // hence 48 characters after the prefix.
  return kSealPrefix + Base64(buf.data(), kNonceLen + static_cast<size_t>(total) + kTagLen);
}

// Expects text that starts with kSealPrefix; GetString checks that before calling.
std::optional<std::string> Unseal(const std::string& stored) {
  auto raw = Unbase64(stored.substr(std::string(kSealPrefix).size()));
  // Fewer than 28 bytes cannot hold nonce and tag, and would make the subtraction for n wrap
  // around. Exactly 28 is a sealed empty string.
  if (!raw || raw->size() < kNonceLen + kTagLen) return std::nullopt;
  // Reading does not create a key, since a new one could not open this value anyway.
  auto key = AtRestKey(false);
  if (!key) return std::nullopt;
  size_t n = raw->size() - kNonceLen - kTagLen;
  std::string plain(n, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // The tag must be set before the final call, which verifies it. Another key or a changed byte
  // fails there, so the bytes already in plain are returned only after that check.
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key->data(), raw->data()) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, raw->data() + kNonceLen,
                              static_cast<int>(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, raw->data() + kNonceLen + n) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return plain;
}

// Compares the caller's key, before Version is put in front.
bool IsCredential(const std::string& key) { return key == PersistentDataMgr::passwordKey; }

}  // namespace

void PersistentDataMgr::SetKeyFile(const std::string& path) { KeyPathOverride() = path; }

// Modes are repaired before the key is read: a file unreadable only because of its mode would
// otherwise count as damaged, and its sealed values would be dropped.
void PersistentDataMgr::SecureKeyFile() {
  const std::string path = KeyFile();
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 0777) != 0700) {
    Logger::Warning("PersistentDataMgr: the key folder " + dir.string() + " was open to others; it is 0700 again");
    ::chmod(dir.c_str(), 0700);
  }
  if (::stat(path.c_str(), &st) != 0) return;  // no key yet: made when a password is first sealed
  if ((st.st_mode & 0777) != 0600) {
    Logger::Warning("PersistentDataMgr: the at-rest key file " + path + " was open to others; it is 0600 again");
    ::chmod(path.c_str(), 0600);
  }
  std::vector<unsigned char> key;
  if (ReadKeyFile(path, key) == KeyFileState::Damaged) ReplaceDamagedKey(path);
}

std::string PersistentDataMgr::KeyFile() {
  // An empty override means the default path, so SetKeyFile with an empty string restores it.
  if (!KeyPathOverride().empty()) return KeyPathOverride();
  return engine::Application::persistentDataPath() + "/keys/prefs.key";
}

// Version is joined to the key with no separator, here and in the other accessors; after Version
// changes, entries written under the old one are no longer found.
int PersistentDataMgr::GetInt(const std::string& key, int defaultValue) { return engine::Prefs::GetInt(Version + key, defaultValue); }
float PersistentDataMgr::GetFloat(const std::string& key, float defaultValue) {
  return engine::Prefs::GetFloat(Version + key, defaultValue);
}

std::string PersistentDataMgr::GetString(const std::string& key, const std::string& defaultValue) {
  std::string v = engine::Prefs::GetString(Version + key, defaultValue);
  // Other keys, and a password stored without the prefix, are returned as they are.
  if (!IsCredential(key) || v.rfind(kSealPrefix, 0) != 0) return v;
  if (auto plain = Unseal(v)) return *plain;
  // Unreadable now means unreadable for good: drop it, so this is said once and not at every read.
  std::vector<unsigned char> atRest;
  if (ReadKeyFile(KeyFile(), atRest) == KeyFileState::Damaged) {
    ReplaceDamagedKey(KeyFile());  // drops it and says so, with the reason
  } else {
    // Reached when the key file is missing, or is well formed but does not open this value.
    Logger::Error("PersistentDataMgr: the stored " + key + " cannot be read back (key file missing or changed); it is dropped");
  }
  engine::Prefs::DeleteKey(Version + key);
  return defaultValue;
}

void PersistentDataMgr::SetInt(const std::string& key, int value) { engine::Prefs::SetInt(Version + key, value); }
void PersistentDataMgr::SetFloat(const std::string& key, float value) { engine::Prefs::SetFloat(Version + key, value); }

void PersistentDataMgr::SetString(const std::string& key, const std::string& value) {
  if (!IsCredential(key)) {
    engine::Prefs::SetString(Version + key, value);
    return;
  }
  if (auto sealed = Seal(value)) {
    engine::Prefs::SetString(Version + key, *sealed);
    return;
  }
  // Never fall back to keeping it in clear.
  Logger::Error("PersistentDataMgr: the " + key + " could not be sealed and was not stored");
  // Removes the previous password too, so a later read cannot return one the user has since
  // replaced.
  engine::Prefs::DeleteKey(Version + key);
}

bool PersistentDataMgr::HasKey(const std::string& key) { return engine::Prefs::HasKey(Version + key); }
void PersistentDataMgr::DeleteKey(const std::string& key) { engine::Prefs::DeleteKey(Version + key); }
// Not limited to the current Version, and the at-rest key file stays in place.
void PersistentDataMgr::DeleteAll() { engine::Prefs::DeleteAll(); }
void PersistentDataMgr::Save() { engine::Prefs::Save(); }
