// KelvoraHttpClient against nginx and an in-process server on loopback.
#include <gtest/gtest.h>

#include <stdexcept>

#include "client/base/TaskRunner.h"
#include "engine/core/Log.h"
#include "tests/http/HttpFixture.h"

namespace httptest {
namespace {

using engine::net::WebRequest;

// Pairs are joined in the order they were added, whatever the value's type, and are not part of
// BaseURL.
TEST(KelvoraHttpArgument, UrlPairsAndValueTexts) {
  KelvoraHttpArgument a("c1", "h", 8080, "a/b");
  EXPECT_EQ(a.BaseURL(), "http://h:8080/a/b");
  EXPECT_EQ(a.JoinedArgs(), "");
  a.addArgument("x", 1);
  a.addArgument("y", "2");
  a.addArgument("z", 1.5f);
  EXPECT_EQ(a.JoinedArgs(), "x=1&y=2&z=1.5");
  // A repeated key throws and must leave the argument unchanged: the count below is still 3, not
  // 4.
  EXPECT_THROW(a.addArgument("x", "again"), std::invalid_argument);
  EXPECT_EQ(a.Args().size(), 3u);
  EXPECT_EQ(a.CommandID(), "c1");

  // The short form means http on port 80. The port is written even when it is the scheme's
  // default, and an empty path still leaves the slash after it.
  EXPECT_EQ(KelvoraHttpArgument("c", "h", "api").BaseURL(), "http://h:80/api");
  EXPECT_EQ(KelvoraHttpArgument("c", "https", "h", 443, "").BaseURL(), "https://h:443/");

  // Seven significant digits at most: 3.14159265 rounds to 3.141593 and 1234567 keeps all its
  // digits. 1e7 would need eight, so it switches to an exponent of at least two digits; on the
  // small side 0.0001 is still plain and 0.00001 is not.
  const std::pair<float, const char*> floats[] = {
      {0.1f, "0.1"},     {-2.0f, "-2"},        {3.14159265f, "3.141593"}, {1234567.0f, "1234567"},
      {1e7f, "1E+07"},   {0.0001f, "0.0001"},  {0.00001f, "1E-05"},        {1.0f / 0.0f, "Infinity"},
  };
  for (auto [f, text] : floats) EXPECT_EQ(KelvoraHttpArgument::FloatText(f), text);
}

TEST_F(HttpClientTest, GetWithArgumentAsksHostPortPathAndQuery) {
  KelvoraHttpArgument withPairs("q", "127.0.0.1", httpPort(), "a/b");
  withPairs.addArgument("x", "1");
  withPairs.addArgument("y", 2);
  client->get(withPairs);
  ASSERT_TRUE(PumpUntilDelivered(1));
  EXPECT_EQ(delivered[0], Text("q", "got"));
  {
    // The block releases the lock before the next request. Held any longer, it would block
    // record() on the server thread, the answer would never come and the pump would run into its
    // deadline.
    std::lock_guard<std::mutex> lock(seen.mu);
    EXPECT_EQ(seen.target, "/a/b?x=1&y=2");
  }
  client->get(KelvoraHttpArgument("empty", "127.0.0.1", httpPort(), "a/c"));
  ASSERT_TRUE(PumpUntilDelivered(2));
  std::lock_guard<std::mutex> lock(seen.mu);
  // Without pairs the question mark is still sent, with nothing after it.
  EXPECT_EQ(seen.target, "/a/c?");
}

// Each request is awaited before the next is sent, which fixes the order of the list compared
// below; sent together they could finish in any order.
TEST_F(HttpClientTest, OutcomeKindsAndErrors) {
  engine::LogCapture log;
  client->get("text", Nginx("/hello.txt"));
  ASSERT_TRUE(PumpUntilDelivered(1));
  client->get("attachment", Nginx("/file.bin"));
  ASSERT_TRUE(PumpUntilDelivered(2));
  // /echo answers with text/plain, yet the outcome is expected as bytes: a post of raw bytes gets
  // raw bytes back.
  client->post("raw", Http("/echo"), Bytes{'a', 'b'});
  ASSERT_TRUE(PumpUntilDelivered(3));
  client->get("gone", Nginx("/nope"));
  ASSERT_TRUE(PumpUntilDelivered(4));
  client->get("boom", Nginx("/boom"));
  ASSERT_TRUE(PumpUntilDelivered(5));

  // A failure arrives through the text handler, told apart by the "error:" prefix on its id, with
  // the status line as its text.
  EXPECT_EQ(delivered, (std::vector<Delivered>{
                           Text("text", "hello"),
                           Binary("attachment", "raw\x01"),
                           Binary("raw", "ab"),
                           Text("error:gone", "HttpClient error : HTTP/1.1 404 Not Found"),
                           Text("error:boom", "HttpClient error : HTTP/1.1 500 Internal Server Error"),
                       }));
  // The logged line says "request error" where the delivered text says just "error"; the two are
  // separate strings.
  EXPECT_TRUE(log.Has(engine::LogType::Warning, "HttpClient request error : HTTP/1.1 500 Internal Server Error"));
  std::lock_guard<std::mutex> lock(seen.mu);
  // Only the in-process server records, so the nginx requests made after the post have not
  // overwritten its body.
  EXPECT_EQ(seen.body, "ab");
}

// The port was free when asked for, so nothing should be listening on it. There is no status line
// to report, and the text names the connection error instead.
TEST_F(HttpClientTest, ConnectionFailureIsAnErrorOutcome) {
  client->get("down", "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/x");
  ASSERT_TRUE(PumpUntilDelivered(1));
  EXPECT_EQ(delivered[0], Text("error:down", "HttpClient error : Couldn't connect to server"));
}

// The pairs travel together as the content of a single part, not as one part per pair. /parts
// echoes that content, or "no single part" if the count differs.
TEST_F(HttpClientTest, MultipartPostCarriesOneTextPartWithTheJoinedPairs) {
  KelvoraHttpArgument a("mp", "127.0.0.1", httpPort(), "parts");
  a.addArgument("user", "kim");
  a.addArgument("score", 12);
  client->post(a);
  ASSERT_TRUE(PumpUntilDelivered(1));
  EXPECT_EQ(delivered[0], Text("mp", "user=kim&score=12"));
  std::lock_guard<std::mutex> lock(seen.mu);
  EXPECT_EQ(seen.parts, 1);
  // rfind with position 0 is a prefix test; the boundary after it is left open.
  EXPECT_EQ(seen.contentType.rfind("multipart/form-data; boundary=", 0), 0u) << seen.contentType;
}

// r1 reports the absolute form of the Location target. r2 is a 302 without a Location, so the
// requested URL itself comes back.
TEST_F(HttpClientTest, RedirectRequestReportsTheTarget) {
  engine::LogCapture log;
  client->getRedirectURL("r1", Nginx("/moved"));
  ASSERT_TRUE(PumpUntilDelivered(1));
  client->getRedirectURL("r2", Nginx("/noloc"));
  ASSERT_TRUE(PumpUntilDelivered(2));
  EXPECT_EQ(delivered[0], Text("redirect:r1", Nginx("/hello.txt")));
  EXPECT_EQ(delivered[1], Text("redirect:r2", Nginx("/noloc")));

  // A failed redirect request is dropped, with the error logged.
  client->getRedirectURL("r3", Nginx("/nope"));
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("requestHandler "); }));
  EXPECT_TRUE(log.Has(engine::LogType::Error, "requestHandler HTTP/1.1 404 Not Found"));
  // One more frame with a release, so that an outcome wrongly queued for r3 would show up in the
  // count.
  Frame();
  EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(HttpClientTest, FormPostRunsOnTheCallingThread) {
  engine::LogCapture log;
  KelvoraHttpArgument a("f", "127.0.0.1", httpPort(), "echo");
  a.addArgument("name", "a b");
  a.addArgument("v", "%41");
  client->postChinese(a);
  // Queued before any frame ran: the call itself waited for the answer.
  ASSERT_EQ(Queued(), 1u);
  {
    std::lock_guard<std::mutex> lock(seen.mu);
    // Values go out as they are: the space is not escaped and "%41" is neither escaped again nor
    // turned into "A".
    EXPECT_EQ(seen.body, "name=a b&v=%41");
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded;charset=utf8");
  }
  // The literal is split before 200 because a hex escape takes every hex digit that follows it and
  // would swallow the number.
  EXPECT_TRUE(log.Has(engine::LogType::Warning, "StatusCode\xEF\xBC\x9A" "200\xEF\xBC\x8C description:OK"));

  client->postChinese(KelvoraHttpArgument("bin", "127.0.0.1", httpPort(), "attach"));
  client->postChinese(KelvoraHttpArgument("none", "127.0.0.1", httpPort(), "created"));  // no error handler
  // Its mere presence changes the outcome of a 201: "none", sent before, queues nothing, while
  // "made", sent after, queues an error outcome. The handler itself must not run.
  client->HttpErrorHandler.Add([](const std::string&, const std::string&) { FAIL() << "never called"; });
  client->postChinese(KelvoraHttpArgument("made", "127.0.0.1", httpPort(), "created"));
  // A 500 and a refused connection queue nothing even with an error handler present; they appear
  // only in the log, checked at the end.
  client->postChinese(KelvoraHttpArgument("bad", "127.0.0.1", httpPort(), "fail"));
  client->postChinese(KelvoraHttpArgument("down", "127.0.0.1", testsupport::FreeLoopbackPort(), "x"));
  {
    std::lock_guard<std::mutex> lock(seen.mu);
    // The last request recorded is the one to /fail, which had no pairs; "down" never reached this
    // server.
    EXPECT_EQ(seen.body, "");
  }
  // One frame is enough, since every call above had finished queueing before it returned.
  Frame();
  EXPECT_EQ(delivered, (std::vector<Delivered>{
                           Text("f", "name=a b&v=%41"),
                           Binary("bin", "\x01\x02"),
                           Text("error:made", "HttpClient error : Created"),
                       }));
  EXPECT_TRUE(log.Contains("HTTP/1.1 500 Internal Server Error"));
  EXPECT_TRUE(log.Contains("Couldn't connect to server"));
}

// The answer goes straight to one of the two actions, so neither the queue nor the receive
// handlers see it.
TEST_F(HttpClientTest, CallbackFormCallsOneActionAndQueuesNothing) {
  std::vector<std::string> calls;
  auto succ = [&](const std::shared_ptr<WebRequest>& r) { calls.push_back("ok " + r->text()); };
  auto fail = [&](const std::shared_ptr<WebRequest>& r) { calls.push_back("failed " + r->error()); };
  auto good = WebRequest::Get(Nginx("/hello.txt"));
  client->request(good, succ, fail);
  client->request(WebRequest::Get(Nginx("/boom")), succ, fail);
  client->request(WebRequest::Get(Nginx("/boom")), succ, nullptr);  // no failure action: nothing
  ASSERT_TRUE(PumpUntil([&] { return calls.size() >= 2; }));
  // The wait ends at two calls while the third request may still be running; the extra frames give
  // a wrong third call the chance to appear.
  for (int i = 0; i < 5; ++i) Frame();
  // The requests run side by side and may finish in any order, so the calls are sorted: "failed"
  // comes before "ok".
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"failed HTTP/1.1 500 Internal Server Error", "ok hello"}));
  // The client sets its timeout on the caller's own request object.
  EXPECT_EQ(good->timeout(), KelvoraHttpClient::kRequestTimeout);
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(Queued(), 0u);
}

TEST_F(HttpClientTest, OutcomeQueuedDuringDeliveryWaitsForTheNextCall) {
  // Runs in addition to the fixture's handler. postChinese waits for its answer, so "second" is
  // queued before this handler returns, in the middle of releaseMessage.
  client->ReceiveHttpHandler.Add([this](const std::string& id, const std::any&) {
    if (id == "first") client->postChinese(KelvoraHttpArgument("second", "127.0.0.1", httpPort(), "echo"));
  });
  client->get("first", Nginx("/hello.txt"));
  // Frames run without a release, so "first" stays queued and the test makes the delivering call
  // itself.
  ASSERT_TRUE(PumpUntil([&] { return Queued() == 1; }, /*release=*/false));
  client->releaseMessage();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].id, "first");
  EXPECT_EQ(Queued(), 1u);  // "second" came in while "first" was being delivered
  client->releaseMessage();
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1].id, "second");
}

TEST_F(HttpClientTest, WithoutTextHandlerOutcomesAreDropped) {
  // Removes the text handler added in SetUp; the byte handler stays, which makes the check on "b"
  // meaningful.
  client->ReceiveHttpHandler.Clear();
  client->get("a", Nginx("/hello.txt"));
  client->get("b", Nginx("/file.bin"));
  ASSERT_TRUE(PumpUntil([&] { return Queued() == 2; }, /*release=*/false));
  client->releaseMessage();
  EXPECT_EQ(Queued(), 0u);
  EXPECT_TRUE(delivered.empty());  // not even the byte outcome reached its handler

  // A byte outcome without a byte handler is dropped too, text outcomes still arrive.
  client->ReceiveHttpHandler.Add([this](const std::string& id, const std::any& o) {
    delivered.push_back(Text(id, std::any_cast<std::string>(o)));
  });
  client->ReceiveHttpBytesHandler.Clear();
  client->get("c", Nginx("/file.bin"));
  client->get("d", Nginx("/hello.txt"));
  ASSERT_TRUE(PumpUntil([&] { return !delivered.empty(); }));
  ASSERT_TRUE(PumpUntil([&] { return Queued() == 0; }));
  EXPECT_EQ(delivered, (std::vector<Delivered>{Text("d", "hello")}));
}

// The test keeps no request object. The task counted right after get is what carries the request
// on until the frames complete it.
TEST_F(HttpClientTest, RequestsSurviveOnTheTaskRunner) {
  client->get("kept", Nginx("/hello.txt"));
  EXPECT_GT(engine::Tasks::Count(), 0);
  ASSERT_TRUE(PumpUntilDelivered(1));
  EXPECT_EQ(delivered[0], Text("kept", "hello"));
}

}  // namespace
}  // namespace httptest
