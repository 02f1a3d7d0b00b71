// A bundle file: a zip archive whose entries are named by asset path. Reading is bounded (an
// entry may not claim more than kMaxAssetBytes) and checked (libzip verifies each entry's CRC).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;

namespace bundlekit {

class BundleFile {
 public:
  static constexpr std::uint64_t kMaxAssetBytes = 512ull << 20;

  static std::shared_ptr<BundleFile> Open(const std::string& path, std::string* error);
  ~BundleFile();
  BundleFile(const BundleFile&) = delete;
  BundleFile& operator=(const BundleFile&) = delete;

  const std::string& path() const { return path_; }
  bool Contains(std::string_view entry) const { return index_.count(std::string(entry)) > 0; }
  std::vector<std::string> Entries() const;
  std::optional<std::string> Read(std::string_view entry, std::string* error) const;

 private:
  BundleFile() = default;
  std::string path_;
  zip* zip_ = nullptr;
  std::unordered_map<std::string, std::uint64_t> index_;  // entry name -> index
};

}  // namespace bundlekit
