// A zip file opened for reading (libzip): its entries in archive order and the bytes of one entry,
// read whole with a bound on its size and checked against the entry's checksum. The one zip reader
// of the tree: asset bundles (engine/assets/AssetBundle.h), and through them the resource manager's
// legacy bundles and bundlekit's downloaded ones, all read with it.
//
// Error texts name the archive and the entry ("PATH: entry NAME is damaged: REASON"), except
// Open's, which is the reason alone ("no such file", libzip's text such as "Not a zip archive"):
// an opener names the file in its own words. Not thread-safe: one reader belongs to one thread
// at a time.
//
//   std::string error;
//   auto zip = engine::ZipReader::Open(path, &error);
//   for (auto& e : zip->entries()) if (auto bytes = zip->Read(e.index, 1 << 20, &error)) Use(*bytes);
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace engine {

class ZipReader {
 public:
  struct Entry {
    std::string name;     // as stored; a folder's ends with "/"
    std::int64_t index;   // the archive's index of the entry
  };

  // None (and *error set to the reason) when the file is missing, not a regular file or not a zip file.
  static std::unique_ptr<ZipReader> Open(const std::string& path, std::string* error = nullptr);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  const std::string& path() const { return path_; }
  // Every named entry, in archive order (names may repeat; checking them is the user's business).
  const std::vector<Entry>& entries() const { return entries_; }
  // The first entry of that name, or none.
  std::optional<std::int64_t> Find(const std::string& name) const;

  // The entry's bytes; none when it is not there, states no size, is over maxBytes (uncompressed),
  // cannot be opened, or does not read back as stored (short, longer than stated, wrong checksum).
  std::optional<std::string> Read(std::int64_t index, std::uint64_t maxBytes, std::string* error = nullptr);

 private:
  ZipReader() = default;
  std::string path_;
  zip* archive_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace engine
