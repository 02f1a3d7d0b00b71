/*
 * Runs the listener on a background thread, with Start returning once it is serving and Stop
 * joining it.
 */
#include "tests/support/HttpServer.h"

#include <chrono>

namespace testsupport {

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start() {
  // One request per connection: Stop then never waits for an idle keep-alive connection.
  server_.set_keep_alive_max_count(1);
  // Binding happens on the caller's thread, so port_ is set before the server thread exists.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

void HttpServer::Stop() {
  // Makes repeated calls harmless, such as an explicit Stop followed by the destructor.
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

std::string HttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace testsupport
