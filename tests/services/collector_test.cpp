// The event collector against an in-process collection server: what arrives (inflated by the
// system's gzip as an independent peer), when it is sent, and what happens to a batch the server
// refuses.
#include <atomic>
#include <mutex>
#include <sstream>
#include <vector>

#include "ServicesFixture.h"
#include "RawCollector.h"

namespace servicestest {
namespace {

// getline yields no item after a trailing separator, so that one is added by hand: "a\n" gives "a"
// and "", while an empty text gives no items. A stray separator at the end of a batch would
// therefore change the record count.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::stringstream s(text);
  while (std::getline(s, item, sep)) out.push_back(item);
  if (!text.empty() && text.back() == sep) out.push_back("");
  return out;
}

class Collector : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    tool = SolwenDataTool::GetInstance();
  }
  // Gives the tool its address and its player, after which it may post. Cases that test the time
  // before initialisation call this late or not at all.
  void Ready() {
    tool->SetPostUrlSuffix(server.Url("/c"));
    tool->InitializePlayerInfo("7", "Ann");
  }
  // Counts every request that arrived, including those answered with an error.
  std::size_t Posts() { return server.Requests().size(); }
  // The records of post i, as the collector reads them.
  std::vector<std::string> Records(std::size_t i) { return Split(Gunzip(server.Requests().at(i).body), '\n'); }
  // True at once when nothing was sent, so the cases check Posts() as well to tell "delivered"
  // from "never posted".
  bool Settled() { return PumpUntil([] { return SolwenDataTool::postsInFlight() == 0; }); }

  RawCollector server;
  SolwenDataTool* tool = nullptr;
};

TEST_F(Collector, RecordsGoOutInBatchesWithTheirFieldsInOrder) {
  Ready();
  for (int i = 1; i <= 4; ++i) tool->SendData("ev" + std::to_string(i), "", std::to_string(i), false);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Posts(), 0u) << "four events stay cached with a batch of five";
  // The fifth event fills the batch and triggers the post, although its sendNow argument is false.
  tool->SendData("buy", R"({"item":"chips","n":3})", "50", false);
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Posts(), 1u);
  const RawRequest first = server.Requests().at(0);
  EXPECT_EQ(first.path, "/c/glean?");
  EXPECT_EQ(first.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(first.Header("Content-Type"), "text/plain");
  auto records = Records(0);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0], "lt=ev1`dt=1766650000`uid=7`name=Ann`channel=2001`val=1");
  EXPECT_EQ(records[4], "lt=buy`dt=1766650000`uid=7`name=Ann`channel=2001`item=chips`n=3`val=50")
      << "parameters stand between channel and val, in their JSON order";
  EXPECT_TRUE(tool->dataCache.empty());
}

TEST_F(Collector, AReservedKeyDropsTheEventAndBrokenParametersDropItSilently) {
  Ready();
  tool->SendData("login", R"({"uid":"9"})", "1", false);
  EXPECT_TRUE(log.Has(engine::LogType::Error,
                      "埋点: login 使用了埋点占位符作为Key！当前的数据Key: uid 不可使用，请更换一个。"));
  // Three more kinds of unusable parameters: an array instead of an object, malformed JSON, and a
  // nested object as a value. The empty cache below covers these and the reserved key together.
  tool->SendData("login", "[1,2]", "1", false);
  tool->SendData("login", "{not json", "1", false);
  tool->SendData("login", R"({"a":{"deep":1}})", "1", false);
  EXPECT_TRUE(tool->dataCache.empty());
}

TEST_F(Collector, EventsWaitForInitialisationAndSendNowPostsWhateverIsCached) {
  tool->SendData("early", "", "1", true);  // sendNow before initialisation: cached, not sent
  tool->SendData("early2", "", "2", false);
  EXPECT_TRUE(log.Contains("Not initialized yet, data cached."));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Posts(), 0u);
  Ready();
  tool->SendNow();
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Posts(), 1u);
  auto records = Records(0);
  // Two records go out in one post: SendNow does not wait for a full batch of five.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "lt=early`dt=1766650000`uid=`name=`channel=2001`val=1")
      << "a record carries the player known when it was made";
  tool->SendNow();  // an empty cache still posts: the gzip of no text
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Posts(), 2u);
  // gzip output has a header and trailer even for empty input, so the body is not empty though it
  // inflates to nothing.
  EXPECT_FALSE(server.Requests().at(1).body.empty());
  EXPECT_EQ(Gunzip(server.Requests().at(1).body), "");
  tool->SetGzipEnabled(false);
  tool->SendData("plain", "", "3", true);
  ASSERT_TRUE(Settled());
  auto got = server.Requests();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].Header("Content-Encoding"), "");
  EXPECT_EQ(got[2].body, "lt=plain`dt=1766650000`uid=7`name=Ann`channel=2001`val=3");
}

TEST_F(Collector, HostileTextStaysInsideItsOwnField) {
  tool->SetPostUrlSuffix(server.Url("/c"));
  tool->InitializePlayerInfo("7", "A`nn\nB");
  // The text attacks each separator: a backtick ends a field, a line break ends a record, "=" ends
  // a key. The JSON escapes decode to two characters, each replaced by a space, hence the double
  // space in the expected msg.
  tool->SendData("chat", "{\"msg\":\"hi`there\\r\\nlt=forged\",\"k=ey\":\"v\"}", "1\n2", true);
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Posts(), 1u);
  auto records = Records(0);
  ASSERT_EQ(records.size(), 1u) << "one event is one record";
  auto fields = Split(records[0], '`');
  // Eight fields: lt, dt, uid, name, channel, the two parameters and val.
  ASSERT_EQ(fields.size(), 8u) << records[0];
  EXPECT_EQ(fields[3], "name=A nn B");
  EXPECT_EQ(fields[5], "msg=hi there  lt=forged");
  EXPECT_EQ(fields[6], "k_ey=v");
  EXPECT_EQ(fields[7], "val=1 2");
}

TEST_F(Collector, ARefusedBatchIsKeptAndDeliveredOnceByALaterSend) {
  Ready();
  server.status = 500;
  tool->SendData("a", "", "1", false);
  tool->SendData("b", "", "2", false);
  tool->SendNow();
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(log.Contains("[ERROR] error, server returns 500"));
  ASSERT_EQ(tool->dataCache.size(), 2u) << "the refused batch is back in the cache";
  server.status = 200;
  tool->SendData("c", "", "3", false);
  tool->SendNow();
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Posts(), 2u);
  // The refused post was request 0, so the retry is request 1. The returned records stand ahead of
  // the newer one, which keeps the order of events.
  auto records = Records(1);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].substr(0, 5), "lt=a`");
  EXPECT_EQ(records[1].substr(0, 5), "lt=b`");
  EXPECT_EQ(records[2].substr(0, 5), "lt=c`");
  EXPECT_TRUE(tool->dataCache.empty());
  tool->SendNow();
  ASSERT_TRUE(Settled());
  auto got = server.Requests();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(Gunzip(got[2].body), "") << "nothing is sent twice";
}

TEST_F(Collector, ANetworkFailureKeepsTheBatchAndTheCacheIsBounded) {
  tool->SetPostUrlSuffix("http://127.0.0.1:1");  // nothing listens there
  tool->InitializePlayerInfo("7", "Ann");
  tool->SendData("lost?", "", "1", true);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(log.Contains("[ERROR] error with "));
  EXPECT_EQ(tool->dataCache.size(), 1u);
  // Drops the old tool with its kept record. The new one has no player yet, so the loop below only
  // fills the cache and posts nothing.
  SolwenDataTool::Release();
  tool = SolwenDataTool::GetInstance();
  for (std::size_t i = 0; i < SolwenDataTool::kMaxCachedRecords + 3; ++i) tool->SendData("e" + std::to_string(i), "", "", false);
  EXPECT_EQ(tool->dataCache.size(), SolwenDataTool::kMaxCachedRecords);
  // With three events over the limit, e0, e1 and e2 are pushed out and e3 becomes the front.
  EXPECT_EQ(tool->dataCache.front().substr(0, 5), "lt=e3") << "the oldest went first";
  EXPECT_TRUE(log.Contains("the event cache is full"));
}

}  // namespace
}  // namespace servicestest
