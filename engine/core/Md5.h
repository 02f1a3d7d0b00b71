// MD5 of bytes, strings and files (OpenSSL's EVP digest), written as 32 lower-case hexadecimal
// digits. The one MD5 of the tree: content verification (bundlekit), the shell's hash helpers and
// the publishing tool all use it, so a hash computed anywhere compares equal to one computed
// elsewhere. Files are read in 64 KB chunks, never whole. Any thread may use it (each Md5 object
// belongs to one thread at a time).
//
//   engine::Md5::Of("abc")                      -> "900150983cd24fb0d6963f7d28e17f72"
//   engine::Md5::OfFile(path, &error)           -> the file's hash, or none (error set)
//   engine::Md5 m; m.Update(a); m.Update(b); m.HexDigest();   // in pieces
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Md5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  Md5();  // throws std::runtime_error("MD5 unavailable") when the digest cannot be set up
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view s) { Update(s.data(), s.size()); }
  // Each ends the hash (call one of them once).
  Digest Finish();
  std::string HexDigest();

  static std::string Of(const void* data, std::size_t size);
  static std::string Of(std::string_view data) { return Of(data.data(), data.size()); }
  static Digest DigestOf(std::string_view data);
  // The hash of a whole file; none when it cannot be opened ("cannot read PATH: reason") or read
  // ("cannot read PATH"), with *error set when given.
  static std::optional<std::string> OfFile(const std::string& path, std::string* error = nullptr);
  // The hash of what is left of an open file from its current position; none on a read error.
  // The file stays open.
  static std::optional<std::string> OfStream(std::FILE* file);

  // 32 lower-case hexadecimal digits.
  static std::string Hex(const Digest& digest);

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

}  // namespace engine
