// An in-process HTTP server (cpp-httplib) on a loopback port for dynamic test endpoints: add
// routes through server(), then Start; handlers run on the server's own threads.
#pragma once
#include <httplib.h>

#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

class HttpServer {
 public:
  HttpServer() = default;
  ~HttpServer();  // stops the server
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  httplib::Server& server() { return server_; }
  // Binds 127.0.0.1 on a port of the system's choice and waits (bounded) until it serves.
  bool Start();
  void Stop();

  int port() const { return port_; }
  std::string Url(std::string_view path = "/") const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace testsupport
