/*
 * Wraps OpenSSL's EVP digest context: the constructor opens a hash, Update feeds it and Finish
 * closes it. The static helpers run that sequence on an object of their own, and text results pass
 * through Hex.
 */
#include "engine/core/Md5.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace engine {

struct Md5::Ctx {
  EVP_MD_CTX* md = nullptr;
};

Md5::Md5() : ctx_(std::make_unique<Ctx>()) {
  ctx_->md = EVP_MD_CTX_new();
  if (!ctx_->md || EVP_DigestInit_ex(ctx_->md, EVP_md5(), nullptr) != 1) {
    // A destructor does not run when its constructor throws, so the context is freed here; OpenSSL
    // accepts null in this call.
    EVP_MD_CTX_free(ctx_->md);
    ctx_->md = nullptr;
    throw std::runtime_error("MD5 unavailable");
  }
}

Md5::~Md5() {
  if (ctx_->md) EVP_MD_CTX_free(ctx_->md);
}

void Md5::Update(const void* data, std::size_t size) {
  if (size) EVP_DigestUpdate(ctx_->md, data, size);
}

Md5::Digest Md5::Finish() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx_->md, out, &len);
  Digest d{};
  std::memcpy(d.data(), out, std::min<std::size_t>(len, d.size()));
  return d;
}

std::string Md5::HexDigest() { return Hex(Finish()); }

std::string Md5::Hex(const Digest& digest) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    // High four bits first, so the byte 0x9f is written as 9 and then f.
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

std::string Md5::Of(const void* data, std::size_t size) {
  Md5 m;
  m.Update(data, size);
  return m.HexDigest();
}

Md5::Digest Md5::DigestOf(std::string_view data) {
  Md5 m;
  m.Update(data);
  return m.Finish();
}

std::optional<std::string> Md5::OfStream(std::FILE* file) {
  Md5 m;
  std::vector<char> buf(1 << 16);
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), file)) > 0) m.Update(buf.data(), n);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
  // partly read file gives no hash.
  if (std::ferror(file)) return std::nullopt;
  return m.HexDigest();
}

std::optional<std::string> Md5::OfFile(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  auto hex = OfStream(f);
  std::fclose(f);
  if (!hex && error) *error = "cannot read " + path;
  return hex;
}

}  // namespace engine
