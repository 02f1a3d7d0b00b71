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

constexpr const char* kSealPrefix = "sealed:v1:";
constexpr size_t kKeyLen = 32, kNonceLen = 12, kTagLen = 16;

std::string& KeyPathOverride() {
  static std::string p;
  return p;
}

std::string Base64(const unsigned char* data, size_t n) {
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
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
  out.resize(static_cast<size_t>(len) - pad);
  return out;
}

// The at-rest key: made once, 32 random bytes, readable by the user only.
std::optional<std::vector<unsigned char>> AtRestKey(bool create) {
  std::string path = PersistentDataMgr::KeyFile();
  std::vector<unsigned char> key(kKeyLen);
  std::ifstream in(path, std::ios::binary);
  if (in) {
    in.read(reinterpret_cast<char*>(key.data()), kKeyLen);
    if (in.gcount() == static_cast<std::streamsize>(kKeyLen)) return key;
    Logger::Error("PersistentDataMgr: the at-rest key file is damaged: " + path);
    return std::nullopt;
  }
  if (!create) return std::nullopt;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  if (RAND_bytes(key.data(), kKeyLen) != 1) return std::nullopt;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    Logger::Error("PersistentDataMgr: cannot create the at-rest key file " + path);
    return std::nullopt;
  }
  bool ok = ::write(fd, key.data(), kKeyLen) == static_cast<ssize_t>(kKeyLen) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return key;
}

std::optional<std::string> Seal(const std::string& plain) {
  auto key = AtRestKey(true);
  if (!key) return std::nullopt;
  unsigned char nonce[kNonceLen];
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
  return kSealPrefix + Base64(buf.data(), kNonceLen + static_cast<size_t>(total) + kTagLen);
}

std::optional<std::string> Unseal(const std::string& stored) {
  auto raw = Unbase64(stored.substr(std::string(kSealPrefix).size()));
  if (!raw || raw->size() < kNonceLen + kTagLen) return std::nullopt;
  auto key = AtRestKey(false);
  if (!key) return std::nullopt;
  size_t n = raw->size() - kNonceLen - kTagLen;
  std::string plain(n, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key->data(), raw->data()) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, raw->data() + kNonceLen,
                              static_cast<int>(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, raw->data() + kNonceLen + n) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return plain;
}

bool IsCredential(const std::string& key) { return key == PersistentDataMgr::passwordKey; }

}  // namespace

void PersistentDataMgr::SetKeyFile(const std::string& path) { KeyPathOverride() = path; }

std::string PersistentDataMgr::KeyFile() {
  if (!KeyPathOverride().empty()) return KeyPathOverride();
  return engine::Application::persistentDataPath() + "/keys/prefs.key";
}

int PersistentDataMgr::GetInt(const std::string& key, int defaultValue) { return engine::Prefs::GetInt(Version + key, defaultValue); }
float PersistentDataMgr::GetFloat(const std::string& key, float defaultValue) {
  return engine::Prefs::GetFloat(Version + key, defaultValue);
}

std::string PersistentDataMgr::GetString(const std::string& key, const std::string& defaultValue) {
  std::string v = engine::Prefs::GetString(Version + key, defaultValue);
  if (!IsCredential(key) || v.rfind(kSealPrefix, 0) != 0) return v;
  if (auto plain = Unseal(v)) return *plain;
  Logger::Error("PersistentDataMgr: the stored " + key + " cannot be read back (key file missing or changed)");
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
  engine::Prefs::DeleteKey(Version + key);
}

bool PersistentDataMgr::HasKey(const std::string& key) { return engine::Prefs::HasKey(Version + key); }
void PersistentDataMgr::DeleteKey(const std::string& key) { engine::Prefs::DeleteKey(Version + key); }
void PersistentDataMgr::DeleteAll() { engine::Prefs::DeleteAll(); }
void PersistentDataMgr::Save() { engine::Prefs::Save(); }
