/*
 * Opens a TCP connection that another thread can abort. Connect turns the name into an address
 * list, and ConnectAny passes the entries to TryOne until one succeeds, then wraps that descriptor
 * in the stream. TryOne connects in non-blocking mode so that it can wait on the socket and on an
 * eventfd together; Close writes to that eventfd. The mutex covers changes of the descriptor,
 * while the atomic closed flag is final: once set, no later connect succeeds.
 */
#include "client/net/TcpSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace Brennic::TCP {

namespace {
std::string SocketErrorText(int err) { return std::system_category().message(err); }

socklen_t AddressLength(const sockaddr_storage& a) {
  return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}
}  // namespace

TcpSocket::TcpSocket() { wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

TcpSocket::~TcpSocket() {
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool TcpSocket::Resolve(const std::string& host, int port, bool preferIpv6, std::vector<sockaddr_storage>& out,
                        std::string& error) {
  out.clear();
  if (port < 0 || port > 65535) {
    error = "invalid port " + std::to_string(port);
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    // EAI_SYSTEM means the real cause is in errno; the other codes have their own text from
    // gai_strerror.
    error = rc == EAI_SYSTEM ? SocketErrorText(errno) : std::string(::gai_strerror(rc));
    return false;
  }
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    // The length test keeps the memcpy below within one sockaddr_storage.
    if ((ai->ai_family != AF_INET && ai->ai_family != AF_INET6) || ai->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    sockaddr_storage a{};
    std::memcpy(&a, ai->ai_addr, ai->ai_addrlen);
    out.push_back(a);
  }
  ::freeaddrinfo(list);
  // The partition is stable, so each family keeps the resolver's order: v4a, v6a, v4b, v6b becomes
  // v6a, v6b, v4a, v4b.
  if (preferIpv6)
    std::stable_partition(out.begin(), out.end(), [](const sockaddr_storage& a) { return a.ss_family == AF_INET6; });
  if (out.empty()) {
    error = "no usable address for " + host;
    return false;
  }
  return true;
}

bool TcpSocket::Connect(const std::string& host, int port, bool preferIpv6, std::string& error) {
  std::vector<sockaddr_storage> addresses;
  if (!Resolve(host, port, preferIpv6, addresses, error)) return false;
  return ConnectAny(addresses, error);
}

bool TcpSocket::ConnectAny(const std::vector<sockaddr_storage>& addresses, std::string& error) {
  if (wakeFd_ < 0) {
    error = "eventfd: " + SocketErrorText(errno);
    return false;
  }
  error = addresses.empty() ? "no address to connect to" : "";
  for (const auto& address : addresses) {
    if (Closed()) break;
    if (TryOne(address, error)) {
      // The stream is stored before the release store of connected_, so a thread that sees
      // Connected() return true also sees the stream.
      stream_ = std::make_unique<NetworkStream>(fd_);
      connected_.store(true, std::memory_order_release);
      return true;
    }
  }
  if (Closed()) error = "connection closed while connecting";
  return false;
}

bool TcpSocket::TryOne(const sockaddr_storage& address, std::string& error) {
  int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    error = SocketErrorText(errno);
    return false;
  }
  {
    // Publishing the descriptor and testing the closed flag under one lock leaves Close no gap:
    // either it finds this descriptor and shuts it down, or the test here sees the flag and gives
    // up.
    std::lock_guard<std::mutex> lock(mu_);
    if (Closed()) {
      ::close(fd);
      return false;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), AddressLength(address));
  int err = rc == 0 ? 0 : errno;
  if (rc != 0 && err == EINPROGRESS) {
    // The poll has no time limit of its own; it ends when the connect finishes or Close makes the
    // eventfd readable. Nothing reads the eventfd, so the wake-up stays pending.
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
      int n = ::poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = errno;
        break;
      }
      if (fds[1].revents != 0 || Closed()) {
        err = ECANCELED;
        break;
      }
      // A finished connect wakes the poll whether it worked or not; SO_ERROR holds the result,
      // with 0 for success.
      socklen_t len = sizeof(err);
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      break;
    }
  }
  if (err == 0) {
    // Back to blocking mode, so later reads and writes on the descriptor wait instead of failing
    // with EAGAIN.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    error = SocketErrorText(err);
    // Closing and clearing fd_ under the lock keeps Close from shutting down a number the system
    // has already given to something else.
    std::lock_guard<std::mutex> lock(mu_);
    ::close(fd);
    fd_ = -1;
    return false;
  }
  return true;
}

bool TcpSocket::SetNoDelay(bool on, std::string& error) {
  int v = on ? 1 : 0;
  if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &v, sizeof(v)) == 0) return true;
  error = SocketErrorText(errno);
  return false;
}

bool TcpSocket::SetSendTimeout(int milliseconds, std::string& error) {
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 µs; 0 means no time limit.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) == 0) return true;
  error = SocketErrorText(errno);
  return false;
}

void TcpSocket::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_.exchange(true, std::memory_order_acq_rel)) return;
  connected_.store(false, std::memory_order_release);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (wakeFd_ >= 0) {
    // An eventfd takes writes of exactly eight bytes, hence the 64-bit value.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof(one));
  }
}

}  // namespace Brennic::TCP
