/*
 * Wraps a libzip archive. Open lists the entry names once, Find searches that list, and Read
 * fetches an entry by its archive index into memory. Failures come back as an empty result, with
 * the reason in the caller's optional error string.
 */
#include "engine/assets/ZipReader.h"

#include <zip.h>

#include <filesystem>

namespace engine {

namespace {

std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // The text belongs to e, so it is copied before zip_error_fini.
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::Open(const std::string& path, std::string* error) {
  auto fail = [error](std::string why) -> std::unique_ptr<ZipReader> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("no such file");
  int code = 0;
  zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) return fail(ZipErrorText(code));
  std::unique_ptr<ZipReader> reader(new ZipReader());
  reader->path_ = path;
  // From here the reader owns the archive and its destructor closes it.
  reader->archive_ = archive;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    // An entry whose name cannot be had is left out, so the stored index can differ from the
    // position in entries_.
    if (raw) reader->entries_.push_back(Entry{raw, i});
  }
  return reader;
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

std::optional<std::int64_t> ZipReader::Find(const std::string& name) const {
  for (const auto& e : entries_)
    if (e.name == name) return e.index;
  return std::nullopt;
}

std::optional<std::string> ZipReader::Read(std::int64_t entry, std::uint64_t maxBytes, std::string* error) {
  // A negative number would wrap to a huge index in the cast.
  const char* raw = entry >= 0 ? zip_get_name(archive_, static_cast<zip_uint64_t>(entry), ZIP_FL_ENC_GUESS) : nullptr;
  std::string name = raw ? raw : "#" + std::to_string(entry);
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = path_ + ": " + why;
    return std::nullopt;
  };
  if (!raw) return fail("no entry " + name);
  zip_uint64_t index = static_cast<zip_uint64_t>(entry);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    return fail("cannot read entry " + name);
  // Checked before the buffer is allocated, so a huge stated size costs no memory.
  if (st.size > maxBytes) return fail("entry " + name + " is too large");
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) return fail("cannot open entry " + name + ": " + zip_strerror(archive_));
  std::string bytes(static_cast<size_t>(st.size), '\0');
  zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, bytes.data(), st.size);
  char extra;
  // Reading past the stated size checks the entry's checksum and that it holds no more than stated.
  zip_int64_t more = zip_fread(file, &extra, 1);
  // For a stated size of 10, got must be 10 and more 0; more is 1 when data goes on and -1 on an
  // error such as a bad checksum.
  bool ok = got == static_cast<zip_int64_t>(st.size) && more == 0;
  // Taken before zip_fclose frees the file and its text.
  std::string why = ok ? "" : zip_file_strerror(file);
  zip_fclose(file);
  if (!ok) return fail("entry " + name + " is damaged: " + why);
  return bytes;
}

}  // namespace engine
