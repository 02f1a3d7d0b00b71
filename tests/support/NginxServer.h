// nginx on a loopback port as a test peer: a config in a temporary folder (no daemon, no master
// process, pid, logs and every temp path inside the folder), started as a child process, waited
// for until it accepts connections, and killed by its pid.
//
//   testsupport::NginxServer nginx;
//   nginx.root().Write("a.txt", "hello");
//   ASSERT_TRUE(nginx.Start("location = /boom { return 500; }")) << nginx.lastError();
//   Get(nginx.Url("/a.txt"));
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "tests/support/TempDir.h"

namespace testsupport {

class NginxServer {
 public:
  NginxServer();
  ~NginxServer();  // stops the server
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // The folder served as the document root (fill it before or after Start).
  const TempDir& root() const { return www_; }
  // serverConfig: lines placed inside the server block (locations, add_header, return ...).
  // False with lastError() when nginx does not come up within a few seconds.
  bool Start(std::string_view serverConfig = {});
  void Stop();
  bool running() const { return pid_ > 0; }

  int port() const { return port_; }
  std::string Url(std::string_view path = "/") const;  // "http://127.0.0.1:PORT" + path
  const std::string& lastError() const { return error_; }
  std::string errorLog() const;

 private:
  bool StartOnce(std::string_view serverConfig);

  TempDir dir_{"pc-nginx"};
  TempDir www_{"pc-www"};
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

// A loopback TCP port that was free a moment ago.
int FreeLoopbackPort();
// Whether something accepts TCP connections on 127.0.0.1:port.
bool Accepts(int port);

}  // namespace testsupport
