// Fixture of the shell's HTTP tests: a fresh client on an empty world with a manual clock, a
// recorder of delivered outcomes, an in-process server with the dynamic endpoints and nginx
// (started once) for static files and status cases.
#pragma once
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/net/http/KelvoraHttpClient.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "tests/support/HttpServer.h"
#include "tests/support/NginxServer.h"

namespace httptest {

using Brennic::Net::Bytes;
using Brennic::Net::KelvoraHttpArgument;
using Brennic::Net::KelvoraHttpClient;

// One outcome as a handler received it. The defaulted comparison covers all four fields, so a text
// outcome and a byte outcome with the same id stay different even when both payloads are empty,
// through isBytes.
struct Delivered {
  std::string id;
  std::string text;  // text outcomes
  Bytes bytes;       // byte outcomes
  bool isBytes = false;
  bool operator==(const Delivered&) const = default;
};

inline Delivered Text(std::string id, std::string text) { return {std::move(id), std::move(text), {}, false}; }
// Takes the bytes as a string so that tests can write literals; "\x01\x02" gives two bytes. A
// literal ends at its first NUL, so a payload holding a zero byte needs a std::string built with
// its length.
inline Delivered Binary(std::string id, std::string bytes) {
  return {std::move(id), {}, Bytes(bytes.begin(), bytes.end()), true};
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Bytes are
// printed raw, marked only by the "bytes:" prefix.
inline void PrintTo(const Delivered& d, std::ostream* os) {
  *os << "(" << d.id << ", " << (d.isBytes ? "bytes:" + std::string(d.bytes.begin(), d.bytes.end()) : d.text) << ")";
}

// What the dynamic endpoints saw, written on the server's threads.
struct Seen {
  // Guards every field below: record() writes them on a server thread while the test thread reads
  // them, so tests lock it before looking.
  std::mutex mu;
  std::string target, contentType, body, part;
  // -1 means that no request was recorded yet; 0 is a recorded request without multipart parts.
  int parts = -1;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // The files and locations are shared by the whole suite, so tests must only read them. /noloc
  // names no file: its 404 becomes a 302 that serves hello.txt in place and, unlike /moved,
  // carries no Location header.
  static void SetUpTestSuite() {
    nginx_ = new testsupport::NginxServer();
    nginx_->root().Write("hello.txt", "hello");
    nginx_->root().Write("file.bin", "raw\x01");
    ASSERT_TRUE(nginx_->Start(R"(
        location = /boom { return 500; }
        location = /moved { return 302 /hello.txt; }
        location = /noloc { error_page 404 =302 /hello.txt; }
        location = /file.bin { add_header Content-Disposition 'attachment; filename="file.bin"'; }
    )")) << nginx_->lastError();
  }
  static void TearDownTestSuite() {
    delete nginx_;
    nginx_ = nullptr;
  }

  // World and clock come first, so that the client is obtained on the reset engine. Dropping the
  // singleton also drops handlers of an earlier test, which captured a fixture that no longer
  // exists.
  void SetUp() override {
    engine::Player::ResetWorld();
    clock_ = engine::Time::UseManualClock();
    KelvoraHttpClient::m_pInstance.reset();
    client = KelvoraHttpClient::getInstance();
    // The any_cast throws when the payload is not a std::string, so this handler also checks that
    // text outcomes carry text.
    client->ReceiveHttpHandler.Add([this](const std::string& id, const std::any& o) {
      delivered.push_back(Text(id, std::any_cast<std::string>(o)));
    });
    client->ReceiveHttpBytesHandler.Add([this](const std::string& id, const std::any& o) {
      auto& b = std::any_cast<const Bytes&>(o);
      delivered.push_back({id, {}, b, true});
    });
    // Routes go in before Start, so no request can meet a half-filled route table.
    AddRoutes(http_.server());
    ASSERT_TRUE(http_.Start());
  }
  // The server stops first because its handlers write into this fixture's seen. The client pointer
  // must not be used after the reset below.
  void TearDown() override {
    http_.Stop();
    KelvoraHttpClient::m_pInstance.reset();
    engine::Player::ResetWorld();
  }

  void AddRoutes(httplib::Server& s) {
    // Each route holds its own copy of this lambda, but all write to the one seen, so it describes
    // the latest request. part is set only for exactly one part; otherwise it keeps the value of
    // an earlier request.
    auto record = [this](const httplib::Request& req) {
      std::lock_guard<std::mutex> lock(seen.mu);
      seen.target = req.target;
      seen.contentType = req.get_header_value("Content-Type");
      seen.body = req.body;
      seen.parts = static_cast<int>(req.files.size());
      if (req.files.size() == 1) seen.part = req.files.begin()->second.content;
    };
    s.Get(R"(/a/.*)", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content("got", "text/plain");
    });
    s.Post("/echo", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content(req.body, "text/plain");
    });
    s.Post("/parts", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content(req.files.size() == 1 ? req.files.begin()->second.content : "no single part", "text/plain");
    });
    // The header name contains Content-Disposition without being that header; the form-post test
    // expects this answer as a byte outcome.
    s.Post("/attach", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_header("X-Content-Disposition-Note", "inline");
      res.set_content("\x01\x02", "application/octet-stream");
    });
    // A success status other than 200, which the form-post test expects to be reported as an error
    // outcome.
    s.Post("/created", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = 201;
      res.set_content("made", "text/plain");
    });
    s.Post("/fail", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = 500;
    });
  }

  // Frames (with releaseMessage unless told, as the run state does) until `done` holds or ten
  // seconds pass.
  bool PumpUntil(const std::function<bool()>& done, bool release = true) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame(release);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The order matters: the clock moves, the engine runs its frame, then the queue is released, so
  // an outcome queued by this frame is delivered in it. Without release it stays queued for the
  // test to count.
  void Frame(bool release = true) {
    clock_->Advance(1.0 / 30);
    engine::Player::RunFrame();
    if (release) client->releaseMessage();
  }
  // Stops at count or more, so an extra outcome does not fail here; tests compare the list or its
  // size to catch one.
  bool PumpUntilDelivered(std::size_t count) {
    return PumpUntil([&] { return delivered.size() >= count; });
  }
  // Sums both lists, so a test need not know which of the two currently takes new outcomes.
  std::size_t Queued() const { return client->m_pMessageList1.size() + client->m_pMessageList2.size(); }

  static std::string Nginx(std::string_view path) { return nginx_->Url(path); }
  std::string Http(std::string_view path) const { return http_.Url(path); }
  int httpPort() const { return http_.port(); }

  KelvoraHttpClient* client = nullptr;
  std::vector<Delivered> delivered;
  Seen seen;
  // Declared after seen and therefore destroyed before it, so the server goes before the memory
  // its handlers write to.
  testsupport::HttpServer http_;
  std::shared_ptr<engine::ManualClock> clock_;
  static inline testsupport::NginxServer* nginx_ = nullptr;
};

}  // namespace httptest
