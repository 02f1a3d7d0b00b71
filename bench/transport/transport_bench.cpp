// Game-server traffic on loopback through the TCP client and its transport, and the same traffic
// through a plain single-threaded blocking-socket client, against the same in-process game
// server. The plain client is a competent one: it reads ahead into a buffer (one receive for many
// small frames) and writes a batch of frames with one send, as our transport does. Prints both
// and their ratios: the goals are a small-frame round trip within 1.2 times the plain client's
// and a throughput of at least 0.8 of it.
//
// The TCP client's pump waits for traffic (TcpClient::WaitForMessages: it receives itself while
// the receive thread waits for the socket, else the receive thread wakes it) between ticks, as a
// pump with nothing else to do would; nothing spins. The numbers are
// the stack's own cost: queues, thread hand-overs, framing. Rounds are interleaved (each round
// runs a case through both clients, in alternating order) and the figures are medians.
//
//   bench_transport [--rounds N] [--case round-trip|upload|download] [--only ours|plain]
//
// --case runs one case, --only one client of it (for profiling; no ratio then).
//
// Upload: 1000 commands of a 100-byte body (frames of 114 bytes) per batch, one answer per
// batch. Download: one request per batch, answered with 1000 frames of the head only (14 bytes).
//
// Where the time goes (RelWithDebInfo -O2, 100 000 frames under callgrind; syscalls from
// `perf trace -s` over 200 batches), ours against the plain client:
// - upload, main thread: about 120 instructions a frame more (from about 370 more before the
//   frames were written at once into the send buffer): the queued command's entry, its checks
//   and the frame's head; syscalls a batch: one send and one receive each, ours one epoll wait
//   more (the plain client blocks in its receive).
// - download, main thread: about 70 instructions a frame more (from about 190): the slot, the
//   packet's parse and the handler list's snapshot (a shared pointer copied per call: two atomic
//   updates, engine::Delegate's, left as it is); syscalls as for upload.
// - the receive thread sleeps through a pumped run (one wait in all); before, it was woken twice a
//   batch (by the reply and by the pump handing the role back, a futex wake on the pump's path).
// What is left is the kernel's loopback path, the same for both, and the machine's noise: on a
// shared machine single runs swing by a fifth or more; take the median of several runs
// (client/net/README.md has the figures of 16 runs).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "client/base/Logger.h"
#include "client/net/TcpClient.h"
#include "tools/gameserver/GameServer.h"

namespace {

using Brennic::TCP::Bytes;
using Brennic::TCP::InputPacket;
using Brennic::TCP::TcpClient;

constexpr int kSmallBody = 16;    // a typical small command
constexpr int kStreamBody = 100;  // frames of the throughput runs
constexpr int kBatch = 1000;      // frames per throughput iteration

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One server per traffic shape, started on first use and kept for the run.
gameserver::Server& ServerFor(const std::string& shape) {
  static std::map<std::string, std::unique_ptr<gameserver::Server>> servers;
  auto& s = servers[shape];
  if (!s) {
    gameserver::Options o;
    o.echo = shape == "echo";
    o.maxSeconds = 3600;
    if (shape == "upload") o.answerEvery = kBatch;  // one answer per batch
    if (shape == "download") o.burst = kBatch;      // a batch per request
    s = std::make_unique<gameserver::Server>(o);
    std::string error;
    if (!s->Start(error)) throw std::runtime_error(error);
  }
  return *s;
}

// ---- the TCP client --------------------------------------------------------------------------

struct Ours {
  TcpClient& tcp = TcpClient::getInstance();
  std::int64_t received = 0;
  bool connected = false;

  explicit Ours(int port) {
    tcp.ReceiveTcpHanler.Set([this](const std::shared_ptr<InputPacket>&) { ++received; });
    tcp.TcpConnectHandler.Set([this](const std::string&) { connected = true; });
    tcp.connectWithIP("127.0.0.1", port);
    for (int i = 0; i < 100 && !connected; ++i) {
      tcp.WaitForMessages(100);
      tcp.TickClient();
    }
    if (!connected) throw std::runtime_error("the TCP client did not connect");
  }
  ~Ours() {
    tcp.disConnect();
    tcp.ReceiveTcpHanler.Clear();
    tcp.TcpConnectHandler.Clear();
  }
  void WaitFor(std::int64_t total) {
    tcp.TickClient();  // writes what is queued
    while (received < total) {
      if (!tcp.WaitForMessages(5000)) throw std::runtime_error("no answer from the server");
      tcp.TickClient();
    }
  }
};

double RoundTripOurs(Ours& ours, int n) {
  const Bytes body(kSmallBody, 7);
  const double start = Now();
  for (int i = 0; i < n; ++i) {
    TcpClient::sendPbf(1001, body);
    ours.WaitFor(ours.received + 1);
  }
  return (Now() - start) / n;
}

double UploadOurs(Ours& ours, int n) {
  const Bytes body(kStreamBody, 7);
  const double start = Now();
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < kBatch; ++i) TcpClient::sendPbf(1001, body);
    ours.WaitFor(ours.received + 1);
  }
  return (Now() - start) / n;
}

double DownloadOurs(Ours& ours, int n) {
  const double start = Now();
  for (int k = 0; k < n; ++k) {
    TcpClient::send(1001);
    ours.WaitFor(ours.received + kBatch);
  }
  return (Now() - start) / n;
}

// ---- a plain blocking-socket client ------------------------------------------------------------

struct Plain {
  int fd = -1;
  int index = 1;
  Bytes out;                     // frames waiting for one send
  std::vector<std::uint8_t> in;  // read-ahead
  std::size_t inPos = 0, inEnd = 0;

  explicit Plain(int port) : in(64 * 1024) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) throw std::runtime_error("connect");
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  ~Plain() { ::close(fd); }

  // Appends a frame to the batch: length, command, index, a zero mark word, body.
  void QueueFrame(int cmd, const Bytes& body) {
    const std::size_t at = out.size();
    out.resize(at + 14 + body.size());
    auto put = [&](std::size_t off, std::uint32_t v, int w) {
      for (int i = 0; i < w; ++i) out[at + off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, static_cast<std::uint32_t>(10 + body.size()), 4);
    put(4, static_cast<std::uint32_t>(cmd), 2);
    put(6, static_cast<std::uint32_t>(index++), 4);
    put(10, 0, 4);
    if (!body.empty()) std::memcpy(out.data() + at + 14, body.data(), body.size());
  }
  void Flush() {
    for (std::size_t done = 0; done < out.size();) {
      ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send");
      done += static_cast<std::size_t>(n);
    }
    out.clear();
  }
  void ReadExactly(std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      if (inPos == inEnd) {
        ssize_t got = ::recv(fd, in.data(), in.size(), 0);
        if (got <= 0) throw std::runtime_error("recv");
        inPos = 0;
        inEnd = static_cast<std::size_t>(got);
      }
      const std::size_t take = std::min(n, inEnd - inPos);
      std::memcpy(p, in.data() + inPos, take);
      inPos += take;
      p += take;
      n -= take;
    }
  }
  // One frame's payload in a buffer of its own, as the transport hands each frame over.
  Bytes ReadFrame() {
    std::uint8_t head[4];
    ReadExactly(head, 4);
    const std::uint32_t len = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
    if (len > 65536) throw std::runtime_error("frame too big");
    Bytes payload(len);
    ReadExactly(payload.data(), len);
    return payload;
  }
};

double RoundTripPlain(Plain& plain, int n) {
  const Bytes body(kSmallBody, 7);
  const double start = Now();
  for (int i = 0; i < n; ++i) {
    plain.QueueFrame(1001, body);
    plain.Flush();
    if (plain.ReadFrame().empty()) throw std::runtime_error("empty reply");
  }
  return (Now() - start) / n;
}

double UploadPlain(Plain& plain, int n) {
  const Bytes body(kStreamBody, 7);
  const double start = Now();
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < kBatch; ++i) plain.QueueFrame(1001, body);
    plain.Flush();
    plain.ReadFrame();
  }
  return (Now() - start) / n;
}

double DownloadPlain(Plain& plain, int n) {
  const double start = Now();
  std::size_t bytes = 0;
  for (int k = 0; k < n; ++k) {
    plain.QueueFrame(1001, {});
    plain.Flush();
    for (int i = 0; i < kBatch; ++i) bytes += plain.ReadFrame().size();
  }
  if (bytes == 0) throw std::runtime_error("nothing downloaded");
  return (Now() - start) / n;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::string onlyCase, onlyClient;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--case") == 0) onlyCase = argv[i + 1];
    if (std::strcmp(argv[i], "--only") == 0) onlyClient = argv[i + 1];
  }
  Logger::SetLevel(LogLevel::WarningLevel);  // two information lines per packet otherwise

  struct Case {
    const char* title;
    const char* name;
    const char* shape;
    int perRound;  // trips or batches per round
    double (*ours)(Ours&, int);
    double (*plain)(Plain&, int);
    bool timeRatio;  // a time (ours / plain, lower is better) or a throughput (plain / ours)
    double goal;
    int frameBytes;  // of the throughput runs' frames
  };
  const Case cases[] = {
      {"small-frame round trip (per trip)", "round-trip", "echo", 2000, RoundTripOurs, RoundTripPlain, true, 1.2,
       kSmallBody + 14},
      {"upload throughput (per 1000 frames)", "upload", "upload", 20, UploadOurs, UploadPlain, false, 0.8,
       kStreamBody + 14},
      {"download throughput (per 1000 frames)", "download", "download", 20, DownloadOurs, DownloadPlain, false, 0.8,
       14},
  };
  std::printf("medians of %d interleaved rounds\n", rounds);
  for (const Case& c : cases) {
    if (!onlyCase.empty() && onlyCase != c.name) continue;
    const int port = ServerFor(c.shape).Port();
    std::vector<double> ours, plain;
    Ours o(port);
    Plain p(port);
    if (!onlyClient.empty()) {
      const bool isOurs = onlyClient == "ours";
      for (int r = 0; r < rounds; ++r) (isOurs ? ours : plain).push_back(isOurs ? c.ours(o, c.perRound) : c.plain(p, c.perRound));
      std::printf("%-40s %s %9.2f us\n", c.title, isOurs ? "TcpClient" : "plain", Median(isOurs ? ours : plain) * 1e6);
      continue;
    }
    c.ours(o, c.perRound / 4 + 1);  // warm-up
    c.plain(p, c.perRound / 4 + 1);
    for (int r = 0; r < rounds; ++r) {
      if (r % 2) {
        ours.push_back(c.ours(o, c.perRound));
        plain.push_back(c.plain(p, c.perRound));
      } else {
        plain.push_back(c.plain(p, c.perRound));
        ours.push_back(c.ours(o, c.perRound));
      }
    }
    const double mo = Median(ours), mp = Median(plain);
    const double ratio = c.timeRatio ? mo / mp : mp / mo;
    const bool met = c.timeRatio ? ratio <= c.goal : ratio >= c.goal;
    std::printf("%-40s TcpClient %9.2f us  plain %9.2f us  ratio %.2f (goal %s %.1f: %s)\n", c.title, mo * 1e6,
                mp * 1e6, ratio, c.timeRatio ? "<=" : ">=", c.goal, met ? "met" : "NOT met");
    if (!c.timeRatio)
      std::printf("%-40s TcpClient %9.1f MB/s  plain %9.1f MB/s\n", "", kBatch * c.frameBytes / mo / 1e6,
                  kBatch * c.frameBytes / mp / 1e6);
  }
  return 0;
}
