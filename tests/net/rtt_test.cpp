/*
 * Checks the round-trip monitor, which notes sent packets of registered commands and matches
 * answers to them by index. A sample starts in a pending ring; an answer to a later packet moves
 * older samples to a set-aside list, where they can still be matched until they time out.
 * GetRttList returns triples of command, average in milliseconds and sample count. Most cases call
 * the monitor directly on a clock that moves only when the test moves it, and the last one runs
 * against a real server through the shared TcpClient.
 */
#include <gtest/gtest.h>

#include "client/net/NetRTT.h"
#include "client/net/TcpClient.h"
#include "engine/core/Log.h"
#include "net_test_util.h"

using namespace nettest;
using Brennic::TCP::Common;
using Brennic::TCP::InputPacket;
using Brennic::TCP::NetRTT;
using Brennic::TCP::OutputPacket;
using Brennic::TCP::TcpClient;

namespace {

constexpr std::int64_t kMs = 10000;  // ticks

// Builds a 10-byte payload, just the head: command and index low byte first, then zero mark and
// error codes. Command 1001 gives E9 03.
std::shared_ptr<InputPacket> Answer(int cmd, int index) {
  Bytes payload{static_cast<std::uint8_t>(cmd), static_cast<std::uint8_t>(cmd >> 8),
                static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24), 0, 0, 0, 0};
  return std::make_shared<InputPacket>(payload, 10, false);
}

// A monitor on a manual clock, attached to the TCP client's handlers while the test runs.
class NetRTTTest : public ::testing::Test {
 protected:
  NetRTT rtt;
  std::int64_t now = 1000000 * kMs;

  void SetUp() override {
    // The first packet of each test gets index 10001, which the literal indices in the tests
    // depend on.
    OutputPacket::s_indexid = 10000;
    rtt.SetClock([this] { return now; });
    rtt.Enable();
  }
  // The handlers belong to the shared TcpClient and would otherwise outlive this fixture's
  // monitor.
  void TearDown() override { rtt.Disable(); }

  // Feeds the monitor directly, without a connection. An unsampled packet still uses up an index.
  std::shared_ptr<OutputPacket> Send(int cmd) {
    auto p = std::make_shared<OutputPacket>(cmd, 0, 0);
    rtt.OnTcpSend(p);
    return p;
  }
};

}  // namespace

// Rate 100 samples each packet and rate 0 none, so 50 of the 150 sends are pending. Unregister
// stops new samples but keeps those already pending. A second Register of the same command throws,
// even where the first had rate 0.
TEST_F(NetRTTTest, RateDecidesWhichPacketsAreSampled) {
  rtt.Register(1001, 100);
  rtt.Register(1002, 0);
  for (int i = 0; i < 50; ++i) {
    Send(1001);
    Send(1002);
    Send(1003);  // not registered
  }
  EXPECT_EQ(rtt.PendingCount(), 50);
  rtt.Unregister(1001);
  Send(1001);
  EXPECT_EQ(rtt.PendingCount(), 50);
  EXPECT_THROW(rtt.Register(1002, 50), std::invalid_argument);
}

TEST_F(NetRTTTest, AnAnswerSetsAsideTheOlderSamplesWhichMayStillBeAnswered) {
  rtt.Register(1001, 100);
  auto a = Send(1001), b = Send(1001), c = Send(1001);
  ASSERT_EQ(a->IndexID(), 10001);
  now += 30 * kMs;
  // Answering 10003 takes the whole ring: 10001 and 10002 are set aside unmeasured, and only 10003
  // adds its 30 ms.
  rtt.OnTcpReceived(Answer(1001, 10003));
  EXPECT_EQ(rtt.PendingCount(), 0);
  EXPECT_EQ(rtt.DiscardCount(), 2u);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<int>{1001, 30, 1}));

  rtt.OnTcpReceived(Answer(1001, 10000));  // older than every sample: no match anywhere
  rtt.OnTcpReceived(Answer(1001, 0));
  rtt.OnTcpReceived(Answer(1001, -5));
  EXPECT_EQ(rtt.GetRttList(), (std::vector<int>{1001, 30, 1}));

  now += 60 * kMs;
  rtt.OnTcpReceived(Answer(1001, 10001));  // from the set-aside list
  EXPECT_EQ(rtt.DiscardCount(), 1u);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<int>{1001, 60, 2}));  // (90 + 30) / 2
}

// The ring is in index order, so an answer below the oldest pending index can't be in it. Answer
// 10001 must leave 10003 pending and be looked up in the set-aside list, where its 10 ms joins the
// 0 ms of 10002 to average 5.
TEST_F(NetRTTTest, AnswerOlderThanTheOldestPendingSampleStopsTheWalk) {
  rtt.Register(1001, 100);
  Send(1001);
  auto second = Send(1001);
  rtt.OnTcpReceived(Answer(1001, 10002));  // 10001 set aside
  Send(1001);                              // 10003 pending
  now += 10 * kMs;
  rtt.OnTcpReceived(Answer(1001, 10001));
  EXPECT_EQ(rtt.PendingCount(), 1);  // 10003 was not skipped
  EXPECT_EQ(rtt.DiscardCount(), 0u);
  EXPECT_EQ(rtt.GetRTTListString(), "1001:5,");  // 0 ms and 10 ms
}

TEST_F(NetRTTTest, AveragesAreTruncatedAndCappedAt5000) {
  rtt.RecordRTT(1001, 100);
  rtt.RecordRTT(1001, 201);
  EXPECT_EQ(rtt.GetRTTListString(), "1001:150,");
  rtt.RecordRTT(1001, 6000);
  rtt.RecordRTT(1002, 7);
  // 6000 counts as 5000, and the new average comes from the old truncated one: (150 * 2 + 5000) /
  // 3 = 1766. Summing the raw samples would give 5301 / 3 = 1767.
  EXPECT_EQ(rtt.GetRttList(), (std::vector<int>{1001, 1766, 3, 1002, 7, 1}));
  EXPECT_EQ(rtt.GetRTTListString(), "1001:1766,1002:7,");
  rtt.ClearRTTList();
  EXPECT_TRUE(rtt.GetRttList().empty());
}

TEST_F(NetRTTTest, ManySlowSamplesKeepTheirAverage) {
  // Average times count reaches about 2.5 billion here, beyond a 32-bit int, so the product needs
  // a wider type.
  for (int i = 0; i < 500000; ++i) rtt.RecordRTT(7, 5000);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<int>{7, 5000, 500000}));
}

TEST_F(NetRTTTest, SetAsideSamplesCountAs5000AfterFiveSeconds) {
  rtt.Register(1001, 100);
  rtt.Register(1002, 100);
  Send(1001);
  now += 100 * kMs;
  Send(1002);
  Send(1001);
  rtt.OnTcpReceived(Answer(1001, 10003));  // 10001 and 10002 set aside
  ASSERT_EQ(rtt.DiscardCount(), 2u);
  // Drops the 0 ms sample of 10003, so that the averages below come from the set-aside packets
  // alone.
  rtt.ClearRTTList();

  now += 4900 * kMs - 100 * kMs;  // 4.9 s after the first, 4.8 s after the second
  rtt.CheckDiscardList();
  EXPECT_EQ(rtt.DiscardCount(), 2u);
  // Age runs from the send, not from the moment of being set aside, and the limit is inclusive:
  // 5.0 s expires the first sample while the second is at 4.9 s.
  now += 100 * kMs;  // exactly 5 s after the first
  rtt.CheckDiscardList();
  EXPECT_EQ(rtt.DiscardCount(), 1u);
  EXPECT_EQ(rtt.GetRTTListString(), "1001:5000,");
  rtt.OnTcpReceived(Answer(1002, 10002));  // the survivor can still be answered
  EXPECT_EQ(rtt.GetRTTListString(), "1001:5000,1002:4900,");
}

TEST_F(NetRTTTest, FullRingStopsSamplingUntilAnswersFreeItAndThenWraps) {
  rtt.Register(1001, 100);
  std::vector<std::shared_ptr<OutputPacket>> sent;
  for (int i = 0; i < NetRTT::List_Size; ++i) sent.push_back(Send(1001));
  engine::LogCapture log;
  // The packet that finds the ring full goes unsampled and logs one message, but it still takes an
  // index.
  Send(1001);
  EXPECT_EQ(log.Count("NetRTT循环队列满了"), 1);
  EXPECT_EQ(rtt.PendingCount(), NetRTT::List_Size);

  // Answer the first 3000 one by one, then fill the freed slots, which wrap around the ring.
  for (int i = 0; i < 3000; ++i) rtt.OnTcpReceived(Answer(1001, sent[i]->IndexID()));
  // List_Size is 5000, so sent[3000] to sent[4999] remain, and the 3000 sends below fill the ring
  // again.
  EXPECT_EQ(rtt.PendingCount(), 2000);
  std::vector<std::shared_ptr<OutputPacket>> more;
  for (int i = 0; i < 3000; ++i) more.push_back(Send(1001));
  EXPECT_EQ(rtt.PendingCount(), NetRTT::List_Size);
  now += 7 * kMs;
  rtt.OnTcpReceived(Answer(1001, more[2999]->IndexID()));  // skips every other pending sample
  EXPECT_EQ(rtt.PendingCount(), 0);
  EXPECT_EQ(rtt.DiscardCount(), 4999u);
  // 7 ms spread over 3001 samples truncates to 0, so only the count shows that the last answer was
  // recorded.
  EXPECT_EQ(rtt.GetRttList(), (std::vector<int>{1001, 0, 3001}));  // 3000 x 0 ms, then 7 ms
  // sent[4000] was skipped by the answer above, so it is found in the set-aside list and removed
  // from it.
  rtt.OnTcpReceived(Answer(1001, sent[4000]->IndexID()));
  EXPECT_EQ(rtt.DiscardCount(), 4998u);
}

TEST_F(NetRTTTest, ConnectClearsRegistrationsAndDisableDetaches) {
  rtt.Register(1001, 100);
  Send(1001);
  rtt.RecordRTT(1001, 10);
  // Invoking the handler stands in for a real connect, which drops averages, pending samples and
  // registrations alike.
  TcpClient::getInstance().TcpConnectHandler.Invoke("");
  EXPECT_TRUE(rtt.GetRttList().empty());
  EXPECT_EQ(rtt.PendingCount(), 0);
  Send(1001);
  EXPECT_EQ(rtt.PendingCount(), 0);  // needs a new Register

  rtt.Register(1001, 100);
  rtt.Disable();
  EXPECT_TRUE(TcpClient::getInstance().SendTcpHanler.Empty());
  EXPECT_TRUE(TcpClient::getInstance().ReceiveTcpHanler.Empty());
  EXPECT_TRUE(TcpClient::getInstance().TcpConnectHandler.Empty());
  Send(1001);
  EXPECT_EQ(rtt.PendingCount(), 0);
  rtt.Enable();
  // This would throw as a duplicate if the registration made before Disable were still there.
  rtt.Register(1001, 100);  // Disable cleared the registrations
}

TEST(NetRTTLive, MeasuresALateServerThroughTheTcpClient) {
  gameserver::Options options;
  options.delayMs = 40;
  auto server = StartServer(options);
  NetRTT& rtt = NetRTT::Instance();
  TcpClient& tcp = TcpClient::getInstance();
  rtt.Enable();
  bool connected = false;
  int answers = 0;
  // These handlers capture locals by reference, so they must be cleared before the test returns.
  tcp.TcpConnectHandler.Add([&](const std::string&) { connected = true; });
  tcp.ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>&) { ++answers; });
  tcp.connectWithIP("127.0.0.1", server->Port());
  ASSERT_TRUE(WaitUntil([&] {
    tcp.TickClient();
    return connected;
  }));
  rtt.Register(1001, 100);  // after the connect, which clears registrations
  for (int i = 0; i < 3; ++i) TcpClient::send(1001);
  ASSERT_TRUE(WaitUntil([&] {
    tcp.TickClient();
    return answers == 3;
  }));
  auto list = rtt.GetRttList();
  // Three values are one triple: the three answers all count towards command 1001.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], 1001);
  // The server holds each answer back for 40 ms, which sets the lower bound; staying under 5000
  // rules out an average made only of capped samples.
  EXPECT_GE(list[1], 40);
  EXPECT_LT(list[1], 5000);
  EXPECT_EQ(list[2], 3);
  rtt.Disable();
  tcp.disConnect();
  tcp.TcpConnectHandler.Clear();
  tcp.ReceiveTcpHanler.Clear();
  // Waits for the worker threads to end, so that none is left running after this test.
  EXPECT_TRUE(WaitUntil([] { return Common::ActiveWorkerThreads() == 0; }));
}
