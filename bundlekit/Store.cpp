/*
 * Keeps a device's version lists and bundle files on disk and answers whether a bundle is present
 * and where to read it. Open has to run first: it undoes an uncommitted switch of lists, loads the
 * lists in use and fills the map of installed files. ApplyLists then builds a new lists folder and
 * switches to it, and Commit later drops the folder it replaced. currentId_ and previousId_ mirror
 * the files lists/current and lists/previous, and installed_ mirrors the files folder, so disk and
 * memory have to change together. Nothing here locks, so methods that use these members belong on
 * one thread.
 */
#include "bundlekit/Store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bundlekit/Md5.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace bundlekit {

namespace {

// An empty path stays empty instead of becoming "/", because IsShipped takes an empty shippedDir_
// to mean that no bundles are shipped.
std::string WithSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

// Reads a whole file, or returns nullopt with the reason. An empty file gives an empty string, not
// nullopt.
std::optional<std::string> ReadSmallFile(const std::string& path, std::uint64_t limit, std::string* error) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) {
    if (error) *error = "cannot read " + path + ": " + ec.message();
    return std::nullopt;
  }
  // The limit is checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > limit) {
    if (error) *error = path + " is larger than " + std::to_string(limit) + " bytes";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string data(static_cast<std::size_t>(size), '\0');
  // A file that shrank after its size was taken makes this read come up short, which counts as a
  // failure.
  if (!in.read(data.data(), static_cast<std::streamsize>(size))) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  return data;
}

// "<name>@<md5>" -> name and md5; false for anything else.
bool SplitKey(const std::string& key, std::string& name, std::string& md5) {
  // The last '@' is the separator, since hexadecimal digits hold none; an earlier '@' stays part
  // of the name. Both outputs may already be written when the result is false.
  auto at = key.rfind('@');
  if (at == std::string::npos) return false;
  name = key.substr(0, at);
  md5 = key.substr(at + 1);
  return IsMd5Hex(md5) && IsSafeName(name);
}

}  // namespace

Store::Store(std::string root, std::string shippedDir) : root_(WithSlash(std::move(root))), shippedDir_(WithSlash(std::move(shippedDir))) {}

// The size is part of the name, so an entry whose size differs does not resume this file.
// RemoveUnreferenced takes the name apart again at its last '-', so the two must change together.
std::string Store::PartialPath(const BundleEntry& b) const {
  return root_ + "partial/" + b.Key() + "-" + std::to_string(b.size) + ".part";
}

bool Store::MakeParents(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) {
    if (error) *error = "cannot create the folder of " + path + ": " + ec.message();
    return false;
  }
  return true;
}

// Truncates and rewrites the file in place, so a failure can leave it cut short. Callers here
// therefore write to a temporary name or folder and rename it once this has succeeded.
bool Store::WriteFileSynced(const std::string& path, const std::string& data, std::string* error) {
  if (!MakeParents(path, error)) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    // write may take fewer bytes than asked: if 4096 of 10000 are taken, done becomes 4096 and the
    // next round offers the remaining 5904.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A signal interrupted the call before any byte was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  bool ok = ::fsync(fd) == 0;
  if (!ok && error) *error = "cannot flush " + path + ": " + std::strerror(errno);
  ::close(fd);
  return ok;
}

// A rename or deletion is recorded in the folder, not in the file, so the folder needs its own
// fsync to survive a power loss. This is best effort: failures are not reported.
void Store::SyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string Store::CurrentListsDir() const {
  return currentId_.empty() ? shippedDir_ : root_ + "lists/" + currentId_ + "/";
}

std::optional<std::string> Store::ReadList(const std::string& dir, const ManifestRef& ref, std::string* error) const {
  auto text = ReadSmallFile(dir + "manifests/" + ref.name + ".json", kMaxListBytes, error);
  if (!text) return std::nullopt;
  // The version list gives the expected size and MD5 of each manifest, so a manifest left from
  // another version is refused here even though its file name is the same.
  if (text->size() != ref.size || Md5::Of(*text) != ref.md5) {
    if (error) *error = "manifest " + ref.name + " in " + dir + " does not match its version list";
    return std::nullopt;
  }
  return text;
}

// Loads a folder as a whole or not at all: one manifest that is missing, altered or misnamed makes
// the result null.
std::shared_ptr<const Content> Store::LoadListsDir(const std::string& dir, std::string* error) const {
  auto vtext = ReadSmallFile(dir + "versions.json", kMaxListBytes, error);
  if (!vtext) return nullptr;
  auto versions = VersionList::Parse(*vtext, error);
  if (!versions) return nullptr;
  std::vector<Manifest> manifests;
  for (auto& ref : versions->manifests) {
    auto text = ReadList(dir, ref, error);
    if (!text) return nullptr;
    auto m = Manifest::Parse(*text, error);
    if (!m) return nullptr;
    if (m->name != ref.name) {
      if (error) *error = "manifest " + ref.name + " names itself " + m->name;
      return nullptr;
    }
    manifests.push_back(std::move(*m));
  }
  auto c = Content::Make(std::move(*versions), std::move(manifests), error);
  if (!c) return nullptr;
  return std::make_shared<const Content>(std::move(*c));
}

// Changes only the files on disk; currentId_ is left to the caller. An empty id removes `current`,
// and without that file Open falls back to the shipped lists.
bool Store::SetCurrent(const std::string& id, std::string* error) {
  std::string lists = root_ + "lists/";
  if (id.empty()) {
    std::error_code ec;
    fs::remove(lists + "current", ec);
    SyncDir(lists);
    return true;
  }
  if (!WriteFileSynced(lists + "current.tmp", id + "\n", error)) return false;
  // rename replaces the old `current` in one step, so a reader finds the old id or the new one,
  // never a half-written file.
  if (::rename((lists + "current.tmp").c_str(), (lists + "current").c_str()) != 0) {
    if (error) *error = "cannot switch to the new lists: " + std::string(std::strerror(errno));
    return false;
  }
  SyncDir(lists);
  return true;
}

// A switch that was never committed (the new version's bundles did not all arrive): the lists
// before it are the installed ones again.
void Store::RevertUncommitted() {
  std::string lists = root_ + "lists/";
  auto text = ReadSmallFile(lists + "previous", 256, nullptr);
  if (!text) return;
  std::string name = *text;
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  std::error_code ec;
  // An empty name stands for the shipped lists and needs no folder. Any other name must be a
  // single path component whose folder still has its version list; otherwise `current` stays as it
  // is.
  bool usable = name.empty() || (IsSafeName(name) && name.find('/') == std::string::npos &&
                                 fs::exists(lists + name + "/versions.json", ec));
  if (usable) {
    std::string why;
    if (!SetCurrent(name, &why)) engine::Log::Warning("bundlekit: " + why);
    else
      engine::Log::Info("bundlekit: an update of the lists did not complete; the lists before it stay installed");
  }
  // `previous` goes after `current` has been set back. If the process dies between the two, the
  // next start finds `previous` again and repeats the same step.
  fs::remove(lists + "previous", ec);
  SyncDir(lists);
}

void Store::Commit() {
  if (!previousId_) return;
  std::string lists = root_ + "lists/";
  std::error_code ec;
  // `previous` is removed before its folder. The other way round, a process dying midway could
  // leave it naming a half-deleted folder, and the next start would go back to that.
  fs::remove(lists + "previous", ec);
  SyncDir(lists);
  // The ids are equal when a later switch returned to the earlier version; its folder is then the
  // one in use and must stay.
  if (!previousId_->empty() && *previousId_ != currentId_) fs::remove_all(lists + *previousId_, ec);
  previousId_.reset();
}

// Returns a Content in every case, an empty one if no lists can be loaded. The error can be set
// although usable shipped lists are returned, so a caller can't take a set error to mean there is
// no content.
std::shared_ptr<const Content> Store::Open(std::string* error) {
  std::error_code ec;
  fs::create_directories(root_ + "lists", ec);
  fs::remove_all(root_ + "staging", ec);
  // This must come before `current` is read, since it may change which folder that file names.
  RevertUncommitted();
  currentId_.clear();
  previousId_.reset();
  std::shared_ptr<const Content> content;
  if (auto id = ReadSmallFile(root_ + "lists/current", 256, nullptr)) {
    std::string name = *id;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    std::string why;
    if (IsSafeName(name) && name.find('/') == std::string::npos) {
      content = LoadListsDir(root_ + "lists/" + name + "/", &why);
      if (content) currentId_ = name;
    } else {
      why = "lists/current names no folder";
    }
    if (!content && error) *error = "the installed lists are damaged (" + why + "); using the shipped ones";
  }
  // Folders of versions that never became current (or were replaced) are left-overs.
  for (auto& e : fs::directory_iterator(root_ + "lists", ec)) {
    std::string n = e.path().filename().string();
    // `previous` has been dealt with by now, so its folder is not needed either. This also clears
    // the ".tmp" folders and files of an ApplyLists that did not finish.
    if (n != "current" && n != currentId_) fs::remove_all(e.path(), ec);
  }
  if (!content) {
    std::string why;
    if (fs::exists(shippedDir_ + "versions.json", ec)) content = LoadListsDir(shippedDir_, &why);
    if (!content && !why.empty() && error) *error = "the shipped lists are damaged: " + why;
    if (!content) content = std::make_shared<const Content>();
  }
  Rescan();
  return content;
}

// Takes each bundle's MD5 from its file name and does not hash the contents. The shipped caches
// are cleared too, so IsShipped works them out afresh.
void Store::Rescan() {
  installed_.clear();
  shippedMd5_.clear();
  hashedShipped_.clear();
  shippedLoaded_ = false;
  std::error_code ec;
  std::string files = root_ + "files";
  if (fs::is_directory(files, ec)) {
    for (auto it = fs::recursive_directory_iterator(files, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::string rel = fs::relative(it->path(), files, ec).string();
      std::string name, md5;
      // The key keeps the subfolders, as in "ui/menu@<md5>". If the size can't be read, file_size
      // yields the largest value of its type, which matches no real entry, so IsInstalled says no.
      if (SplitKey(rel, name, md5)) installed_[rel] = it->file_size(ec);
    }
  }
}

std::shared_ptr<const Content> Store::ApplyLists(const VersionList& versions,
                                                 const std::map<std::string, std::string>& fetched,
                                                 std::string* error) {
  std::string vtext = versions.Serialize();
  // The id joins the version number and 12 digits of the text's MD5, as in "42-0123456789ab", so
  // two different lists with the same version number get separate folders.
  std::string id = std::to_string(versions.version) + "-" + Md5::Of(vtext).substr(0, 12);
  std::string lists = root_ + "lists/";
  std::string tmp = lists + id + ".tmp/";
  std::error_code ec;
  fs::remove_all(tmp, ec);
  // Manifests that were not fetched are copied from the lists in use, so the new folder is
  // complete by itself and the old one can be deleted later.
  std::string oldDir = CurrentListsDir();
  std::vector<Manifest> manifests;
  std::vector<std::pair<std::string, std::string>> texts;
  for (auto& ref : versions.manifests) {
    std::string text;
    if (auto it = fetched.find(ref.name); it != fetched.end()) {
      text = it->second;
      if (text.size() != ref.size || Md5::Of(text) != ref.md5) {
        if (error) *error = "manifest " + ref.name + " does not match its version list";
        return nullptr;
      }
    } else {
      std::string why;
      auto old = ReadList(oldDir, ref, &why);
      if (!old) {
        if (error) *error = "manifest " + ref.name + " was neither downloaded nor installed: " + why;
        return nullptr;
      }
      text = std::move(*old);
    }
    auto m = Manifest::Parse(text, error);
    if (!m) return nullptr;
    manifests.push_back(std::move(*m));
    texts.emplace_back(ref.name, std::move(text));
  }
  VersionList copy = versions;
  auto content = Content::Make(std::move(copy), std::move(manifests), error);
  if (!content) return nullptr;

  // A complete folder first, then the switch.
  for (auto& [name, text] : texts)
    if (!WriteFileSynced(tmp + "manifests/" + name + ".json", text, error)) return nullptr;
  if (!WriteFileSynced(tmp + "versions.json", vtext, error)) return nullptr;
  SyncDir(tmp + "manifests");
  SyncDir(tmp);
  std::string dir = lists + id;
  // rename can't replace a folder that has files in it, so one left under this id by an earlier
  // attempt goes first. The folder in use is spared.
  if (id != currentId_) fs::remove_all(dir, ec);
  if (id == currentId_) {
    // The same version again: nothing to switch.
    fs::remove_all(tmp, ec);
  } else if (::rename(tmp.substr(0, tmp.size() - 1).c_str(), dir.c_str()) != 0) {
    if (error) *error = "cannot install the lists: " + std::string(std::strerror(errno));
    return nullptr;
  }
  SyncDir(lists);
  // The complete lists before the first uncommitted switch are remembered before `current` moves.
  bool first = !previousId_;
  // If the process dies after `previous` is written but before `current` moves, both name the same
  // lists, and going back at the next start changes nothing.
  if (first && id != currentId_) {
    if (!WriteFileSynced(lists + "previous.tmp", currentId_ + "\n", error)) return nullptr;
    if (::rename((lists + "previous.tmp").c_str(), (lists + "previous").c_str()) != 0) {
      if (error) *error = "cannot keep the installed lists: " + std::string(std::strerror(errno));
      return nullptr;
    }
    SyncDir(lists);
  }
  if (!SetCurrent(id, error)) return nullptr;
  std::string replaced = currentId_;
  currentId_ = id;
  // previousId_ keeps the last committed lists through several switches. From A, applying B sets
  // it to A; applying C then deletes B's folder and leaves it at A. Commit drops A, while a
  // restart before Commit returns to A.
  if (first) {
    if (replaced != id) previousId_ = replaced;
  } else if (!replaced.empty() && replaced != id && replaced != *previousId_) {
    fs::remove_all(lists + replaced, ec);  // an intermediate version that never completed
  }
  return std::make_shared<const Content>(std::move(*content));
}

bool Store::IsInstalled(const BundleEntry& b) const {
  auto it = installed_.find(b.Key());
  // The size is compared as well, so a file cut short on disk counts as not installed.
  return it != installed_.end() && it->second == b.size;
}

// Decides from the shipped lists if they load, and otherwise from the file's own MD5. It is not
// const because it fills its caches on the way.
bool Store::IsShipped(const BundleEntry& b) {
  if (shippedDir_.empty()) return false;
  if (!shippedLoaded_) {
    // Set before the attempt, so shipped lists that are missing or damaged are not loaded again on
    // every call until Rescan.
    shippedLoaded_ = true;
    std::error_code ec;
    if (fs::exists(shippedDir_ + "versions.json", ec)) {
      if (auto c = LoadListsDir(shippedDir_, nullptr))
        c->ForEachBundle([&](const BundleEntry& e) { shippedMd5_[e.name] = e.md5; });
    }
  }
  std::error_code ec;
  std::string path = shippedDir_ + b.name;
  auto size = fs::file_size(path, ec);
  // The cheap size check comes first and spares most mismatched files the full hash below.
  if (ec || size != b.size) return false;
  if (!shippedMd5_.empty()) {
    auto it = shippedMd5_.find(b.name);
    return it != shippedMd5_.end() && it->second == b.md5;
  }
  // Shipped without lists: the file's own hash decides (once per run).
  auto it = hashedShipped_.find(b.name);
  // The first query reads the whole file on the calling thread. A file that can't be read is
  // cached as "", which equals no real MD5.
  if (it == hashedShipped_.end()) it = hashedShipped_.emplace(b.name, Md5::OfFile(path).value_or("")).first;
  return it->second == b.md5;
}

std::string Store::ReadablePath(const BundleEntry& b) {
  if (IsInstalled(b)) return InstalledPath(b);
  if (IsShipped(b)) return shippedDir_ + b.name;
  return {};
}

std::uint64_t Store::PartialLength(const BundleEntry& b) const {
  std::error_code ec;
  auto n = fs::file_size(PartialPath(b), ec);
  return ec ? 0 : n;
}

bool Store::Place(const std::string& name, const std::string& verifiedFile, const std::string& dest,
                  std::string* error) {
  if (!MakeParents(dest, error)) return false;
  // rename works only within one file system, so the download and its destination must both lie on
  // the same one. An existing file at the destination is replaced.
  if (::rename(verifiedFile.c_str(), dest.c_str()) != 0) {
    if (error) *error = "cannot install " + name + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool Store::Install(const BundleEntry& b, const std::string& verifiedFile, std::string* error) {
  if (!Place(b.name, verifiedFile, InstalledPath(b), error)) return false;
  Installed(b);
  return true;
}

// A shipped copy is not touched, so IsPresent can still be true afterwards.
void Store::Remove(const BundleEntry& b) {
  std::error_code ec;
  fs::remove(InstalledPath(b), ec);
  fs::remove(PartialPath(b), ec);
  installed_.erase(b.Key());
}

// Keeps a file only if the content names the same bundle with the same MD5, or if its key is busy;
// an older build of a bundle still in use is deleted.
void Store::RemoveUnreferenced(const Content& keep, const std::set<std::string>& busy) {
  std::error_code ec;
  for (auto it = installed_.begin(); it != installed_.end();) {
    std::string name, md5;
    SplitKey(it->first, name, md5);
    const BundleEntry* b = keep.Bundle(name);
    if ((!b || b->md5 != md5) && !busy.count(it->first)) {
      fs::remove(root_ + "files/" + it->first, ec);
      it = installed_.erase(it);
    } else {
      ++it;
    }
  }
  std::string partial = root_ + "partial";
  if (!fs::is_directory(partial, ec)) return;
  std::vector<fs::path> doomed;
  for (auto it = fs::recursive_directory_iterator(partial, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), partial, ec).string();
    bool wanted = false;
    auto dash = rel.rfind('-');
    std::string name, md5;
    if (dash != std::string::npos && SplitKey(rel.substr(0, dash), name, md5)) {
      const BundleEntry* b = keep.Bundle(name);
      // The full path is compared, so a partial file with the right key but another size, or with
      // an extra ending, is dropped unless its download is running.
      wanted = (b && b->md5 == md5 && PartialPath(*b) == it->path().string()) || busy.count(name + "@" + md5);
    }
    if (!wanted) doomed.push_back(it->path());
  }
  // Deletion waits until the walk is over, so the folder is not changed under the iterator.
  for (auto& p : doomed) fs::remove(p, ec);
}

}  // namespace bundlekit
