// MD5 of bytes and files, written as 32 lower-case hexadecimal digits. Used to verify every file
// that comes from the content server against the hash its list publishes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bundlekit {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void Update(const void* data, std::size_t size);
  void Update(std::string_view s) { Update(s.data(), s.size()); }
  std::string HexDigest();  // ends the hash

  static std::string Of(std::string_view data);
  // The hash of a whole file; none when it cannot be read (error set).
  static std::optional<std::string> OfFile(const std::string& path, std::string* error = nullptr);

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

// True for exactly 32 lower-case hexadecimal digits.
bool IsMd5Hex(std::string_view s);

}  // namespace bundlekit
