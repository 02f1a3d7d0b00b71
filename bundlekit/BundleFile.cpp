/*
 * Opens a zip archive read-only and serves its entries as whole in-memory strings. Open builds a
 * map from name to index once, and Entries and Read work from that map instead of searching the
 * archive by name. The object owns the archive handle until its destructor, and a failed Open or
 * Read returns nothing, with the reason in error when the caller passed one.
 */
#include "bundlekit/BundleFile.h"

#include <zip.h>

#include <algorithm>

namespace bundlekit {

std::shared_ptr<BundleFile> BundleFile::Open(const std::string& path, std::string* error) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) {
    // No archive handle exists to ask for its error, so the code becomes text through a temporary
    // zip_error_t, released once the string is copied.
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    if (error) *error = "cannot open bundle " + path + ": " + zip_error_strerror(&e);
    zip_error_fini(&e);
    return nullptr;
  }
  std::shared_ptr<BundleFile> f(new BundleFile());
  f->path_ = path;
  f->zip_ = z;
  zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // emplace keeps the first of two entries with the same name; an entry whose name cannot be
    // read is left out.
    if (name) f->index_.emplace(name, static_cast<std::uint64_t>(i));
  }
  return f;
}

BundleFile::~BundleFile() {
  if (zip_) zip_discard(zip_);
}

std::vector<std::string> BundleFile::Entries() const {
  std::vector<std::string> out;
  for (auto& [name, _] : index_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> BundleFile::Read(std::string_view entry, std::string* error) const {
  auto it = index_.find(std::string(entry));
  if (it == index_.end()) {
    if (error) *error = path_ + " holds no " + std::string(entry);
    return std::nullopt;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxAssetBytes) {
    if (error) *error = std::string(entry) + " in " + path_ + " is unreadable or too large";
    return std::nullopt;
  }
  zip_file_t* f = zip_fopen_index(zip_, it->second, 0);
  if (!f) {
    if (error) *error = std::string(entry) + " in " + path_ + ": " + zip_strerror(zip_);
    return std::nullopt;
  }
  std::string out(static_cast<std::size_t>(st.size), '\0');
  std::size_t got = 0;
  bool bad = false;
  while (got < out.size()) {
    zip_int64_t n = zip_fread(f, out.data() + got, out.size() - got);
    // Zero counts as damage too: the data ended before the size the entry claims.
    if (n <= 0) {
      bad = true;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // One more read reaches the end of the entry, where the checksum is compared.
  char extra;
  if (!bad && zip_fread(f, &extra, 1) != 0) bad = true;
  // Copied before zip_fclose, which frees the handle that owns this text.
  std::string why = bad ? zip_file_strerror(f) : "";
  zip_fclose(f);
  if (bad) {
    if (error) *error = std::string(entry) + " in " + path_ + " is damaged: " + why;
    return std::nullopt;
  }
  return out;
}

}  // namespace bundlekit
