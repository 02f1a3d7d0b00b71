/*
 * Writes an nginx configuration around the caller's server lines, starts nginx as a child and
 * polls until its port accepts connections. Start retries StartOnce with a fresh port each time,
 * and lastError describes the latest failure. A positive pid_ means a child that has not been
 * reaped yet; each path that reaps it resets pid_ to -1.
 */
#include "tests/support/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Process.h"

namespace testsupport {

int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  // The port stays 0 here, which asks the system to pick a free one; getsockname then reads the
  // choice back. A failure at any step returns 0.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

NginxServer::NginxServer() = default;

NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string NginxServer::errorLog() const { return ReadFile(dir_ / "error.log"); }

bool NginxServer::Start(std::string_view serverConfig) {
  // A second Start replaces the running server, while the document root folder keeps its files.
  Stop();
  // The port is picked before nginx binds it; another process may take it in between, so a
  // failed start is tried again on a new port a few times.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (StartOnce(serverConfig)) return true;
  return false;
}

bool NginxServer::StartOnce(std::string_view serverConfig) {
  port_ = FreeLoopbackPort();
  if (port_ <= 0) {
    error_ = "no free loopback port";
    return false;
  }
  const std::string& d = dir_.path();
  // Without daemon and master process, the spawned pid is the process that serves, so waiting on
  // it and signalling it reach nginx itself.
  std::string conf =
      "daemon off;\n"
      "master_process off;\n"
      "worker_processes 1;\n"
      "pid " + d + "/nginx.pid;\n"
      "error_log " + d + "/error.log warn;\n"
      "events { worker_connections 64; }\n"
      "http {\n"
      "  access_log " + d + "/access.log;\n"
      "  client_body_temp_path " + d + "/client_body_temp;\n"
      "  proxy_temp_path " + d + "/proxy_temp;\n"
      "  fastcgi_temp_path " + d + "/fastcgi_temp;\n"
      "  uwsgi_temp_path " + d + "/uwsgi_temp;\n"
      "  scgi_temp_path " + d + "/scgi_temp;\n"
      "  types { text/plain txt; text/html html; application/json json; }\n"
      "  default_type application/octet-stream;\n"
      "  server {\n"
      "    listen 127.0.0.1:" + std::to_string(port_) + ";\n"
      "    server_name localhost;\n"
      "    root " + www_.path() + ";\n" +
      std::string(serverConfig) + "\n"
      "  }\n"
      "}\n";
  dir_.Write("nginx.conf", conf);

  std::string prefix = d + "/", confPath = d + "/nginx.conf", errorPath = d + "/error.log";
  const std::string program = FindProgram("nginx");
  if (program.empty()) {
    error_ = "cannot start nginx: not found on PATH";
    return false;
  }
  // The -e option sends messages logged before the configuration is read to the same error.log, so
  // errorLog can also show configuration errors.
  pid_t pid = SpawnTiedToTest({program, "-p", prefix, "-c", confPath, "-e", errorPath});
  if (pid < 0) {
    error_ = "cannot start nginx";
    return false;
  }
  pid_ = pid;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so its pid may be reused; forgetting it keeps Stop from
      // signalling a stranger.
      pid_ = -1;
      error_ = "nginx exited at start: " + errorLog();
      return false;
    }
    if (Accepts(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  error_ = "nginx did not accept connections in time: " + errorLog();
  // The child is still running here and must be ended before another attempt overwrites pid_.
  Stop();
  return false;
}

void NginxServer::Stop() {
  // Also keeps kill away from 0 and -1, which would address the process group or every process the
  // user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Bounded wait for the exit; a server that ignores it is killed outright.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // Zero means still running; the child's pid, or -1 on error, ends the loop.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
}

}  // namespace testsupport
