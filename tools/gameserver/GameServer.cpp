/*
 * Answers length-prefixed command frames over TCP on a loopback address, with options that make
 * the answers late, repeated, missing, cut short or wrongly sized. ParseArgs fills the options,
 * Start binds the socket and starts AcceptLoop on a thread, and that loop gives each connection a
 * thread running Serve. Run waits for the accept loop to end and then calls Stop, which joins
 * everything. mu_ guards the open descriptors and the connection threads. Once a descriptor is
 * listed, only its own Serve thread closes it; the others just shut it down.
 */
#include "tools/gameserver/GameServer.h"

#include "tools/gameserver/SampleGame.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace gameserver {

namespace {

// Command 2, index 4, mark 2 and error 2 bytes. The length field in front counts these and the
// body but not its own 4 bytes.
constexpr int kHead = 10;
constexpr int kMaxFrame = 65536;

// Writes the low byte first whatever the host's byte order: 0x0102 with width 2 appends 02 01.
void PutLE(std::vector<std::uint8_t>& out, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The caller makes sure that width bytes are there. Each byte is widened to unsigned before the
// shift, so a high top byte does not run into a sign bit.
std::uint32_t GetLE(const std::uint8_t* p, int width) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

// Appends one frame: length field, head, body.
void AppendFrame(std::vector<std::uint8_t>& out, std::uint16_t cmd, std::uint32_t index, std::uint16_t mark,
                 std::uint16_t err, const std::uint8_t* body, std::size_t bodyLen) {
  // A body of 3 bytes gives a length of 13 and 17 bytes on the wire.
  PutLE(out, static_cast<std::uint32_t>(kHead + bodyLen), 4);
  PutLE(out, cmd, 2);
  PutLE(out, index, 4);
  PutLE(out, mark, 2);
  PutLE(out, err, 2);
  out.insert(out.end(), body, body + bodyLen);
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a peer that has gone into a false result instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The whole text must be the number: "12x", an empty text and a value too large for T all fail.
template <class T>
bool ParseNumber(const std::string& text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// For IPv4 the first byte decides, so anything in the 127 block counts, not just the usual
// address.
bool IsLoopback(const sockaddr* a) {
  if (a->sa_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
  if (a->sa_family == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
  return false;
}

}  // namespace

const char* Usage() {
  return "gameserver [--host 127.0.0.1|::1|localhost] [--port N] [--max-seconds S] [--echo]\n"
         "           [--error-code N] [--delay-ms N] [--burst N] [--answer-every N] [--close-after N]\n"
         "           [--send-length N] [--short-payload] [--drop-mid] [--sample]\n"
         "Prints the port it listens on as the first line of standard output, answers every request\n"
         "with its command id and index id, and exits after --max-seconds (default 30).\n"
         "--sample: log-in (1001) and heartbeat (1002) get the sample game's answers.\n";
}

// Options are applied in order, so a repeated one overrides the earlier. On false, the options
// read before the bad one have already been stored.
bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Parses the argument after the option into whatever number type out has, and steps i past it
    // so that the loop does not take the value for an option.
    auto value = [&](auto& out) {
      if (i + 1 >= args.size() || !ParseNumber(args[i + 1], out)) {
        error = "bad or missing value for " + a;
        return false;
      }
      ++i;
      return true;
    };
    // The comma expression stores the message and yields false, so a value that parsed but is 0 or
    // less is refused with its own error.
    auto positive = [&](int& out) { return value(out) && (out > 0 || (error = a + " must be positive", false)); };
    if (a == "--host") {
      if (i + 1 >= args.size()) return error = "missing value for --host", false;
      o.host = args[++i];
    } else if (a == "--port") {
      if (!value(o.port)) return false;
      if (o.port < 0 || o.port > 65535) return error = "port out of range", false;
    } else if (a == "--max-seconds") {
      if (i + 1 >= args.size()) return error = "missing value for --max-seconds", false;
      try {
        o.maxSeconds = std::stod(args[++i]);
      } catch (const std::exception&) {
        return error = "bad value for --max-seconds", false;
      }
      // Written as a negated range so that NaN, which stod accepts, is refused too: every
      // comparison with it is false.
      if (!(o.maxSeconds > 0 && o.maxSeconds <= 24 * 3600)) return error = "--max-seconds out of range", false;
    } else if (a == "--echo") {
      o.echo = true;
    } else if (a == "--error-code") {
      if (!value(o.errorCode)) return false;
    } else if (a == "--delay-ms") {
      if (!value(o.delayMs)) return false;
      if (o.delayMs < 0) return error = "--delay-ms must not be negative", false;
    } else if (a == "--burst") {
      if (!positive(o.burst)) return false;
    } else if (a == "--answer-every") {
      if (!positive(o.answerEvery)) return false;
    } else if (a == "--close-after") {
      if (!positive(o.closeAfter)) return false;
    } else if (a == "--send-length") {
      std::int32_t v = 0;
      if (!value(v)) return false;
      // Serve allocates a payload of this size, hence the upper limit. Zero and negative values
      // are let through and send a bare length field.
      if (v > (1 << 20)) return error = "--send-length must be at most 1048576", false;
      o.sendLength = v;
    } else if (a == "--short-payload") {
      // 5 is less than the 10 bytes of a frame's head.
      o.sendLength = 5;
    } else if (a == "--drop-mid") {
      o.dropMid = true;
    } else if (a == "--sample") {
      o.sample = true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

Server::Server(Options options) : options_(std::move(options)) {}

// A thread that is still joinable would terminate the process when destroyed, so the threads are
// joined first.
Server::~Server() { Stop(); }

bool Server::Start(std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(options_.host.c_str(), std::to_string(options_.port).c_str(), &hints, &list);
  if (rc != 0) return error = std::string("cannot resolve ") + options_.host + ": " + ::gai_strerror(rc), false;
  // Frees the address list on every return below.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(list, ::freeaddrinfo);
  const addrinfo* ai = list;
  while (ai && !IsLoopback(ai->ai_addr)) ai = ai->ai_next;
  // A name may resolve to several addresses; the first loopback one is used, and a host with none
  // is refused, so other machines cannot connect.
  if (!ai) return error = options_.host + " is not a loopback address", false;

  int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return error = std::string("socket: ") + std::strerror(errno), false;
  // Lets a restarted server bind its port while old connections on it are still in TIME_WAIT.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
    error = std::string("bind/listen: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // With port 0 the system picks the port, so the real number has to be asked for after the bind.
  sockaddr_storage bound{};
  socklen_t len = sizeof(bound);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) {
    error = std::string("eventfd: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Stored only once nothing more can fail; the error paths above close the local descriptor
  // themselves.
  listenFd_ = fd;
  deadline_ = std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(options_.maxSeconds));
  // Cleared before the thread starts, as clearing it later could wipe out the mark of a loop that
  // had already ended.
  acceptDone_ = false;
  acceptThread_ = std::thread(&Server::AcceptLoop, this);
  return true;
}

void Server::Run() {
  {
    std::unique_lock<std::mutex> lock(doneMu_);
    doneCv_.wait(lock, [this] { return acceptDone_; });
  }
  Stop();
}

void Server::Stop() {
  // Held to the end, so a second caller returns only when the first has finished stopping.
  std::lock_guard<std::mutex> stopLock(stopMu_);
  if (stopped_) return;
  stopped_ = true;
  stopping_ = true;
  if (stopFd_ >= 0) {
    // An eventfd takes an 8-byte value. The write wakes the accept loop's poll at once instead of
    // at its next timeout.
    std::uint64_t v = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &v, sizeof(v));
  }
  // Joined before the connections are shut down: from here on no new one can be added and missed.
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  std::vector<std::thread> threads;
  {
    // The threads are moved out so that they are joined without mu_. Each one takes mu_ in
    // Release, and joining under the lock would deadlock.
    std::lock_guard<std::mutex> lock(mu_);
    threads.swap(connections_);
  }
  for (auto& t : threads) t.join();
  // Closed last, when no thread polls these descriptors any more.
  if (listenFd_ >= 0) ::close(listenFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
  listenFd_ = stopFd_ = -1;
}

void Server::AcceptLoop() {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stopping_) break;
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    // The cast above drops fractions, so the extra millisecond makes the poll end past the
    // deadline rather than just before it: 250.7 ms left gives 251. The cap has the loop check its
    // conditions at least once a second.
    int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    if (fds[1].revents) break;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Small answers go out at once instead of being held back to be merged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    accepted_.fetch_add(1);
    std::lock_guard<std::mutex> lock(mu_);
    // Checked again because Stop may have begun since the poll. No Serve thread owns this
    // descriptor yet, so it is closed here.
    if (stopping_) {
      ::close(fd);
      break;
    }
    // Listed before its thread exists, and under the lock, so Release cannot run before the entry
    // is there.
    open_.insert(fd);
    connections_.emplace_back(&Server::Serve, this, fd);
  }
  {
    // Past the deadline every connection ends too.
    std::lock_guard<std::mutex> lock(mu_);
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  // Set under the mutex Run waits with, so the change cannot fall between its test and its wait
  // and be lost.
  std::lock_guard<std::mutex> lock(doneMu_);
  acceptDone_ = true;
  doneCv_.notify_all();
}

void Server::Release(int fd) {
  // Erasing and closing under one lock keeps open_ free of closed numbers, which the system could
  // give to a new connection that a shutdown would then hit.
  std::lock_guard<std::mutex> lock(mu_);
  open_.erase(fd);
  ::close(fd);
}

// Bytes collect in `in` until they make whole frames, and answers collect in `out` until the
// received bytes are used up. All counting by request is per connection.
void Server::Serve(int fd) {
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> chunk(64 * 1024);
  std::int64_t requests = 0;
  bool alive = true;

  // Sent before any request is read; normal serving follows. A length of 0 or less sends the field
  // alone, 5 adds five zero bytes, and 10 or more makes a zeroed frame with command 1 and index 1.
  if (options_.sendLength) {
    const std::int32_t length = *options_.sendLength;
    PutLE(out, static_cast<std::uint32_t>(length), 4);
    if (length > 0) {
      std::vector<std::uint8_t> payload(static_cast<std::size_t>(length), 0);
      if (length >= kHead) {
        payload[0] = 1;  // command 1
        payload[2] = 1;  // index 1
      }
      out.insert(out.end(), payload.begin(), payload.end());
    }
    alive = WriteAll(fd, out.data(), out.size());
    out.clear();
  }

  while (alive) {
    ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    in.insert(in.end(), chunk.begin(), chunk.begin() + n);
    std::size_t at = 0;
    // One receive may bring several frames, or only part of a length field, which waits for more
    // bytes.
    while (alive && in.size() - at >= 4) {
      // Read as signed, so a field of 0x80000000 or more turns negative and fails the lower bound.
      const std::int32_t length = static_cast<std::int32_t>(GetLE(in.data() + at, 4));
      if (length < kHead || length > kMaxFrame) {
        alive = false;  // not a frame of ours
        break;
      }
      // An incomplete frame stays in the buffer until the rest arrives: a length of 13 needs 17
      // bytes.
      if (in.size() - at < 4 + static_cast<std::size_t>(length)) break;
      // Points into the buffer, which is left unchanged until all whole frames are handled.
      const std::uint8_t* p = in.data() + at + 4;
      at += 4 + static_cast<std::size_t>(length);
      frames_.fetch_add(1);
      ++requests;
      const auto cmd = static_cast<std::uint16_t>(GetLE(p, 2));
      const std::uint32_t index = GetLE(p + 2, 4);
      const auto mark = static_cast<std::uint16_t>(GetLE(p + 6, 2));
      const std::uint8_t* body = p + kHead;
      const std::size_t bodyLen = options_.echo ? static_cast<std::size_t>(length - kHead) : 0;
      if (options_.dropMid && requests == 1) {
        AppendFrame(out, cmd, index, mark, static_cast<std::uint16_t>(options_.errorCode), body, bodyLen);
        // On the first request out holds this one frame. The length field goes out whole with half
        // of what it announces: 9 of 14 bytes for an empty body.
        WriteAll(fd, out.data(), 4 + (out.size() - 4) / 2);
        out.clear();
        alive = false;
        break;
      }
      std::optional<sample::Reply> reply;
      if (options_.sample) {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        reply = sample::Answer(cmd, body, static_cast<std::size_t>(length - kHead), now);
      }
      // A sample answer goes out once and bypasses the answer-every, burst and delay options;
      // commands without one fall through to them.
      if (reply) {
        AppendFrame(out, cmd, index, mark, static_cast<std::uint16_t>(reply->errorCode), reply->body.data(),
                    reply->body.size());
      } else if (requests % options_.answerEvery == 0) {
        // With answer-every at 3, requests 3, 6 and 9 get here. The copies of a burst all carry
        // the same command, index and mark.
        for (int k = 0; k < options_.burst; ++k)
          AppendFrame(out, cmd, index, mark, static_cast<std::uint16_t>(options_.errorCode), body, bodyLen);
        // The wait holds up this connection only. The write then flushes everything gathered so
        // far, including earlier sample answers.
        if (options_.delayMs > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(options_.delayMs));
          alive = WriteAll(fd, out.data(), out.size());
          out.clear();
        }
      }
      // Counts requests, answered or not; 0 sets no limit. The answers already gathered are still
      // sent below before the connection ends.
      if (options_.closeAfter > 0 && requests >= options_.closeAfter) alive = false;
    }
    // Whole frames are removed in one go, and the start of a partial one moves to the front.
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(at));
    if (!out.empty()) {
      if (!WriteAll(fd, out.data(), out.size())) alive = false;
      out.clear();
    }
  }
  // Every way out of the loop leads here, so the descriptor is closed exactly once.
  Release(fd);
}

}  // namespace gameserver
