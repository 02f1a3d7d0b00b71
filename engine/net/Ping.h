// One ICMP echo to a numeric address over an ICMP datagram socket (no privileges needed where
// the system's ping group range includes the process). The echo is sent on construction; the
// owner polls isDone (no thread is involved). Where the socket cannot be opened, or the address
// is not numeric, the ping is done at once with time -1 and an error text.
#pragma once
#include <cstdint>
#include <string>

namespace engine::net {

class Ping {
 public:
  explicit Ping(const std::string& address);
  ~Ping();
  Ping(const Ping&) = delete;
  Ping& operator=(const Ping&) = delete;

  // True once the echo reply arrived or the ping failed; polls the socket without blocking.
  bool isDone();
  // Round-trip time in whole milliseconds, at least 1 for an answer; -1 until then or on failure.
  int time() const { return time_; }
  const std::string& error() const { return error_; }
  const std::string& address() const { return address_; }

  // Whether this process may open ICMP datagram sockets (IPv4).
  static bool Allowed();

 private:
  void Fail(const std::string& what, int err);

  std::string address_, error_;
  int fd_ = -1;
  bool v6_ = false;
  bool done_ = false;
  int time_ = -1;
  std::uint16_t sequence_ = 0;
  std::int64_t sentNs_ = 0;  // CLOCK_REALTIME, as the kernel's receive stamps
};

}  // namespace engine::net
