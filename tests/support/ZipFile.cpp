/*
 * Builds archives through libzip and lists them through the separate unzip program, so a test can
 * check one against the other. WriteZip collects the entries in memory and the file is written on
 * closing. Its failures throw, while UnzipList answers them with an empty list.
 */
#include "tests/support/ZipFile.h"

#include <zip.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace testsupport {

void WriteZip(const std::string& path, const ZipEntries& entries, bool store) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) throw std::runtime_error("cannot create " + path);
  for (const auto& [name, bytes] : entries) {
    // libzip copies nothing until close, so the buffer must outlive the archive: keep a copy with it.
    void* copy = std::malloc(bytes.size() ? bytes.size() : 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    // The last argument, 1, hands the malloc'ed copy to the source, which frees it.
    zip_source_t* src = zip_source_buffer(z, copy, bytes.size(), 1);
    zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // The archive owns the source only once zip_file_add succeeds; until then it must be freed
      // here.
      if (src) zip_source_free(src);
      zip_discard(z);
      throw std::runtime_error("cannot add " + name + " to " + path);
    }
    if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // A failed zip_close leaves the archive open, so it still has to be discarded.
  if (zip_close(z) != 0) {
    zip_discard(z);
    throw std::runtime_error("cannot write " + path);
  }
}

std::vector<std::string> UnzipList(const std::string& path) {
  // `unzip -Z1` prints one entry name per line and nothing else.
  std::string cmd = "unzip -Z1 '" + path + "' 2>/dev/null";
  std::vector<std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  std::string text;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
  pclose(p);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace testsupport
