// Byte stream over a connected socket. Reads go through a read-ahead buffer so that small
// frames do not cost two system calls each; every Write sends all its bytes (one call of ours,
// however many the kernel needs) and is counted. One reader thread and one writer thread may
// use a stream at the same time; it never owns or closes the descriptor.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Brennic::TCP {

class NetworkStream {
 public:
  static constexpr std::size_t ReadAheadSize = 64 * 1024;

  explicit NetworkStream(int fd) : fd_(fd) {}
  NetworkStream(const NetworkStream&) = delete;
  NetworkStream& operator=(const NetworkStream&) = delete;

  // Up to `size` bytes into buffer + offset; 0 at end of stream; -1 on an I/O error, with
  // `error` set when given.
  int Read(std::uint8_t* buffer, int offset, int size, std::string* error = nullptr);
  static constexpr int kWouldBlock = -2;
  // Up to `size` bytes into `buffer` with one receive, bypassing the read-ahead (what it holds
  // comes first); 0 at end of stream, -1 on an I/O error with `error` set when given. With
  // `dontWait` it returns kWouldBlock instead of waiting for bytes.
  int Receive(std::uint8_t* buffer, std::size_t size, std::string* error = nullptr, bool dontWait = false);
  // Waits at most `milliseconds` (-1: no limit) until the socket has bytes, has ended or failed
  // (1), or `otherFd` is readable (2); 0 at the time-out, -1 on an error.
  int WaitReadable(int milliseconds, int otherFd = -1);
  // Writes all `size` bytes; false (with `error`) when the socket fails or the send time-out
  // expires first.
  bool Write(const std::uint8_t* data, std::size_t size, std::string& error);
  // Writes what the socket takes now without waiting: the bytes written (0 when it takes none
  // or fails; a failure shows on the next blocking Write). Counted as a write.
  std::size_t TryWrite(const std::uint8_t* data, std::size_t size);

  std::uint64_t Writes() const { return writes_.load(std::memory_order_relaxed); }
  int Fd() const { return fd_; }
  // The bytes read ahead and not yet taken (reader thread): valid until the next Read.
  const std::uint8_t* Buffered(std::size_t& size) const {
    size = aheadEnd_ - aheadPos_;
    return ahead_.data() + aheadPos_;
  }

 private:
  int fd_;
  std::vector<std::uint8_t> ahead_;
  std::size_t aheadPos_ = 0;
  std::size_t aheadEnd_ = 0;
  std::atomic<std::uint64_t> writes_{0};
};

// Exact reads over a stream.
struct NetworkStreamExtensions {
  // Read that turns an I/O error into 0 (end of stream).
  static int ReadSafely(NetworkStream& stream, std::uint8_t* buffer, int offset, int size);
  // Reads until `amount` bytes have arrived; false when the stream ends or fails first.
  // An amount of 0 or less succeeds at once.
  static bool ReadExactly(NetworkStream& stream, std::uint8_t* buffer, int amount);
};

}  // namespace Brennic::TCP
