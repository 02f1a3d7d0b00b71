/*
 * Starts the player with its console redirected to a file in a temporary folder, then polls that
 * file and the child's state. RunningPlayer owns the child and the folder; RunPlayer wraps it for
 * runs that end by themselves, and ScriptFolder adds the content and data folders. Signal is the
 * one place that reaps the child, after which the object can still return its output but no longer
 * has a process.
 */
#include "tests/support/PlayerRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace testsupport {

int PlayerOutcome::Count(const std::string& text) const {
  int n = 0;
  // Counts without overlap: "aa" occurs twice in "aaaa".
  for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) ++n;
  return n;
}

std::string PlayerOutcome::Missing(std::initializer_list<std::string_view> lines) const {
  std::string missing;
  for (std::string_view line : lines)
    if (output.find(line) == std::string::npos) missing.append(line).append("\n");
  return missing;
}

RunningPlayer::RunningPlayer(const std::string& player, const std::vector<std::string>& args) {
  char tmpl[] = "/tmp/pc-running-XXXXXX";
  // Any early return leaves pid_ at -1, so started() is false.
  if (!::mkdtemp(tmpl)) return;
  dir_ = tmpl;
  log_ = dir_ + "/console.log";
  int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::vector<std::string> argv{player};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = SpawnTiedToTest(argv, fd);
  ::close(fd);
}

RunningPlayer::~RunningPlayer() {
  // The child is killed and reaped before its log and folder are removed.
  if (pid_ > 0) Signal(SIGKILL, 5);
  if (!dir_.empty()) {
    ::unlink(log_.c_str());
    ::rmdir(dir_.c_str());
  }
}

std::string RunningPlayer::Output() const { return log_.empty() ? std::string() : ReadFile(log_); }

bool RunningPlayer::WaitForText(const std::string& text, double boundSeconds) const {
  return WaitUntil([&] { return Output().find(text) != std::string::npos; }, boundSeconds);
}

int RunningPlayer::Signal(int sig, double boundSeconds) {
  // The same -2 as for a time-out, here because there is no process left to wait for.
  if (pid_ <= 0) return -2;
  if (sig != 0) ::kill(pid_, sig);
  int status = 0;
  bool reaped = false;
  // WaitUntil evaluates the condition once more after its loop, and a second waitpid on a reaped
  // child would fail, so reaped remembers the success.
  bool ended = WaitUntil([&] { return reaped || (reaped = ::waitpid(pid_, &status, WNOHANG) == pid_); }, boundSeconds);
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  if (!ended) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PlayerOutcome RunPlayer(const std::string& player, const std::vector<std::string>& args, double boundSeconds) {
  PlayerOutcome out;
  RunningPlayer running(player, args);
  // A wrong player path does not end here: the fork succeeds, and the run reports exit status 127.
  if (!running.started()) return out;
  int exit = running.Signal(0, boundSeconds);  // no signal: wait for its own end
  out.timedOut = exit == -2;
  out.exit = out.timedOut ? -1 : exit;
  // Read after the child has ended, so the output is complete, and before running removes the
  // file.
  out.output = running.Output();
  return out;
}

ScriptFolder::ScriptFolder(std::string player, std::string_view prefix)
    : playerPath(std::move(player)), content(prefix), data(std::string(prefix) + "-data") {}

std::string ScriptFolder::UiMain(std::string_view body) {
  return "LuaAPI = LuaAPI or {}\nLuaAPI.UI = LuaAPI.UI or {}\n" + std::string(body);
}

void ScriptFolder::Write(const std::map<std::string, std::string>& files) const {
  for (const auto& [path, text] : files) content.Write(path, text);
}

std::vector<std::string> ScriptFolder::Args(const std::vector<std::string>& options) const {
  std::vector<std::string> args{"--content", content.path(), "--data", data.path()};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

PlayerOutcome ScriptFolder::Run(const std::vector<std::string>& options, double boundSeconds) const {
  return RunPlayer(playerPath, Args(options), boundSeconds);
}

PlayerOutcome ScriptFolder::RunFor(double seconds, const std::vector<std::string>& options) const {
  std::vector<std::string> all{"--seconds", std::to_string(seconds)};
  all.insert(all.end(), options.begin(), options.end());
  // RunFor(2.5) passes "--seconds 2.500000" and allows 32.5 s.
  return Run(all, seconds + 30);
}

}  // namespace testsupport
