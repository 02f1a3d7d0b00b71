// Watches a folder tree for files written or moved into it (inotify, one thread of its own) and
// hands each changed file's path, relative to the folder, to the main thread through the frame
// loop's posted work. Folders made later are watched too. Development runs use it to reload
// scripts on save; nothing is watched unless asked.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

class FileWatcher {
 public:
  using Changed = std::function<void(const std::string& relativePath)>;
  // Starts watching `root`; `changed` runs on the main thread (Player::Post) once per change.
  // False (with `error`) when the folder cannot be watched.
  bool Start(const std::string& root, Changed changed, std::string* error = nullptr);
  void Stop();
  bool running() const;
  FileWatcher();
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
