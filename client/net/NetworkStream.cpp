/*
 * Moves bytes between a connected socket and the caller's memory, restarting calls that a signal
 * interrupts. Read and Receive both empty the read-ahead before they touch the socket, which keeps
 * the bytes in order, but only Read refills it. ReadExactly builds on Read by repeating it until
 * the amount is complete.
 */
#include "client/net/NetworkStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace Brennic::TCP {

namespace {
std::string ErrnoText(int err) { return std::system_category().message(err); }
}  // namespace

int NetworkStream::Read(std::uint8_t* buffer, int offset, int size, std::string* error) {
  if (size <= 0) return 0;
  std::uint8_t* out = buffer + offset;
  const std::size_t want = static_cast<std::size_t>(size);
  // The socket is asked only when nothing is left over: with 10 bytes held, a request for 100
  // returns those 10.
  if (aheadPos_ == aheadEnd_) {
    aheadPos_ = aheadEnd_ = 0;
    // Large reads go straight to the caller's buffer; small ones fill the read-ahead.
    const bool direct = want >= ReadAheadSize;
    // Allocated at the first small read, so a stream used only through Receive never pays for it.
    if (!direct && ahead_.empty()) ahead_.resize(ReadAheadSize);
    ssize_t n;
    do {
      n = direct ? ::recv(fd_, out, want, 0) : ::recv(fd_, ahead_.data(), ahead_.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      if (error) *error = ErrnoText(errno);
      return -1;
    }
    if (direct || n == 0) return static_cast<int>(n);
    aheadEnd_ = static_cast<std::size_t>(n);
  }
  const std::size_t take = std::min(want, aheadEnd_ - aheadPos_);
  std::memcpy(out, ahead_.data() + aheadPos_, take);
  aheadPos_ += take;
  return static_cast<int>(take);
}

int NetworkStream::Receive(std::uint8_t* buffer, std::size_t size, std::string* error, bool dontWait) {
  if (size == 0) return 0;
  size = std::min<std::size_t>(size, INT_MAX);
  if (aheadPos_ != aheadEnd_) {
    const std::size_t take = std::min(size, aheadEnd_ - aheadPos_);
    std::memcpy(buffer, ahead_.data() + aheadPos_, take);
    aheadPos_ += take;
    return static_cast<int>(take);
  }
  ssize_t n;
  do {
    n = ::recv(fd_, buffer, size, dontWait ? MSG_DONTWAIT : 0);
  } while (n < 0 && errno == EINTR);
  // Without dontWait the same errno means a receive time-out set on the socket expired, and that
  // is reported as an error.
  if (n < 0 && dontWait && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
  if (n < 0 && error) *error = ErrnoText(errno);
  return n < 0 ? -1 : static_cast<int>(n);
}

int NetworkStream::WaitReadable(int milliseconds, int otherFd) {
  // poll does not know about bytes already read ahead; without this check the wait could sleep
  // while data is at hand.
  if (aheadPos_ != aheadEnd_) return 1;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {otherFd, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, otherFd >= 0 ? 2 : 1, milliseconds);
    if (n < 0 && errno == EINTR) continue;  // (a time-out restarts: rare, and only ever longer)
    if (n <= 0) return n < 0 ? -1 : 0;
    // Hang-up and error flags count as readable too, so the next receive reports them. When both
    // descriptors are ready, the stream wins.
    return fds[0].revents != 0 ? 1 : 2;
  }
}

bool NetworkStream::Write(const std::uint8_t* data, std::size_t size, std::string& error) {
  writes_.fetch_add(1, std::memory_order_relaxed);
  std::size_t done = 0;
  while (done < size) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the process.
    ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Part of the data may be sent by now and the count is not returned, so sending the whole
      // buffer again would repeat bytes.
      error = (errno == EAGAIN || errno == EWOULDBLOCK) ? std::string("send timed out") : ErrnoText(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t NetworkStream::TryWrite(const std::uint8_t* data, std::size_t size) {
  writes_.fetch_add(1, std::memory_order_relaxed);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int NetworkStreamExtensions::ReadSafely(NetworkStream& stream, std::uint8_t* buffer, int offset, int size) {
  int n = stream.Read(buffer, offset, size);
  return n < 0 ? 0 : n;
}

// On false the bytes that did arrive are in the buffer and gone from the stream.
bool NetworkStreamExtensions::ReadExactly(NetworkStream& stream, std::uint8_t* buffer, int amount) {
  int got = 0;
  while (got < amount) {
    int n = ReadSafely(stream, buffer, got, amount - got);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

}  // namespace Brennic::TCP
