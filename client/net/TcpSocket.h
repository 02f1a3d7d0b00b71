// The transport's socket: resolves a host name or literal address, tries every resolved address
// (IPv4 and IPv6) in turn with a socket of its family, and then offers a stream over the one that
// accepted. Close may be called from any thread: it shuts the connection down, which wakes a
// thread blocked in a read or write, and aborts a connect in progress. The descriptor itself is
// released only by the destructor, once no thread uses it, so its number is never reused under
// a reader's feet. Shared by the main thread and the connection's two worker threads.
#pragma once
#include <netdb.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/net/NetworkStream.h"

namespace Brennic::TCP {

class TcpSocket {
 public:
  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Blocking connect to host:port. With preferIpv6 the IPv6 addresses are tried first; otherwise
  // in the resolver's order. False with `error` when no address accepts or the attempt was
  // closed (then Closed() is true).
  bool Connect(const std::string& host, int port, bool preferIpv6, std::string& error);
  // Connects to the first address of the list that accepts (the step after resolution).
  bool ConnectAny(const std::vector<sockaddr_storage>& addresses, std::string& error);

  bool SetNoDelay(bool on, std::string& error);
  bool SetSendTimeout(int milliseconds, std::string& error);

  // Any thread. Idempotent.
  void Close();
  bool Closed() const { return closed_.load(std::memory_order_acquire); }
  bool Connected() const { return connected_.load(std::memory_order_acquire) && !Closed(); }

  // Valid after a successful connect.
  NetworkStream& GetStream() { return *stream_; }

  // Resolves host:port to socket addresses (numeric literals included).
  static bool Resolve(const std::string& host, int port, bool preferIpv6, std::vector<sockaddr_storage>& out,
                      std::string& error);

 private:
  bool TryOne(const sockaddr_storage& address, std::string& error);

  std::mutex mu_;  // guards fd_ against Close racing with connect's socket switches
  int fd_ = -1;
  int wakeFd_ = -1;  // eventfd that Close writes to abort a connect
  std::atomic<bool> closed_{false};
  std::atomic<bool> connected_{false};
  std::unique_ptr<NetworkStream> stream_;
};

}  // namespace Brennic::TCP
