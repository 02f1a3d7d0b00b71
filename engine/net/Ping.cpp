/*
 * Sends one ICMP echo request and measures the time to its reply. The constructor parses the
 * address, opens a non-blocking socket, then builds and sends the packet; isDone drains the socket
 * at each poll until the reply with the same sequence number turns up. Whenever done_ is true fd_
 * is -1, so a finished ping holds no socket.
 */
#include "engine/net/Ping.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/net/Dns.h"

namespace engine::net {

namespace {

std::int64_t RealNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Shared by the pings of the process, so that pings in flight together carry different numbers; it
// wraps to 0 after 65535.
std::atomic<std::uint16_t> g_sequence{1};

constexpr std::uint8_t kEchoRequest4 = 8, kEchoReply4 = 0, kEchoRequest6 = 128, kEchoReply6 = 129;

}  // namespace

Ping::Ping(const std::string& address) : address_(address) {
  IpAddress ip;
  if (!IpAddress::Parse(address, ip)) {
    done_ = true;
    error_ = "ping: not a numeric address: '" + address + "'";
    return;
  }
  v6_ = ip.family == IpAddress::Family::V6;
  fd_ = ::socket(v6_ ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                 v6_ ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP));
  if (fd_ < 0) {
    Fail("ping socket", errno);
    return;
  }
  // Asks the kernel to stamp arriving packets, so the delay until the owner's next poll is not
  // counted. The result is ignored because isDone falls back to its own clock when no stamp comes.
  int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);

  sequence_ = g_sequence.fetch_add(1);
  std::uint8_t packet[8 + 16] = {};
  packet[0] = v6_ ? kEchoRequest6 : kEchoRequest4;  // code, checksum and identifier: the kernel's
  // High byte first, as the network expects: 258 is sent as 1 and 2, and isDone rebuilds it as 1 *
  // 256 + 2.
  packet[6] = static_cast<std::uint8_t>(sequence_ >> 8);
  packet[7] = static_cast<std::uint8_t>(sequence_ & 0xff);
  std::memcpy(packet + 8, "engine-net-ping!", 16);

  sockaddr_storage to{};
  socklen_t toLen = 0;
  if (v6_) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&to);
    a->sin6_family = AF_INET6;
    std::memcpy(&a->sin6_addr, ip.bytes.data(), 16);
    toLen = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&to);
    a->sin_family = AF_INET;
    std::memcpy(&a->sin_addr, ip.bytes.data(), 4);
    toLen = sizeof(sockaddr_in);
  }
  sentNs_ = RealNs();
  if (::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), toLen) < 0) Fail("ping send", errno);
}

Ping::~Ping() {
  if (fd_ >= 0) ::close(fd_);
}

void Ping::Fail(const std::string& what, int err) {
  done_ = true;
  time_ = -1;
  error_ = what + ": " + std::strerror(err);
  if (fd_ >= 0) ::close(fd_);
  // Marks the socket as closed, so the destructor does not close a descriptor number that may
  // since belong to something else.
  fd_ = -1;
}

bool Ping::isDone() {
  // Bounded: a busy socket cannot keep the caller here.
  for (int i = 0; i < 64 && !done_ && fd_ >= 0; ++i) {
    std::uint8_t buf[1500];
    // Aligned for cmsghdr because the CMSG macros read the headers in place.
    alignas(cmsghdr) char control[256];
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
    std::int64_t now = RealNs();
    if (n < 0) {
      // Nothing to read yet is no failure: the ping stays open and the next poll tries again.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
      Fail("ping receive", errno);
      break;
    }
    // An echo header takes 8 bytes, so anything shorter has no sequence number to compare.
    if (n < 8) continue;
    std::uint8_t reply = v6_ ? kEchoReply6 : kEchoReply4;
    std::uint16_t seq = static_cast<std::uint16_t>((buf[6] << 8) | buf[7]);
    if (buf[0] != reply || seq != sequence_) continue;
    std::int64_t received = now;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
        timespec ts{};
        std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
        received = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
      }
    }
    std::int64_t rtt = received - sentNs_;
    // The wall clock may be set back between the two stamps, which would make the difference
    // negative.
    if (rtt < 0) rtt = 0;
    // Rounds up: 1200000 ns gives 2199999 / 1000000 = 2 ms. Only a difference of 0 still yields 0,
    // which the next line raises to 1.
    time_ = static_cast<int>((rtt + 999999) / 1000000);
    if (time_ < 1) time_ = 1;
    done_ = true;
    ::close(fd_);
    fd_ = -1;
  }
  return done_;
}

bool Ping::Allowed() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace engine::net
