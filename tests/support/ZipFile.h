// Writes zip files for tests (asset bundles and the like) with libzip, entry names taken as given,
// so a test can also make archives whose names a reader must refuse.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;  // entry name, bytes

// Throws std::runtime_error when the file cannot be written. store: entries are kept uncompressed
// (so a test can damage a known byte).
void WriteZip(const std::string& path, const ZipEntries& entries, bool store = false);

// The entry names `unzip -l` lists for the file (the independent reader's view); empty on failure.
std::vector<std::string> UnzipList(const std::string& path);

}  // namespace testsupport
