// Game-server traffic on loopback through the TCP client and its transport, and the same traffic
// through a plain single-threaded blocking-socket client, against the same in-process game
// server. Prints both and their ratios: the goals are a round trip within 1.5 times the plain
// client's and a throughput of at least 0.8 of it.
//
// The TCP client is pumped in a tight loop here (the game pumps it once per frame), so the
// numbers are the stack's own cost: queues, thread hand-overs, framing.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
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
    while (!connected) tcp.TickClient();
  }
  ~Ours() {
    tcp.disConnect();
    tcp.ReceiveTcpHanler.Clear();
    tcp.TcpConnectHandler.Clear();
  }
  void WaitFor(std::int64_t total) {
    while (received < total) tcp.TickClient();
  }
};

void BM_RoundTrip_TcpClient(benchmark::State& state) {
  Ours ours(ServerFor("echo").Port());
  const Bytes body(kSmallBody, 7);
  for (auto _ : state) {
    TcpClient::sendPbf(1001, body);
    ours.WaitFor(ours.received + 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Upload_TcpClient(benchmark::State& state) {
  Ours ours(ServerFor("upload").Port());
  const Bytes body(kStreamBody, 7);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) TcpClient::sendPbf(1001, body);
    ours.WaitFor(ours.received + 1);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * (kStreamBody + 14));
}

void BM_Download_TcpClient(benchmark::State& state) {
  Ours ours(ServerFor("download").Port());
  for (auto _ : state) {
    TcpClient::send(1001);
    ours.WaitFor(ours.received + kBatch);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// ---- a plain blocking-socket client ------------------------------------------------------------

struct Plain {
  int fd = -1;
  int index = 1;
  explicit Plain(int port) {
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

  void SendFrame(int cmd, const Bytes& body) {
    Bytes f(14 + body.size());
    auto put = [&f](std::size_t at, std::uint32_t v, int w) {
      for (int i = 0; i < w; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, static_cast<std::uint32_t>(10 + body.size()), 4);
    put(4, static_cast<std::uint32_t>(cmd), 2);
    put(6, static_cast<std::uint32_t>(index++), 4);
    std::copy(body.begin(), body.end(), f.begin() + 14);
    for (std::size_t done = 0; done < f.size();) {
      ssize_t n = ::send(fd, f.data() + done, f.size() - done, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send");
      done += static_cast<std::size_t>(n);
    }
  }
  void ReadExactly(std::uint8_t* p, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      ssize_t got = ::recv(fd, p + done, n - done, 0);
      if (got <= 0) throw std::runtime_error("recv");
      done += static_cast<std::size_t>(got);
    }
  }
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

void BM_RoundTrip_Plain(benchmark::State& state) {
  Plain plain(ServerFor("echo").Port());
  const Bytes body(kSmallBody, 7);
  for (auto _ : state) {
    plain.SendFrame(1001, body);
    benchmark::DoNotOptimize(plain.ReadFrame());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Upload_Plain(benchmark::State& state) {
  Plain plain(ServerFor("upload").Port());
  const Bytes body(kStreamBody, 7);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) plain.SendFrame(1001, body);
    benchmark::DoNotOptimize(plain.ReadFrame());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * (kStreamBody + 14));
}

void BM_Download_Plain(benchmark::State& state) {
  Plain plain(ServerFor("download").Port());
  for (auto _ : state) {
    plain.SendFrame(1001, {});
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(plain.ReadFrame());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_RoundTrip_TcpClient)->UseRealTime();
BENCHMARK(BM_RoundTrip_Plain)->UseRealTime();
BENCHMARK(BM_Upload_TcpClient)->UseRealTime();
BENCHMARK(BM_Upload_Plain)->UseRealTime();
BENCHMARK(BM_Download_TcpClient)->UseRealTime();
BENCHMARK(BM_Download_Plain)->UseRealTime();

// Prints as the console does and keeps each run's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        seconds[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Logger::SetLevel(LogLevel::WarningLevel);  // two information lines per packet otherwise
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* title, const std::string& ours, const std::string& plain, bool timeRatio,
                   double goal) {
    auto o = reporter.seconds.find(ours), p = reporter.seconds.find(plain);
    if (o == reporter.seconds.end() || p == reporter.seconds.end()) return;
    const double r = timeRatio ? o->second / p->second : p->second / o->second;
    const bool met = timeRatio ? r <= goal : r >= goal;
    std::printf("%-38s TcpClient %10.2f us  plain %10.2f us  ratio %.2f (goal %s %.1f: %s)\n", title,
                o->second * 1e6, p->second * 1e6, r, timeRatio ? "<=" : ">=", goal, met ? "met" : "NOT met");
  };
  std::printf("\n");
  ratio("round trip (time per trip)", "BM_RoundTrip_TcpClient", "BM_RoundTrip_Plain", true, 1.5);
  ratio("upload throughput (per 1000 frames)", "BM_Upload_TcpClient", "BM_Upload_Plain", false, 0.8);
  ratio("download throughput (per 1000 frames)", "BM_Download_TcpClient", "BM_Download_Plain", false, 0.8);
  benchmark::Shutdown();
  return 0;
}
