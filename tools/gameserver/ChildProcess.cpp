/*
 * Starts a program with its standard output on a pipe and takes the first line from it as a port
 * number. Start spawns the child, then gathers that line until the newline, the end of output or
 * the deadline. A pid_ above 0 means a child not yet reaped, which WaitExit and the destructor
 * both rely on. When Start fails after the spawn, the child stays with the object and the
 * destructor ends it.
 */
#include "tools/gameserver/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace gameserver {

ChildServer::~ChildServer() {
  // WaitExit resets pid_ once the child is reaped, so a number the system may have given to
  // another process is not signalled here.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Waiting after the kill reaps the child, which would otherwise stay as a zombie.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) ::close(out_);
}

bool ChildServer::Start(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds timeout, std::string& error) {
  int pipeFds[2];
  // Both ends close on exec; the copy made on standard output does not carry the flag, so the
  // child keeps only that one.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return error = std::string("pipe: ") + std::strerror(errno), false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's write end must be closed, or read would not report the end of output when the
  // child dies.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  // posix_spawn returns its error number, so rc is used here and not errno.
  if (rc != 0) {
    pid_ = -1;
    return error = "spawn " + program + ": " + std::strerror(rc), false;
  }
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The time left is worked out afresh each round, so interrupted or empty polls do not extend
    // the timeout.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return error = "no port printed in time", false;
    pollfd p{out_, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    // Reading one byte at a time leaves whatever follows the newline in the pipe.
    char c = 0;
    ssize_t got = ::read(out_, &c, 1);
    if (got <= 0) return error = "the server ended before printing its port", false;
    if (c == '\n') break;
    if (line.size() > 16) return error = "unexpected first line: " + line, false;
    line += c;
  }
  try {
    port_ = std::stoi(line);
  } catch (const std::exception&) {
    return error = "unexpected first line: " + line, false;
  }
  return port_ > 0 && port_ < 65536 ? true : (error = "bad port " + line, false);
}

std::optional<int> ChildServer::WaitExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // A child ended by a signal is reported as a shell does it: signal 9 gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (r < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling interval, bounded by the deadline
  }
}

}  // namespace gameserver
