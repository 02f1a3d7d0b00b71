// WebRequest against hostile peers on loopback: a body that never ends, one that trickles, and a
// TLS server whose certificate nobody signed. Each ends with its own error in bounded time, and
// the transfer's detail reaches the log with the URL.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "tests/engine_net/NetTest.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"

namespace {

using engine::net::WebRequest;
using Result = engine::net::WebRequest::Result;

// Plays misbehaving servers on loopback against requests driven by the frame pump, then checks
// result, error text, byte counts and the captured log. The endless handler stops only when a
// write fails or its offset reaches the limit, so a total below that limit shows that the client
// hung up first. The trickle handler shares mu_, cv_ and stop_ with TearDown, which raises the
// flag before it stops the server. The TLS test stands outside the fixture: it resets the world
// itself and blocks in Wait instead of running frames.
constexpr std::size_t kEndlessChunk = 64 << 10;
constexpr std::uint64_t kEndlessLimit = 256ull << 20;  // the server gives up here, whatever happens

class HostilePeers : public nettest::WebTest {
 protected:
  void SetUp() override {
    nettest::WebTest::SetUp();
    auto& s = http_.server();
    // No length, chunks for as long as the client reads.
    s.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
        static const std::string chunk(kEndlessChunk, '[');
        // Returning false ends the answer from the server's side. The write fails once the client
        // has closed the connection; otherwise it takes 4096 chunks of 64 KiB to reach 256 MiB.
        if (offset >= kEndlessLimit || !sink.write(chunk.data(), chunk.size())) return false;
        // Counted only after a successful write. The server's thread adds while the test thread
        // reads, hence the atomic.
        served_ += chunk.size();
        return true;
      });
    });
    // One byte, then a pause, for as long as the client stays.
    s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        std::unique_lock<std::mutex> lock(mu_);
        // The first byte goes out at once, later ones after 300 ms each, so the 100 bytes would
        // last about 30 seconds. The wait gives up mu_, which lets TearDown set the flag in the
        // meantime.
        if (offset > 0) cv_.wait_for(lock, std::chrono::milliseconds(300), [this] { return stop_; });
        return !stop_ && offset < 100 && sink.write("x", 1);
      });
    });
    ASSERT_TRUE(http_.Start());
  }
  void TearDown() override {
    {
      // Set under the lock so that a handler between testing the flag and falling asleep cannot
      // miss the notification.
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    http_.Stop();
    nettest::WebTest::TearDown();
  }

  // The handlers use the members below, which are destroyed before this one, so the server has to
  // be stopped in TearDown while they still exist.
  testsupport::HttpServer http_;
  std::atomic<std::uint64_t> served_{0};
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
};

TEST_F(HostilePeers, AnEndlessBodyEndsAtItsBoundInMemoryAndToAFile) {
  testsupport::TempDir tmp;
  constexpr std::uint64_t kBound = 1 << 20;
  for (bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "file" : "memory");
    engine::LogCapture log;
    auto r = WebRequest::Get(http_.Url("/endless?token=secret"));
    r->set_maxResponseBytes(kBound);
    if (toFile) r->set_downloadFile(tmp / "out.bin");
    ASSERT_TRUE(Run(r));
    EXPECT_EQ(r->result(), Result::DataProcessingError);
    EXPECT_EQ(r->error(), "Maximum file size exceeded");
    EXPECT_TRUE(r->data().empty());
    // The counter may pass the bound by up to one server chunk, 1048576 + 65536 bytes, but the
    // file below gets no such slack.
    EXPECT_LE(r->downloadedBytes(), kBound + kEndlessChunk);
    if (toFile) {
      EXPECT_LE(std::filesystem::file_size(tmp / "out.bin"), kBound);
    }
    // The logged address ends before the query, which keeps the token out of the log.
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "web: " + http_.Url("/endless") + ": the body passed its bound of " +
                                                      std::to_string(kBound) + " bytes"))
        << log.All();
    EXPECT_FALSE(log.Contains("secret"));
  }
  // The total runs over both passes, memory and file.
  EXPECT_LT(served_.load(), kEndlessLimit);
}

TEST_F(HostilePeers, ATricklingBodyFailsTheLowSpeedRule) {
  engine::LogCapture log;
  auto slow = WebRequest::Get(http_.Url("/trickle"));
  slow->set_lowSpeedLimit(1000, 1);  // the trickle brings about 3 bytes a second
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Run(slow));
  EXPECT_EQ(slow->result(), Result::ConnectionError);
  // A plain time-out has this same text, so only the log line below shows that the low-speed rule
  // ended the request.
  EXPECT_EQ(slow->error(), "Timeout was reached");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(log.Contains("web: " + http_.Url("/trickle") + ": Operation too slow")) << log.All();
}

TEST(WebTls, AnUnverifiedCertificateFailsAndItsReasonIsLoggedWithTheUrl) {
  engine::Player::ResetWorld();
  testsupport::TempDir tmp;
  const std::string cert = tmp / "cert.pem", key = tmp / "key.pem";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  httplib::SSLServer server(cert.c_str(), key.c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
  int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  // A failed ASSERT returns from the test early, and destroying a thread that is still joinable
  // terminates the process. Declared after the server and the thread, this guard is destroyed
  // before them and joins first.
  struct Stop {
    httplib::SSLServer& s;
    std::thread& t;
    ~Stop() {
      s.stop();
      t.join();
    }
  } stop{server, serving};

  engine::LogCapture log;
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/versions.json";
  auto r = WebRequest::Get(url);
  r->set_timeout(10);
  // Waits longer than the request's own 10 seconds, so a stuck handshake would end as a request
  // error and not as a failed Wait.
  ASSERT_TRUE(r->Wait(15));
  EXPECT_EQ(r->result(), Result::ConnectionError);
  EXPECT_EQ(r->error(), "SSL peer certificate or SSH remote key was not OK");
  EXPECT_TRUE(log.Contains("web: " + url + ": SSL certificate problem: self-signed certificate")) << log.All();
  engine::Player::ResetWorld();
}

}  // namespace
