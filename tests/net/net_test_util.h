// Helpers of the network tests: a started in-process game server, bounded waits, frames.
#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "client/net/Client.h"
#include "client/net/OutputPacket.h"
#include "tools/gameserver/GameServer.h"

namespace nettest {

using namespace std::chrono_literals;
using Brennic::TCP::Bytes;
using Brennic::TCP::EventType;
using Brennic::TCP::Message;

// Polls `done` until it holds or `bound` has passed.
template <class Pred>
bool WaitUntil(Pred done, std::chrono::milliseconds bound = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

inline std::unique_ptr<gameserver::Server> StartServer(gameserver::Options options = {}) {
  auto server = std::make_unique<gameserver::Server>(std::move(options));
  std::string error;
  EXPECT_TRUE(server->Start(error)) << error;
  return server;
}

inline gameserver::Options Echo() {
  gameserver::Options o;
  o.echo = true;
  return o;
}

// A loopback port with nothing listening on it (bound once, then released).
inline int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

inline Bytes Frame(int cmd, const Bytes& body = {}) {
  return Brennic::TCP::OutputPacket(cmd, 0, body, static_cast<int>(body.size())).BufferData();
}

// Collects a transport client's events.
struct Events {
  std::vector<Message> all;

  // Takes every queued event, or at most `limit`.
  void Drain(Brennic::TCP::Client& client, std::size_t limit = SIZE_MAX) {
    Message m;
    for (std::size_t n = 0; n < limit && client.GetNextMessage(m); ++n) all.push_back(std::move(m));
  }
  int Count(EventType type) const {
    int n = 0;
    for (const auto& m : all) n += m.eventType == type;
    return n;
  }
  // Pumps until `n` events of `type` arrived (or the bound passed).
  bool WaitFor(Brennic::TCP::Client& client, EventType type, int n = 1, std::chrono::milliseconds bound = 10s) {
    return WaitUntil(
        [&] {
          Drain(client);
          return Count(type) >= n;
        },
        bound);
  }
  // The same through a pump that only ever waits in WaitForMessage (no polling, no sleeps).
  bool PumpFor(Brennic::TCP::Client& client, EventType type, int n = 1, std::chrono::milliseconds bound = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (int rounds = 0; rounds < 1000000; ++rounds) {
      Drain(client);
      if (Count(type) >= n) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      client.WaitForMessage(static_cast<int>(left.count()));
    }
    return false;
  }
  std::vector<Bytes> Payloads() const {
    std::vector<Bytes> out;
    for (const auto& m : all)
      if (m.eventType == EventType::Data) out.push_back(m.data);
    return out;
  }
};

// Connects `client` to loopback `port` and pumps until its Connected event.
inline ::testing::AssertionResult ConnectTo(Brennic::TCP::Client& client, Events& ev, int port) {
  client.Connect("127.0.0.1", port);
  if (ev.WaitFor(client, EventType::Connected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no Connected event from port " << port;
}

// A hostile game server on loopback: accepts one connection and writes the same small frame
// (command 7, no body) as fast as the socket takes it until it is destroyed. Every time the
// socket stays full for 20 ms (the client has stopped reading and TCP pushes back) it counts a
// stall.
struct FloodServer {
  int listenFd = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> sentBytes{0};
  std::atomic<int> stalls{0};
  std::thread thread;
  std::size_t payloadSize = 0;

  FloodServer() {
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listenFd, 1);
    socklen_t len = sizeof(a);
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    const Bytes frame = Frame(7);
    payloadSize = frame.size() - 4;
    thread = std::thread([this, frame] {
      pollfd lp{listenFd, POLLIN, 0};
      while (!stop.load() && ::poll(&lp, 1, 20) == 0) {
      }
      if (stop.load()) return;
      int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd < 0) return;
      Bytes batch;
      for (int i = 0; i < 1024; ++i) batch.insert(batch.end(), frame.begin(), frame.end());
      std::size_t at = 0;
      while (!stop.load()) {
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, 20);
        if (ready == 0) {
          stalls.fetch_add(1);
          continue;
        }
        if (ready < 0 || (p.revents & (POLLERR | POLLHUP))) break;
        ssize_t n = ::send(fd, batch.data() + at, batch.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) {
          if (n < 0 && errno == EAGAIN) continue;
          break;
        }
        sentBytes.fetch_add(static_cast<std::uint64_t>(n));
        at = (at + static_cast<std::size_t>(n)) % batch.size();
      }
      ::close(fd);
    });
  }
  ~FloodServer() {
    stop.store(true);
    thread.join();
    ::close(listenFd);
  }
};

}  // namespace nettest
