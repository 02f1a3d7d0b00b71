// The files of the content on this device, under <download data path>/<platform>/:
//   lists/current            the name of the folder that holds the installed lists
//   lists/<id>/versions.json the installed version list; lists/<id>/manifests/<name>.json
//   files/<name>@<md5>       an installed bundle (verified before it was renamed here)
//   partial/<name>@<md5>-<size>.part   a download in progress; its name is its resume state
// Lists are applied by writing a new folder and then replacing `current` with rename(2), so a
// process that dies at any moment leaves exactly one complete version installed. Bundles shipped
// with the app (<streaming assets>/<platform>/zip/ab/<name>) count as present when the shipped
// lists (or, lacking them, the file's own hash) say they are the bundle the installed lists name.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "bundlekit/Formats.h"

namespace bundlekit {

class Store {
 public:
  Store(std::string root, std::string shippedDir);

  const std::string& root() const { return root_; }
  const std::string& shippedDir() const { return shippedDir_; }

  // Reads the installed lists (or, when none are installed, the shipped ones) and takes stock of
  // the installed files. An empty content when neither exists; none (error set) when the
  // installed lists are damaged.
  std::shared_ptr<const Content> Open(std::string* error);

  // Installs a new version's lists. `fetched` holds the text of each manifest that was
  // downloaded (already verified); the others are taken over from the installed or shipped lists.
  // Atomic: afterwards either the old or the new lists are installed, whatever happens.
  // The lists installed before stay on the device (lists/previous names their folder) until
  // Commit: a start that finds a switch not committed goes back to them, so the version that was
  // complete stays the installed one until the new one is complete.
  std::shared_ptr<const Content> ApplyLists(const VersionList& versions, const std::map<std::string, std::string>& fetched,
                                            std::string* error);
  // A switch of lists waits for Commit (the previous lists are kept).
  bool pending() const { return previousId_.has_value(); }
  // The new lists are complete: the previous ones are dropped.
  void Commit();

  // ---- bundles ----
  std::string InstalledPath(const BundleEntry& b) const { return root_ + "files/" + b.Key(); }
  std::string PartialPath(const BundleEntry& b) const;
  std::string StagingPath(const ManifestRef& m) const { return root_ + "staging/" + m.name + "@" + m.md5 + ".json"; }
  bool IsInstalled(const BundleEntry& b) const;
  bool IsShipped(const BundleEntry& b);
  bool IsPresent(const BundleEntry& b) { return IsInstalled(b) || IsShipped(b); }
  // The file to read the bundle from, or "" when it is not present.
  std::string ReadablePath(const BundleEntry& b);
  // Bytes of a partial download of this bundle (0 when there is none).
  std::uint64_t PartialLength(const BundleEntry& b) const;
  // Renames a verified download into place.
  bool Install(const BundleEntry& b, const std::string& verifiedFile, std::string* error);
  // The rename alone, for any thread (the folders made as needed); `name` is the bundle's name
  // in the error text. Installed then records it.
  static bool Place(const std::string& name, const std::string& verifiedFile, const std::string& dest,
                    std::string* error);
  // A verified download was renamed to InstalledPath(b) (main thread).
  void Installed(const BundleEntry& b) { installed_[b.Key()] = b.size; }
  // Deletes the installed copy and any partial download of the bundle.
  void Remove(const BundleEntry& b);
  // Deletes installed files and partial downloads that the content does not name, except `busy`
  // (bundle keys with a download running).
  void RemoveUnreferenced(const Content& keep, const std::set<std::string>& busy);
  // Forgets all it knows (after the folder was wiped from outside) and takes stock again.
  void Rescan();

  // Makes the folders a file path needs.
  static bool MakeParents(const std::string& path, std::string* error);
  // Writes a file and flushes it to the disk.
  static bool WriteFileSynced(const std::string& path, const std::string& data, std::string* error);
  static void SyncDir(const std::string& dir);

 private:
  std::optional<std::string> ReadList(const std::string& dir, const ManifestRef& ref, std::string* error) const;
  std::shared_ptr<const Content> LoadListsDir(const std::string& dir, std::string* error) const;
  std::string CurrentListsDir() const;
  bool SetCurrent(const std::string& id, std::string* error);
  void RevertUncommitted();

  std::string root_, shippedDir_;
  std::string currentId_;  // "" when the shipped lists are in use
  std::optional<std::string> previousId_;  // the lists before an uncommitted switch ("" = shipped)
  std::unordered_map<std::string, std::uint64_t> installed_;   // key -> size
  std::unordered_map<std::string, std::string> shippedMd5_;   // shipped bundle name -> md5 (from the shipped lists)
  std::unordered_map<std::string, std::string> hashedShipped_;  // shipped name -> md5 of the file (no lists)
  bool shippedLoaded_ = false;
};

}  // namespace bundlekit
