// Transfers against a small HTTP server of our own that serves a published folder and breaks the
// answers it is told to: dropped connections, 500s, short and long bodies, a wrong or ignored
// Content-Range, a stale file. Every finished file must match its hash and every failure must
// end with its text; a retry with the fault gone brings the transfer to success.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "tests/bundlekit/BundleTest.h"

namespace {

namespace fs = std::filesystem;
using bundlekit::Library;
using bundlekit::TransferStatus;

// What the server does to one request. Drop announces the full length, sends half and closes;
// Short sends the same half but announces it honestly, so only a client that knows the expected
// size can notice. The two range faults change nothing unless the request carries a Range header.
enum class Fault { None, Drop, Short, Long, Status500, WrongRange, IgnoreRange, Stale, Trickle };

// One thread accepts connections and each connection gets its own worker, so several transfers can
// run at once. The test thread arms faults through the shared maps while the workers are serving.
class FaultServer {
 public:
  explicit FaultServer(std::string root) : root_(std::move(root)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, so the system picks a free one; getsockname reads it back for Url().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listen_, 64);
    // Started last, when the socket already listens and every member the thread uses has been
    // constructed.
    thread_ = std::thread([this] { Accept(); });
  }
  // The order matters: the flag is set before the shutdown so that the failing accept ends its
  // loop, and the accept thread is joined first so that no worker or client is added afterwards.
  // The lock is released before the workers are joined, since a worker may need it to finish its
  // request. Descriptors are closed only once no worker can still use them.
  ~FaultServer() {
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
    {
      std::lock_guard<std::mutex> lock(m_);
      for (int c : clients_) ::shutdown(c, SHUT_RDWR);  // wakes the workers waiting on kept-alive connections
    }
    for (auto& t : workers_) t.join();
    for (int c : clients_) ::close(c);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The next `times` requests whose path contains `part` get the fault.
  void Break(const std::string& part, Fault f, int times = 1) {
    std::lock_guard<std::mutex> lock(m_);
    // Replaces whatever was armed for the same part, including a count not yet used up.
    faults_[part] = {f, times};
  }
  // Only stores the bytes; they are served when a Stale fault armed with Break() hits a matching
  // path.
  void SetStale(const std::string& part, std::string bytes) {
    std::lock_guard<std::mutex> lock(m_);
    stale_[part] = std::move(bytes);
  }
  int rangeRequests() const { return ranges_; }

 private:
  void Accept() {
    while (!stop_) {
      int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // Registers the socket and its worker under one lock, so the two lists stay in step.
      std::lock_guard<std::mutex> lock(m_);
      clients_.push_back(c);
      workers_.emplace_back([this, c] { Serve(c); });
    }
  }

  // Loops because send may take only part of the data. MSG_NOSIGNAL turns a connection closed by
  // the client into an error return instead of a SIGPIPE that would end the test program.
  static void Send(int c, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::send(c, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  void Serve(int c) {
    // Outlives a single request: bytes read past one header block are the start of the next.
    std::string in;
    char buf[4096];
    for (;;) {  // one connection, many requests (keep-alive)
      std::size_t end;
      while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) return;  // closed at the end
        in.append(buf, static_cast<std::size_t>(n));
      }
      std::string head = in.substr(0, end);
      in.erase(0, end + 4);
      // Skips the four characters of "GET " and stops at the next space: "GET /a/b HTTP/1.1" has
      // that space at index 8, which gives "/a/b".
      std::string path = head.substr(4, head.find(' ', 4) - 4);
      // Stays -1 when no range is asked for, as 0 is a valid start.
      long long from = -1;
      if (auto r = head.find("Range: bytes="); r != std::string::npos) {
        // The 13 skipped characters are "Range: bytes="; atoll stops at the dash, so "bytes=500-"
        // gives 500.
        from = std::atoll(head.c_str() + r + 13);
        ++ranges_;
      }
      Fault f = Fault::None;
      std::string stale;
      {
        // Held only while the fault is picked. Holding it while answering would let one trickled
        // body block the other workers and Break().
        std::lock_guard<std::mutex> lock(m_);
        for (auto& [part, fault] : faults_)
          if (path.find(part) != std::string::npos && fault.second > 0) {
            // The fault is used up here, so the same request made again is answered normally once
            // the count reaches zero. If several armed parts match the path, each loses one and
            // the last in map order wins.
            f = fault.first;
            --fault.second;
          }
        for (auto& [part, bytes] : stale_)
          if (path.find(part) != std::string::npos && f == Fault::Stale) stale = bytes;
      }
      std::string body;
      std::string file = root_ + path;
      if (path.find("..") != std::string::npos || !fs::is_regular_file(file)) {
        Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        continue;
      }
      body = f == Fault::Stale ? stale : testsupport::ReadFile(file);
      // Taken before the body is cut, because Content-Range must name the size of the whole file.
      std::size_t total = body.size();
      if (f == Fault::Status500) {
        Send(c, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\nboom");
        continue;
      }
      std::string status = "200 OK", range;
      if (from >= 0 && f != Fault::IgnoreRange) {
        // For a 1000-byte file asked from 500, WrongRange announces "bytes 0-999/1000" yet still
        // sends the 500 bytes from 500 on, so only the header gives the mismatch away.
        long long start = f == Fault::WrongRange ? 0 : from;
        status = "206 Partial Content";
        range = "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(total - 1) + "/" +
                std::to_string(total) + "\r\n";
        body = body.substr(static_cast<std::size_t>(f == Fault::WrongRange ? from : start));
      }
      // The bytes sent and the length announced are kept apart so that a fault can make them
      // disagree.
      std::string sent = body;
      std::size_t length = body.size();
      if (f == Fault::Short) sent = body.substr(0, body.size() / 2), length = sent.size();
      if (f == Fault::Long) sent = body + "trailing garbage", length = sent.size();
      if (f == Fault::Drop) sent = body.substr(0, body.size() / 2);  // length says more
      if (f == Fault::Trickle) {  // the whole length announced, then a byte every 50 ms (at most 20 s)
        Send(c, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(length) + "\r\n" + range + "\r\n");
        // Checks the stop flag at each byte, so the destructor waits for about one pause and not
        // for the whole trickle.
        for (std::size_t i = 0; i < std::min<std::size_t>(sent.size(), 400) && !stop_; ++i) {
          if (::send(c, sent.data() + i, 1, MSG_NOSIGNAL) != 1) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Leaves the socket open until the destructor, so the client sees neither the rest of the
        // body nor an end of the connection.
        return;
      }
      Send(c, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(length) + "\r\n" + range + "\r\n" + sent);
      if (f == Fault::Drop) {
        ::shutdown(c, SHUT_RDWR);
        return;
      }
    }
  }

  std::string root_;
  int listen_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> ranges_{0};
  std::thread thread_;
  // Guards the four containers below while the threads run.
  std::mutex m_;
  std::vector<std::thread> workers_;
  std::vector<int> clients_;
  std::map<std::string, std::pair<Fault, int>> faults_;
  std::map<std::string, std::string> stale_;
};

class Faults : public bundletest::BundleTest {
 protected:
  // The folder is published before the server starts on it, and the version check runs with no
  // fault armed, so each test begins with a current bundle list.
  void SetUp() override {
    BundleTest::SetUp();
    bundletest::WriteSampleContent(content);
    ASSERT_TRUE(bundletest::Publish(content.path(), out.path(), {"--version", "1"}));
    server = std::make_unique<FaultServer>(out.path());
    Library::Get().Configure(SettingsFor(server->Url()));
    std::string error;
    ASSERT_TRUE(Update(Library::Get().CheckVersion(), &error)) << error;
  }
  void TearDown() override {
    // Resets the downloader and the library while the server still exists, so it is not taken away
    // under a running transfer.
    BundleTest::TearDown();
    server.reset();
  }
  // Relies on the version check in SetUp(), since the lookup result is used without a test.
  const bundlekit::BundleEntry& Fruit() { return *Library::Get().content().Bundle("slots/fruit.zip"); }

  testsupport::TempDir content{"pc-content"}, out{"pc-out"};
  std::unique_ptr<FaultServer> server;
};

struct FaultCase {
  const char* name;
  Fault fault;
  // Needed for WrongRange, which only acts on a range request.
  bool partialFirst;      // a partial file of half the bundle is there before the download
  const char* error;      // start of the failed file's text
  bool keepsPartial;      // what was written stays for the next try
};

TEST_F(Faults, EachFaultFailsTheFileWithItsTextAndARetryRecovers) {
  const FaultCase cases[] = {
      {"dropped connection", Fault::Drop, false, "Transferred a partial file", true},
      {"server error", Fault::Status500, false, "HTTP/1.1 500 Internal Server Error", false},
      {"short body", Fault::Short, false, "short body (", true},
      {"long body", Fault::Long, false, "long body (", false},
      {"wrong Content-Range", Fault::WrongRange, true, "Content-Range \"bytes 0-", false},
      {"stale file", Fault::Stale, false, "MD5 mismatch", false},
  };
  auto& lib = Library::Get();
  std::string fruitBytes = testsupport::ReadFile(out.path() + "/Android/bundles/slots/fruit.zip@" + Fruit().md5);
  // Same length as the real bundle, so the size check passes and only the MD5 can reject it.
  server->SetStale("fruit.zip", std::string(fruitBytes.size(), 'x'));
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case ended with both groups installed; without this there would be nothing to
    // download.
    lib.ClearGroups({"Fruit", "Base"});
    std::string partial = lib.store().PartialPath(Fruit());
    if (c.partialFirst) {
      fs::create_directories(fs::path(partial).parent_path());
      std::ofstream(partial, std::ios::binary) << fruitBytes.substr(0, fruitBytes.size() / 2);
    }
    server->Break("fruit.zip", c.fault);
    // Base travels along to show that one failing file does not stop the others.
    auto t = DownloadGroups({"Base", "Fruit"});
    ASSERT_EQ(t->status(), TransferStatus::Failed);
    ASSERT_EQ(t->failures().size(), 1u);
    EXPECT_EQ(t->failures()[0].first, "slots/fruit.zip");
    // rfind with position 0 is a prefix test, which leaves the variable tail of the text open.
    EXPECT_EQ(t->failures()[0].second.rfind(c.error, 0), 0u) << t->failures()[0].second;
    EXPECT_EQ(t->error().rfind("slots/fruit.zip: ", 0), 0u);
    EXPECT_FALSE(lib.IsBundlePresent("slots/fruit.zip"));
    EXPECT_TRUE(lib.IsBundlePresent("scripts_lua.zip"));
    EXPECT_EQ(lib.store().PartialLength(Fruit()) > 0, c.keepsPartial) << lib.store().PartialLength(Fruit());
    ExpectInstalledFilesVerify(data / "Bundles/Android");

    // Progress must not fall when the retry starts over or resumes.
    float before = t->progress();
    t->Retry();
    ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
    EXPECT_GE(t->progress(), before);
    ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
    EXPECT_TRUE(lib.IsBundlePresent("slots/fruit.zip"));
    ExpectInstalledFilesVerify(data / "Bundles/Android");
  }
}

// A bundle trickled at about 20 bytes a second never stalls outright, yet the low-speed rule
// (under 100 B/s for the stall window) fails it with its reason; what came stays for the retry,
// which completes. The clock stands still, so only the web layer's rule can end the file.
TEST_F(Faults, ATrickleFailsTheFileUnderTheLowSpeedRuleAndTheRetryCompletes) {
  auto& lib = Library::Get();
  auto& downloader = bundlekit::Downloader::Get();
  downloader.set_stallSeconds(1);
  // The downloader is shared by the whole process and a failed ASSERT returns early, so a
  // destructor puts the value back.
  struct Restore {
    bundlekit::Downloader& d;
    ~Restore() { d.set_stallSeconds(30); }
  } restore{downloader};
  // Stands in for PumpUntil(), whose frames advance the manual clock by a thirtieth of a second
  // each.
  auto pump = [&](const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Frame(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  lib.ClearGroups({"Fruit"});
  server->Break("fruit.zip", Fault::Trickle);
  engine::LogCapture log;
  auto t = lib.Download(lib.MeasureGroups({"Fruit"}));
  ASSERT_TRUE(pump([&] { return t->isDone(); }));
  ASSERT_EQ(t->status(), TransferStatus::Failed);
  ASSERT_EQ(t->failures().size(), 1u);
  EXPECT_EQ(t->failures()[0].first, "slots/fruit.zip");
  EXPECT_EQ(t->failures()[0].second, "too slow: under 100 bytes per second for 1 s (Timeout was reached)");
  EXPECT_TRUE(log.Contains("Operation too slow")) << log.All();
  EXPECT_TRUE(log.Contains("download failed: slots/fruit.zip (" + server->Url())) << log.All();
  EXPECT_GT(lib.store().PartialLength(Fruit()), 0u);
  EXPECT_LT(lib.store().PartialLength(Fruit()), Fruit().size);

  int ranges = server->rangeRequests();
  t->Retry();
  ASSERT_TRUE(pump([&] { return t->isDone(); }));
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  EXPECT_EQ(server->rangeRequests(), ranges + 1);  // continued from the trickled bytes
  EXPECT_TRUE(lib.IsBundlePresent("slots/fruit.zip"));
  ExpectInstalledFilesVerify(data / "Bundles/Android");
}

TEST_F(Faults, APartialFileResumesOnlyWhenTheRangeContinuesIt) {
  auto& lib = Library::Get();
  std::string bytes = testsupport::ReadFile(out.path() + "/Android/bundles/slots/fruit.zip@" + Fruit().md5);
  std::string partial = lib.store().PartialPath(Fruit());
  auto seed = [&] {
    fs::create_directories(fs::path(partial).parent_path());
    std::ofstream(partial, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  };
  // A fitting Content-Range: one range request, the rest appended.
  seed();
  // Bytes in the partial file count as already fetched: for a bundle of 1001 bytes, 500 are seeded
  // and 501 remain.
  ASSERT_EQ(lib.MeasureGroups({"Fruit"}).bytesToDownload, Fruit().size - Fruit().size / 2);
  int before = server->rangeRequests();
  auto t = DownloadGroups({"Fruit"});
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  EXPECT_EQ(server->rangeRequests(), before + 1);
  // A server that ignores the range: the whole body replaces the partial bytes.
  lib.ClearGroups({"Fruit"});
  seed();
  // The answer is a 200 with the full body; appending it to the seeded half would break the MD5,
  // so success shows that the file was started over.
  server->Break("fruit.zip", Fault::IgnoreRange);
  t = DownloadGroups({"Fruit"});
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  // A partial file of another entry (other MD5) is never continued: it has another name.
  lib.ClearGroups({"Fruit"});
  EXPECT_EQ(lib.store().PartialLength(Fruit()), 0u);
  before = server->rangeRequests();
  t = DownloadGroups({"Fruit"});
  ASSERT_EQ(t->status(), TransferStatus::Success);
  // With no partial bytes on disk, the bundle is requested without a Range header.
  EXPECT_EQ(server->rangeRequests(), before);
  ExpectInstalledFilesVerify(data / "Bundles/Android");
}

TEST_F(Faults, ManyFilesAtOnceWithFaultsSprinkledAllEndVerified) {
  // Every bundle gets some fault on its first request; retries bring the lot in.
  const Fault faults[] = {Fault::Drop, Fault::Short, Fault::Status500, Fault::Long, Fault::Stale};
  auto& lib = Library::Get();
  std::vector<std::string> names;
  lib.content().ForEachBundle([&](const bundlekit::BundleEntry& b) { names.push_back(b.name); });
  for (std::size_t i = 0; i < names.size(); ++i) {
    server->SetStale(names[i], "stale");
    // The faults repeat every five bundles, so the one at index 6 gets Short. The published file
    // name starts with the bundle name, which is why the name matches the request path.
    server->Break(names[i], faults[i % 5]);
  }
  // Must cover every bundle, or the failure count below would not equal the number of names.
  std::vector<std::string> groups{"Base", "Fruit", "Gems"};
  auto t = DownloadGroups(groups);
  EXPECT_EQ(t->status(), TransferStatus::Failed);
  EXPECT_EQ(t->failures().size(), names.size());
  // Each fault was armed for one request, so the retries meet a normal server; the bound keeps a
  // lasting failure from looping forever.
  for (int attempt = 0; attempt < 3 && t->status() != TransferStatus::Success; ++attempt) {
    t->Retry();
    ASSERT_TRUE(PumpUntil([&] { return t->isDone(); }));
  }
  ASSERT_EQ(t->status(), TransferStatus::Success) << t->error();
  EXPECT_EQ(lib.MeasureGroups(groups).bytesToDownload, 0u);
  ExpectInstalledFilesVerify(data / "Bundles/Android");
}

}  // namespace
