/*
 * Reads machine facts from system files and calls, keeps location and vibration as plain
 * in-process state, and reaches the desktop's clipboard and address opener by running outside
 * programs. State sits in function-local statics, which each service's Reset returns to their
 * defaults. RunTool is the one place that starts a process: clipboard reads use it with captured
 * output and a time limit, clipboard writes and UrlOpener without output. The desktop is touched
 * only after UseSystem or UseDesktop has switched it on, and Reset switches it off again.
 */
#include "engine/native/Device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

extern char** environ;

namespace engine::native {

namespace {

std::string Trim(std::string s) {
  auto b = s.find_first_not_of(" \t\r\n");
  auto e = s.find_last_not_of(" \t\r\n");
  // Text made only of blanks gives "". For " ab\n", b is 1 and e is 2, so two characters are kept.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A missing or unreadable file leaves the line empty, so callers see "" and go on to their next
// source.
std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return Trim(line);
}

std::string OsReleaseName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=". Quotes are dropped only as a matching pair: "Debian 12"
    // in quotes is 11 characters long, and substr(1, 9) leaves the name.
    std::string v = line.substr(12);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return Trim(v);
  }
  return {};
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::istringstream dirs(path);
  std::string dir;
  // Empty PATH entries are skipped, not taken as the current directory.
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs argv with `input` on its standard input (when given) and, when `output` is given, returns
// its standard output (read for at most two seconds; a tool that hangs is killed). Without
// `output` the tool writes to /dev/null, so a tool that leaves a helper running in the
// background (clipboard owners do) is not waited for. False when it could not run or failed.
bool RunTool(const std::vector<std::string>& argv, const std::string* input, std::string* output) {
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
  // Close-on-exec keeps the original pipe ends out of the child, which gets only the copies made
  // by adddup2. Otherwise the child would hold the write end of its own input and never see it
  // end.
  if (::pipe2(inPipe, O_CLOEXEC) != 0) return false;
  if (output && ::pipe2(outPipe, O_CLOEXEC) != 0) {
    ::close(inPipe[0]);
    ::close(inPipe[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  if (output)
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the spawn call, so nothing is copied.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(inPipe[0]);
  // The parent must drop its copy of the write end, or the read loop below would never reach end
  // of file.
  if (output) ::close(outPipe[1]);
  if (rc != 0) {
    ::close(inPipe[1]);
    if (output) ::close(outPipe[0]);
    return false;
  }
  if (input) {
    std::size_t at = 0;
    while (at < input->size()) {
      // A pipe may take only part of the text per call, so the loop advances by what was written.
      // Closing the pipe afterwards tells the tool that its input is complete.
      ssize_t n = ::write(inPipe[1], input->data() + at, input->size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  }
  ::close(inPipe[1]);
  bool killed = false;
  if (output) {
    std::string got;
    char buf[4096];
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      // Recomputed each round, so the two seconds cover the whole read and not each chunk: if the
      // first output comes after 1.5 s, the next wait is at most about 0.5 s. A timeout or a
      // failed poll kills the tool.
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      pollfd p{outPipe[0], POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) <= 0) {
        ::kill(pid, SIGKILL);
        killed = true;
        break;
      }
      ssize_t n = ::read(outPipe[0], buf, sizeof buf);
      if (n <= 0) break;
      // Past 1 MiB the output is still read but thrown away, so the tool does not block on a full
      // pipe. The last append may overshoot the limit by less than one buffer.
      if (got.size() < (1u << 20)) got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(outPipe[0]);
    *output = std::move(got);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Output is filled in even on failure, so callers may use it only when this is true: the tool
  // was not killed, exited by itself and returned 0.
  return !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct LocationState {
  bool enabled = true, running = false;
  float accuracy = 0, distance = 0, lat = 0, lon = 0;
};
LocationState& Loc() {
  static LocationState s;
  return s;
}
int& Vibrations() {
  static int n = 0;
  return n;
}
struct ClipState {
  bool system = false;
  std::string text;
};
ClipState& Clip() {
  static ClipState s;
  return s;
}
struct OpenerState {
  bool desktop = false;
  std::vector<std::string> opened;
};
OpenerState& Opener() {
  static OpenerState s;
  return s;
}

}  // namespace

std::string DeviceInfo::model() {
  std::string name = FirstLine("/sys/devices/virtual/dmi/id/product_name");
  if (!name.empty()) return name;
  utsname u{};
  return ::uname(&u) == 0 ? std::string(u.machine) : std::string("unknown");
}

std::string DeviceInfo::operatingSystem() {
  utsname u{};
  std::string kernel = ::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string();
  std::string dist = OsReleaseName();
  // Either half may be missing: without a distribution name the kernel text stands alone, and with
  // neither the result is "".
  if (dist.empty()) return kernel;
  return kernel.empty() ? dist : dist + " " + kernel;
}

std::string DeviceInfo::deviceId() {
  std::string id = FirstLine("/etc/machine-id");
  if (id.empty()) id = FirstLine("/var/lib/dbus/machine-id");
  return id;
}

long long DeviceInfo::freeDiskSpace(const std::string& path) {
  struct statvfs s{};
  if (::statvfs(path.empty() ? "." : path.c_str(), &s) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000. Both are widened before multiplying so that large disks do not
  // overflow a narrower type.
  return static_cast<long long>(s.f_bavail) * static_cast<long long>(s.f_frsize);
}

bool Location::isEnabledByUser() { return Loc().enabled; }
void Location::set_enabledByUser(bool on) { Loc().enabled = on; }
bool Location::running() { return Loc().running; }
// Only stores the request for the getters. SetFix works whether or not the service is running, and
// Stop keeps the accuracy, the distance and the last fix.
void Location::Start(float accuracy, float distance) {
  Loc().running = true;
  Loc().accuracy = accuracy;
  Loc().distance = distance;
}
void Location::Stop() { Loc().running = false; }
float Location::desiredAccuracy() { return Loc().accuracy; }
float Location::updateDistance() { return Loc().distance; }
void Location::SetFix(float latitude, float longitude) {
  Loc().lat = latitude;
  Loc().lon = longitude;
}
float Location::latitude() { return Loc().lat; }
float Location::longitude() { return Loc().lon; }
void Location::Reset() { Loc() = {}; }

void Vibration::Vibrate() { ++Vibrations(); }
int Vibration::count() { return Vibrations(); }
void Vibration::Reset() { Vibrations() = 0; }

namespace {
bool HasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }
}  // namespace

void Clipboard::UseSystem(bool on) { Clip().system = on; }

void Clipboard::SetText(const std::string& text) {
  // Stored first in every case, so GetText has a text to fall back on when no tool is available or
  // one fails.
  Clip().text = text;
  if (!Clip().system || !HasDisplay()) return;
  // One tool is chosen and its result is not checked. The Wayland tool is considered only in a
  // Wayland session; the other two are the fallback there as well.
  if (std::getenv("WAYLAND_DISPLAY") && OnPath("wl-copy"))
    RunTool({"wl-copy"}, &text, nullptr);
  else if (OnPath("xclip"))
    RunTool({"xclip", "-selection", "clipboard", "-i"}, &text, nullptr);
  else if (OnPath("xsel"))
    RunTool({"xsel", "--clipboard", "--input"}, &text, nullptr);
}

std::string Clipboard::GetText() {
  // Unlike SetText, a tool that fails here hands over to the next one, and after the last the text
  // kept in the process is returned.
  if (Clip().system && HasDisplay()) {
    std::string out;
    if (std::getenv("WAYLAND_DISPLAY") && OnPath("wl-paste") && RunTool({"wl-paste", "--no-newline"}, nullptr, &out))
      return out;
    if (OnPath("xclip") && RunTool({"xclip", "-selection", "clipboard", "-o"}, nullptr, &out)) return out;
    if (OnPath("xsel") && RunTool({"xsel", "--clipboard", "--output"}, nullptr, &out)) return out;
  }
  return Clip().text;
}

void Clipboard::Reset() { Clip() = {}; }

void UrlOpener::UseDesktop(bool on) { Opener().desktop = on; }
bool UrlOpener::usesDesktop() { return Opener().desktop; }

bool UrlOpener::Open(const std::string& url) {
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
  // The explicit length 3 makes the NUL part of the set; as a plain C string the literal would end
  // before it. The address later travels as a C string, which a NUL would cut short.
  bool allowed = (starts("http://") || starts("https://") || starts("mailto:")) &&
                 url.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
  if (!allowed) {
    Log::Warning("OpenURL refused (only http, https and mailto addresses open): " + url);
    return false;
  }
  // Recorded before the mode is looked at, so opened() lists accepted addresses in both modes.
  // Refused ones never get here.
  Opener().opened.push_back(url);
  if (!Opener().desktop) {
    Log::Info("OpenURL (recorded): " + url);
    return true;
  }
  // A shell starts the opener in the background and ends at once: the opener is left to itself
  // and nothing has to reap it later. The address is an argument, never part of the command text.
  if (!RunTool({"sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 </dev/null &", "sh", url}, nullptr, nullptr))
    Log::Warning("OpenURL: the desktop's opener could not be started for " + url);
  // True means the address was accepted, even when the opener could not be started.
  return true;
}

std::vector<std::string> UrlOpener::opened() { return Opener().opened; }
void UrlOpener::Reset() { Opener() = {}; }

}  // namespace engine::native
