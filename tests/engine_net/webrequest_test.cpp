// WebRequest against real peers on loopback: nginx for static files and status cases, an
// in-process HTTP server for bodies, headers and a stalled answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/core/Task.h"
#include "tests/engine_net/NetTest.h"
#include "tests/support/HttpServer.h"
#include "tests/support/NginxServer.h"

namespace {

using engine::net::Bytes;
using engine::net::MultipartSection;
using engine::net::WebRequest;
using Result = engine::net::WebRequest::Result;

using Transfers = nettest::WebTest;

// Sends requests to loopback servers and checks the result, status, headers, body and error text
// they end with. StaticFiles shares one nginx and its files across the suite, while Dynamic starts
// a fresh in-process server for each test, whose handlers share a release flag and counters with
// the test body under mu_. A request runs on an I/O thread, but its outcome shows only once the
// main thread takes it, in a pumped frame or in Wait. Transfers is the bare fixture for cases that
// need neither server.
constexpr const char* kNginxConfig = R"(
    location = /boom { return 500; }
    location = /moved { return 302 /hello.txt; }
    location = /noloc { error_page 404 =302 /hello.txt; }
    location = /loop { return 302 /loop; }
    location = /attachment.bin { add_header Content-Disposition 'attachment; filename="a.bin"'; }
)";

// The server and its files live as long as the suite, because the tests only read them. The world
// and the clock are still new for each test through the base fixture.
class StaticFiles : public nettest::WebTest {
 protected:
  static void SetUpTestSuite() {
    nginx_ = new testsupport::NginxServer();
    nginx_->root().Write("hello.txt", "hello, world\n");
    // The length is given because the literal starts with a NUL and would otherwise make an empty
    // string.
    nginx_->root().Write("attachment.bin", std::string("\x00\x01\x02\xff", 4));
    big_ = std::string(3 << 20, 'x');
    // Marks the start of each 4096-byte block with a letter, so that lost or swapped blocks change
    // the content: offset 0 gets 'a', 4096 gets 'b', and the letters repeat from offset 106496 (26
    // blocks).
    for (std::size_t i = 0; i < big_.size(); i += 4096) big_[i] = static_cast<char>('a' + (i / 4096) % 26);
    nginx_->root().Write("big.bin", big_);
    ASSERT_TRUE(nginx_->Start(kNginxConfig)) << nginx_->lastError();
  }
  static void TearDownTestSuite() {
    delete nginx_;
    nginx_ = nullptr;
  }
  static std::string Url(std::string_view path) { return nginx_->Url(path); }

  // A pointer, so that the server is created in SetUpTestSuite and not during static
  // initialisation.
  static inline testsupport::NginxServer* nginx_ = nullptr;
  static inline std::string big_;
};

// One row of the status table. The code is that of the last answer received, which a failed
// request can have too: the redirect loop ends as a connection error and still reports 302.
struct StatusCase {
  const char* name;
  const char* path;
  int redirectLimit;
  Result result;
  long code;
  const char* error;
  const char* body;  // nullptr: not checked
};

// A protocol error carries the server's status line as its text, a transfer error carries curl's
// text. A redirect that is not followed counts as a success with code 302.
TEST_F(StaticFiles, StatusRedirectAndErrorTextTable) {
  const StatusCase cases[] = {
      {"file", "/hello.txt", 32, Result::Success, 200, "", "hello, world\n"},
      {"missing", "/nope.txt", 32, Result::ProtocolError, 404, "HTTP/1.1 404 Not Found", nullptr},
      {"server error", "/boom", 32, Result::ProtocolError, 500, "HTTP/1.1 500 Internal Server Error", nullptr},
      {"redirect followed", "/moved", 32, Result::Success, 200, "", "hello, world\n"},
      {"redirect kept", "/moved", 0, Result::Success, 302, "", nullptr},
      {"redirect loop", "/loop", 5, Result::ConnectionError, 302, "Number of redirects hit maximum amount", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = WebRequest::Get(Url(c.path));
    r->set_redirectLimit(c.redirectLimit);
    ASSERT_TRUE(Run(r));
    EXPECT_EQ(r->result(), c.result);
    EXPECT_EQ(r->responseCode(), c.code);
    EXPECT_EQ(r->error(), c.error);
    if (c.body) {
      EXPECT_EQ(r->text(), c.body);
    }
  }
}

TEST_F(StaticFiles, RedirectAnswerKeepsLocationAndFollowedOneEndsElsewhere) {
  auto kept = WebRequest::Head(Url("/moved"));
  // A limit of 0 hands back the redirect answer itself, so its headers can be read.
  kept->set_redirectLimit(0);
  auto followed = WebRequest::Get(Url("/moved"));
  auto bare = WebRequest::Head(Url("/noloc"));
  bare->set_redirectLimit(0);
  ASSERT_TRUE(Run(kept) && Run(followed) && Run(bare));
  ASSERT_TRUE(kept->GetResponseHeader("location"));
  // Lookup ignores case, as both spellings find the same header. The configuration names only a
  // path; nginx completes it to a full address by default.
  EXPECT_EQ(*kept->GetResponseHeader("LOCATION"), Url("/hello.txt"));
  EXPECT_EQ(followed->finalUrl(), Url("/hello.txt"));
  // After a redirect the status line belongs to the final answer, not to the 302 before it.
  EXPECT_EQ(followed->statusLine(), "HTTP/1.1 200 OK");
  EXPECT_EQ(bare->responseCode(), 302);
  // /noloc has no file behind it, so nginx turns its 404 into a 302 through error_page, serving a
  // local page without a Location header. The lookup then gives an empty optional.
  EXPECT_FALSE(bare->GetResponseHeader("Location"));
}

TEST_F(StaticFiles, HeadRangeAndHeaders) {
  auto head = WebRequest::Head(Url("/hello.txt"));
  auto range = WebRequest::Get(Url("/hello.txt"));
  // Both ends of the range are inclusive: bytes 7 to 11 of "hello, world\n" are the five letters
  // of "world", out of 13 bytes in total.
  ASSERT_TRUE(range->SetRequestHeader("Range", "bytes=7-11"));
  auto attachment = WebRequest::Get(Url("/attachment.bin"));
  ASSERT_TRUE(Run(head) && Run(range) && Run(attachment));

  EXPECT_EQ(head->responseCode(), 200);
  EXPECT_TRUE(head->data().empty());
  // A HEAD answer announces the length of the body it leaves out, so the header says 13 while
  // data() is empty.
  EXPECT_EQ(head->GetResponseHeader("content-length").value_or(""), "13");

  EXPECT_EQ(range->responseCode(), 206);
  EXPECT_EQ(range->text(), "world");
  EXPECT_EQ(range->GetResponseHeader("Content-Range").value_or(""), "bytes 7-11/13");

  EXPECT_EQ(attachment->GetResponseHeader("content-disposition").value_or(""), "attachment; filename=\"a.bin\"");
  EXPECT_EQ(attachment->data(), (Bytes{0, 1, 2, 0xff}));
}

TEST_F(StaticFiles, LargeBodyWithProgressAndSizeBound) {
  auto r = WebRequest::Get(Url("/big.bin"));
  EXPECT_EQ(r->downloadProgress(), 0.0f);
  ASSERT_TRUE(Run(r));
  EXPECT_EQ(r->text(), big_);
  EXPECT_EQ(r->downloadedBytes(), big_.size());
  EXPECT_EQ(r->downloadProgress(), 1.0f);

  auto bounded = WebRequest::Get(Url("/big.bin"));
  // The file has 3145728 bytes, far over this bound. The request fails as a whole: no partial body
  // is left in data().
  bounded->set_maxResponseBytes(1000);
  ASSERT_TRUE(Run(bounded));
  EXPECT_EQ(bounded->result(), Result::DataProcessingError);
  EXPECT_EQ(bounded->error(), "Maximum file size exceeded");
  EXPECT_TRUE(bounded->data().empty());
}

TEST_F(StaticFiles, DownloadFileWritesOnlySuccessfulBodies) {
  testsupport::TempDir tmp;
  // The old content shows whether a failed request touches the file. A 404 must leave it alone, so
  // the file may not be emptied before the status is known.
  std::string path = tmp.Write("out.bin", "old");
  auto missing = WebRequest::Get(Url("/nope.txt"));
  missing->set_downloadFile(path);
  ASSERT_TRUE(Run(missing));
  EXPECT_EQ(missing->responseCode(), 404);
  EXPECT_EQ(testsupport::ReadFile(path), "old");

  auto tail = WebRequest::Get(Url("/hello.txt"));
  // Skipping the first five bytes leaves ", world\n", which appended to "old" gives "old,
  // world\n". The partial answer counts as success.
  ASSERT_TRUE(tail->SetRequestHeader("Range", "bytes=5-"));
  tail->set_downloadFile(path, /*append=*/true);
  ASSERT_TRUE(Run(tail));
  EXPECT_EQ(tail->result(), Result::Success);
  EXPECT_EQ(testsupport::ReadFile(path), "old, world\n");
  // A body that goes to a file is not kept in memory as well.
  EXPECT_TRUE(tail->data().empty());

  auto whole = WebRequest::Get(Url("/hello.txt"));
  // Without append the earlier content is replaced, not extended.
  whole->set_downloadFile(path);
  ASSERT_TRUE(Run(whole));
  EXPECT_EQ(testsupport::ReadFile(path), "hello, world\n");

  auto unwritable = WebRequest::Get(Url("/hello.txt"));
  // Missing parent directories are not created. The failure is reported as a data error, since the
  // connection itself worked.
  unwritable->set_downloadFile(tmp / "no/such/dir/x.bin");
  ASSERT_TRUE(Run(unwritable));
  EXPECT_EQ(unwritable->result(), Result::DataProcessingError);
  EXPECT_EQ(unwritable->error(), "Failed writing received data to disk/application");
}

TEST_F(StaticFiles, LargeDownloadsLandWholeInTheirFilesAndAFullDiskFailsTheRequest) {
  testsupport::TempDir tmp;
  // Several at once, some in 1 KB pieces (thousands of writes), one resumed from a partial file:
  // each file is complete and in order by the time its request is done.
  std::vector<std::shared_ptr<WebRequest>> reqs;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(tmp / ("big" + std::to_string(i) + ".bin"));
    reqs.push_back(WebRequest::Get(Url("/big.bin")));
    // Odd requests use 1 KiB buffers, which splits the 3 MiB file into at least 3072 pieces; even
    // ones use 512 KiB.
    reqs.back()->set_bufferSize(i % 2 ? 1024 : 512 << 10);
    reqs.back()->set_downloadFile(paths.back());
  }
  // The partial file holds the first 1048576 bytes, offsets 0 to 1048575, so the range below
  // starts at exactly the first missing byte. One byte more or less would break the comparison
  // with big_.
  paths.push_back(tmp.Write("resumed.bin", big_.substr(0, 1 << 20)));
  reqs.push_back(WebRequest::Get(Url("/big.bin")));
  ASSERT_TRUE(reqs.back()->SetRequestHeader("Range", "bytes=1048576-"));
  reqs.back()->set_downloadFile(paths.back(), /*append=*/true);
  // All are sent before the first is waited for, so that the transfers overlap. Run below calls
  // Send on them again, which must not restart a request already under way.
  for (auto& r : reqs) r->Send();
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    ASSERT_TRUE(Run(reqs[i]));
    EXPECT_EQ(reqs[i]->result(), Result::Success) << reqs[i]->error();
    // Compared inside EXPECT_TRUE so that a mismatch prints the path and not two 3 MiB strings.
    EXPECT_TRUE(testsupport::ReadFile(paths[i]) == big_) << paths[i];
  }

  auto full = WebRequest::Get(Url("/big.bin"));
  // On Linux this device opens normally but fails each write with "no space left", so the error
  // comes from writing, not from opening as with the missing directory.
  full->set_downloadFile("/dev/full");
  ASSERT_TRUE(Run(full));
  EXPECT_EQ(full->result(), Result::DataProcessingError);
  EXPECT_EQ(full->error(), "Failed writing received data to disk/application");
}

TEST_F(StaticFiles, ResultsAppearOnTheMainThreadInAFrameOrThroughWait) {
  auto r = WebRequest::Get(Url("/hello.txt"));
  r->Send();
  // Whatever the I/O thread does meanwhile, nothing shows before the main thread takes it.
  EXPECT_FALSE(r->isDone());
  // Neither a frame nor a Wait has run since Send, so this holds however fast the server answers.
  EXPECT_EQ(r->result(), Result::InProgress);
  EXPECT_TRUE(r->text().empty());

  auto blocking = WebRequest::Get(Url("/hello.txt"));
  // Wait is called without a Send, so it starts the request itself. It then takes the result on
  // this thread without running a frame.
  ASSERT_TRUE(blocking->Wait(10));
  EXPECT_TRUE(blocking->isDone());
  EXPECT_EQ(blocking->text(), "hello, world\n");
  ASSERT_TRUE(PumpUntil([&] { return r->isDone(); }));
}

TEST_F(StaticFiles, TaskAwaitsTheRequest) {
  auto* owner = engine::GameObject::Create("owner")->AddComponent<engine::Behaviour>();
  std::string seen;
  int resumedFrame = -1;
  // The coroutine uses the test's locals through the lambda's captures, so both the lambda and the
  // locals must live until the task has ended. That is why the test pumps until the handle is
  // done.
  auto task = [&]() -> engine::Task {
    auto r = WebRequest::Get(Url("/hello.txt"));
    r->set_timeout(10);
    co_await r->Send();
    seen = r->text();
    resumedFrame = engine::Time::frameCount();
  };
  auto handle = owner->StartTask(task());
  // The task has reached its co_await, and with no frame run yet the request cannot have ended.
  EXPECT_FALSE(handle.done());
  ASSERT_TRUE(PumpUntil([&] { return handle.done(); }));
  EXPECT_EQ(seen, "hello, world\n");
  // Starts at -1, so a positive value shows that the lines after the co_await ran.
  EXPECT_GT(resumedFrame, 0);
}

TEST_F(Transfers, ConnectionFailuresUseCurlTexts) {
  // A port with no listener makes the system refuse the connection at once, so no time-out is
  // needed.
  int port = testsupport::FreeLoopbackPort();
  auto refused = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/");
  auto badScheme = WebRequest::Get("gopher://127.0.0.1/");
  ASSERT_TRUE(Run(refused) && Run(badScheme));
  EXPECT_EQ(refused->result(), Result::ConnectionError);
  EXPECT_TRUE(refused->isNetworkError());
  EXPECT_EQ(refused->error(), "Couldn't connect to server");
  // No answer arrived, so there is no status and the code stays 0.
  EXPECT_EQ(refused->responseCode(), 0);
  EXPECT_EQ(badScheme->error(), "Unsupported protocol");
}

TEST_F(Transfers, FileAddressesReadLocalFiles) {
  testsupport::TempDir tmp;
  tmp.Write("Resources/AppVersion.txt", "{\"timestamp\":\"42\"}");
  auto ok = WebRequest::Get("file://" + (tmp / "Resources/AppVersion.txt"));
  auto missing = WebRequest::Get("file://" + (tmp / "Resources/none.txt"));
  ASSERT_TRUE(Run(ok) && Run(missing));
  EXPECT_EQ(ok->result(), Result::Success);
  EXPECT_EQ(ok->text(), "{\"timestamp\":\"42\"}");
  // A missing local file has no HTTP status, so it counts as a connection error where a missing
  // page would be a protocol error.
  EXPECT_EQ(missing->result(), Result::ConnectionError);
  EXPECT_EQ(missing->error(), "Couldn't read a file:// file");
}

TEST(WebRequestSetup, HeaderAndEscapingRules) {
  WebRequest r("http://127.0.0.1/", "GET");
  EXPECT_TRUE(r.SetRequestHeader("X-A", "1"));
  // A line break in a value would start a second header in the request, so the whole header is
  // refused, not shortened.
  EXPECT_FALSE(r.SetRequestHeader("X-B", "1\r\nX-Evil: 2"));
  EXPECT_FALSE(r.SetRequestHeader("Bad Name", "1"));
  EXPECT_FALSE(r.SetRequestHeader("", "1"));
  // Form rules: a space becomes '+', so a real plus must become %2B to stay distinct. Text outside
  // ASCII is escaped byte by byte, which makes three escapes of one three-byte UTF-8 character.
  const std::pair<const char*, const char*> escapes[] = {
      {"abc-._~XYZ019", "abc-._~XYZ019"}, {"a b", "a+b"}, {"a&b=c", "a%26b%3Dc"},
      {"\xe4\xb8\xad", "%E4%B8%AD"},      {"+%/", "%2B%25%2F"},
  };
  for (auto& [in, out] : escapes) EXPECT_EQ(WebRequest::EscapeForm(in), out) << in;
}

// ---- dynamic endpoints ----

class Dynamic : public nettest::WebTest {
 protected:
  void SetUp() override {
    nettest::WebTest::SetUp();
    auto& s = http_.server();
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // The request's headers are sent back as answer headers, which lets the test check what
      // reached the server without sharing state with the handler.
      res.set_header("X-Seen-Type", req.get_header_value("Content-Type"));
      res.set_header("X-Seen-Custom", req.get_header_value("X-Custom"));
      res.set_content(req.body, "application/octet-stream");
    });
    s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      // httplib keeps the decoded fields sorted by name, so the text does not depend on the order
      // of sending.
      for (auto& [k, v] : req.params) out += k + "=" + v + ";";
      res.set_content(out, "text/plain");
    });
    s.Post("/parts", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      for (auto& [k, f] : req.files) out += "[" + k + "|" + f.filename + "|" + f.content_type + "|" + f.content + "]";
      res.set_content(out, "text/plain");
    });
    s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "file:///etc/hostname");
    });
    s.Get("/gate", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mu_);
      ++arrived_;
      // Counts the handlers now inside and keeps the highest number seen, which is how the lane
      // test proves its limit.
      most_ = std::max(most_, ++inside_);
      // Wakes Arrived. Other handlers asleep on the same condition wake too, find released_ still
      // false and go back to waiting.
      cv_.notify_all();
      cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
      // Lowered before the answer is sent, so a request started because this one ended cannot
      // overlap it in the count.
      --inside_;
      res.set_content("ok", "text/plain");
    });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mu_);
      // Uses the same flag as /gate but leaves the counters alone, so they describe /gate only.
      cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(http_.Start());
  }
  void TearDown() override {
    {
      // Lets waiting handlers return before the server is stopped; otherwise they could hold on
      // for their full 10 seconds. Doing it again after Release is harmless.
      std::lock_guard<std::mutex> lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
    http_.Stop();
    nettest::WebTest::TearDown();
  }

  // Waits (bounded) until `n` requests have reached /gate.
  bool Arrived(int n) {
    // Takes mu_ itself, so the caller must not hold it. The number of arrivals only grows, which
    // makes "at least n" a lasting condition.
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ >= n; });
  }
  // The flag is not lowered again, so requests that reach /gate afterwards pass straight through.
  // The lane test relies on this for its last request.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }

  testsupport::HttpServer http_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  int arrived_ = 0, inside_ = 0, most_ = 0;  // at /gate
};

TEST_F(Dynamic, PostBodiesArriveAsSent) {
  // Zero bytes at the start and in the middle show that the body is sent by its length and not as
  // a C string.
  Bytes raw = {0, 1, 2, 0, 255, 'z'};
  auto rawPost = WebRequest::Post(http_.Url("/echo"), raw);
  ASSERT_TRUE(rawPost->SetRequestHeader("X-Custom", "yes"));
  auto typed = WebRequest::Post(http_.Url("/echo"), Bytes{'{', '}'}, "application/json");
  auto empty = WebRequest::Post(http_.Url("/echo"), Bytes{});
  auto form = WebRequest::PostForm(http_.Url("/form"), {{"a b", "1&2"}, {"name", "\xe4\xb8\xad"}});
  auto parts = WebRequest::PostMultipart(
      http_.Url("/parts"), {MultipartSection{"field", "x=1&y=2", "", ""},
                            MultipartSection{"file", std::string("\x00\x01", 2), "f.bin", "application/x-thing"}});
  ASSERT_TRUE(Run(rawPost) && Run(typed) && Run(empty) && Run(form) && Run(parts));

  EXPECT_EQ(rawPost->data(), raw);
  // No type was given for this body, so this is the default.
  EXPECT_EQ(rawPost->GetResponseHeader("X-Seen-Type").value_or(""), "application/octet-stream");
  EXPECT_EQ(rawPost->GetResponseHeader("X-Seen-Custom").value_or(""), "yes");
  EXPECT_EQ(typed->GetResponseHeader("X-Seen-Type").value_or(""), "application/json");
  EXPECT_EQ(empty->result(), Result::Success);
  EXPECT_TRUE(empty->data().empty());
  // The space, the ampersand and the UTF-8 text survive encoding by the client and decoding by the
  // server.
  EXPECT_EQ(form->text(), "a b=1&2;name=\xe4\xb8\xad;");
  // The plain field has an empty file name and type, and its "x=1&y=2" arrives untouched because
  // multipart bodies are not form-escaped.
  EXPECT_EQ(parts->text(), std::string("[field|||x=1&y=2][file|f.bin|application/x-thing|") + std::string("\x00\x01", 2) + "]");
  EXPECT_GT(parts->uploadedBytes(), 0u);
}

TEST_F(Dynamic, RedirectsNeverLeadToLocalFiles) {
  auto r = WebRequest::Get(http_.Url("/to-file"));
  ASSERT_TRUE(Run(r));
  EXPECT_EQ(r->result(), Result::ConnectionError);
  // A file address works when asked for directly, but as a redirect target it is refused like an
  // unknown scheme.
  EXPECT_EQ(r->error(), "Unsupported protocol");
  EXPECT_TRUE(r->data().empty());
}

TEST_F(Dynamic, TimeOutAbortAndDroppedRequests) {
  auto timed = WebRequest::Get(http_.Url("/stall"));
  // Nothing is sent until Run further down, so the 0.2 seconds do not pass during the abort
  // checks.
  timed->set_timeout(0.2);
  auto aborted = WebRequest::Get(http_.Url("/stall"));
  aborted->Send();
  {
    auto dropped = WebRequest::Get(http_.Url("/stall"));
    dropped->Send();
  }  // destroyed in flight: aborted, nothing left behind
  aborted->Abort();
  // The abort also becomes visible only when the main thread takes the result, hence the Wait.
  ASSERT_TRUE(aborted->Wait(10));
  EXPECT_EQ(aborted->result(), Result::ConnectionError);
  EXPECT_EQ(aborted->error(), "Operation was aborted by an application callback");
  ASSERT_TRUE(Run(timed));
  EXPECT_EQ(timed->result(), Result::ConnectionError);
  EXPECT_EQ(timed->error(), "Timeout was reached");
  aborted->Abort();  // a second abort of an ended request changes nothing
  EXPECT_EQ(aborted->error(), "Operation was aborted by an application callback");
}

TEST_F(Dynamic, ALaneRunsAtMostItsLimitAndStartsTheNextOnTheIoThread) {
  // Two requests may run at once; the other three stay queued in the lane, in the order they were
  // sent.
  auto lane = engine::net::RequestLane::Make(2);
  std::vector<std::shared_ptr<WebRequest>> reqs;
  for (int i = 0; i < 5; ++i) {
    reqs.push_back(WebRequest::Get(http_.Url("/gate")));
    reqs.back()->set_lane(lane);
    reqs.back()->Send();
  }
  // Waits until the server has really received two requests, so the checks on the lane do not race
  // with the connections being made.
  ASSERT_TRUE(Arrived(2));
  EXPECT_EQ(lane->running(), 2);
  EXPECT_TRUE(reqs[0]->running() && reqs[1]->running());
  EXPECT_FALSE(reqs[2]->running() || reqs[3]->running() || reqs[4]->running());

  lane->set_limit(3);  // room at once for the oldest waiting request
  ASSERT_TRUE(Arrived(3));
  EXPECT_TRUE(reqs[2]->running());

  // A waiting request aborts at once and never reaches the server.
  reqs[4]->Abort();
  // Requests 0 to 2 are still held at the gate, so this one can end only by leaving the queue, not
  // by getting a turn.
  ASSERT_TRUE(reqs[4]->Wait(5));
  EXPECT_EQ(reqs[4]->error(), "Operation was aborted by an application callback");

  // No frame runs from here on: the last request can only start if the I/O thread starts it
  // when a running one ends.
  Release();
  // The queued request is awaited first, before the results of the three running ones have been
  // taken here. Its start must therefore not depend on the main thread handling their ends.
  ASSERT_TRUE(reqs[3]->Wait(10));
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(reqs[i]->Wait(10));
    EXPECT_EQ(reqs[i]->result(), Result::Success) << i << ": " << reqs[i]->error();
    EXPECT_EQ(reqs[i]->text(), "ok");
    EXPECT_FALSE(reqs[i]->running());
  }
  // The handlers change these counters on the server's threads, so they are read under the same
  // lock.
  std::lock_guard<std::mutex> lock(mu_);
  // Five were sent and one was aborted while queued, so four arrived. The peak is 3, the raised
  // limit, because request 3 started only after another had ended.
  EXPECT_EQ(arrived_, 4);
  EXPECT_EQ(most_, 3);
  EXPECT_EQ(lane->running(), 0);
}

}  // namespace
