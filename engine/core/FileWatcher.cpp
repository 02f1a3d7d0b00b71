/*
 * A background thread sleeps in poll on an inotify descriptor and a pipe, turns each event into a
 * path relative to the root and posts the callback through Player::Post. The map from watch
 * descriptor to folder is filled before the thread starts and belongs to that thread afterwards,
 * so it has no lock. Stopping goes in a fixed order: silence the posted callbacks, wake the thread
 * through the pipe, join it, and close the descriptors last.
 */
#include "engine/core/FileWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace engine {

namespace {
// A file counts as changed when its writer closes it or when it is renamed into place, not on each
// write.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
constexpr uint32_t kFolderEvents = kFileEvents | IN_CREATE | IN_DELETE_SELF;
}  // namespace

struct FileWatcher::Impl {
  int fd = -1;
  int stopPipe[2] = {-1, -1};
  std::string root;
  Changed changed;
  std::map<int, std::string> folders;  // watch descriptor -> folder relative to root ("" is root)
  std::thread thread;
  std::atomic<bool> running{false};
  // The life of the callback, so work posted after Stop does nothing.
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

  // Recurses because an inotify watch covers one folder, not its subtree. Symlinked folders are
  // not entered, so a link back to a parent cannot make the walk endless.
  void Watch(const std::string& relative) {
    std::string full = relative.empty() ? root : root + "/" + relative;
    int wd = inotify_add_watch(fd, full.c_str(), kFolderEvents);
    if (wd >= 0) folders[wd] = relative;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(full, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        Watch(relative.empty() ? it->path().filename().string() : relative + "/" + it->path().filename().string());
    }
  }

  void Run() {
    alignas(inotify_event) char buf[64 * 1024];
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    while (running.load()) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents) break;
      ssize_t n = ::read(fd, buf, sizeof buf);
      // The descriptor is non-blocking, so a read with nothing to give returns at once and the
      // loop goes back to poll.
      if (n <= 0) continue;
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        // Events vary in length: a fixed header, then ev->len bytes of padded name.
        p += sizeof(inotify_event) + ev->len;
        auto folder = folders.find(ev->wd);
        if (folder == folders.end() || ev->len == 0) continue;
        std::string rel = folder->second.empty() ? ev->name : folder->second + "/" + ev->name;
        if (ev->mask & IN_ISDIR) {
          if (ev->mask & (IN_CREATE | IN_MOVED_TO)) Watch(rel);
          continue;
        }
        if (ev->mask & kFileEvents) {
          // The closure copies the flag, the callback and the path, so it does not reach into
          // Impl, which may be gone when the main thread runs it.
          Player::Post([alive = alive, changed = changed, rel] {
            if (alive->load()) changed(rel);
          });
        }
      }
    }
  }
};

FileWatcher::FileWatcher() : impl_(std::make_unique<Impl>()) {}
FileWatcher::~FileWatcher() { Stop(); }

bool FileWatcher::Start(const std::string& root, Changed changed, std::string* error) {
  Stop();
  impl_ = std::make_unique<Impl>();
  Impl& m = *impl_;
  m.root = root;
  m.changed = std::move(changed);
  m.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m.fd < 0 || ::pipe2(m.stopPipe, O_CLOEXEC) != 0) {
    if (error) *error = std::string("cannot watch files: ") + std::strerror(errno);
    Stop();
    return false;
  }
  m.Watch("");
  if (m.folders.empty()) {
    if (error) *error = "cannot watch " + root + ": " + std::strerror(errno);
    Stop();
    return false;
  }
  m.running = true;
  m.thread = std::thread([&m] { m.Run(); });
  return true;
}

void FileWatcher::Stop() {
  if (!impl_) return;
  Impl& m = *impl_;
  m.alive->store(false);
  m.running = false;
  if (m.stopPipe[1] >= 0) {
    char b = 1;
    ssize_t r = ::write(m.stopPipe[1], &b, 1);
    (void)r;
  }
  if (m.thread.joinable()) m.thread.join();
  for (int* f : {&m.fd, &m.stopPipe[0], &m.stopPipe[1]})
    if (*f >= 0) {
      ::close(*f);
      *f = -1;
    }
}

bool FileWatcher::running() const { return impl_ && impl_->running.load(); }

}  // namespace engine
