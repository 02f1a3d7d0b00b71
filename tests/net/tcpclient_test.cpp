/*
 * Runs the TcpClient singleton against local servers and checks what its four handlers are told.
 * Commands are queued by send or sendPbf, and TickClient both passes them to the transport and
 * delivers what has arrived, so nearly every test queues, ticks until a condition holds and then
 * looks at the recorded packets. Encryption is compared with the openssl tool. The later tests
 * cover load, limits per tick, waiting pumps and the reuse of packets. Because the client and its
 * settings are shared by the whole process, every test has to start from a reset and end with no
 * worker threads running.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "client/base/Logger.h"
#include "client/net/TcpClient.h"
#include "engine/core/Log.h"
#include "net_test_util.h"

using namespace nettest;
using Brennic::TCP::Common;
using Brennic::TCP::InputPacket;
using Brennic::TCP::OutputPacket;
using Brennic::TCP::TcpClient;

namespace {

// More than 60000, so the command ids of the soak start over once, and more than 65536, so its
// frame numbers reach a third byte.
constexpr int kSoakFrames = 100000;

// Keys of 16, 24 and 32 bytes select AES-128, AES-192 and AES-256.
const std::string kKey16 = "0123456789abcdef";
const std::string kKey24 = "0123456789abcdefGHIJKLMN";
const std::string kKey32 = "0123456789abcdefGHIJKLMNopqrstuv";

// The same bytes through the openssl command line tool, as an independent AES implementation.
Bytes OpensslEncrypt(const Bytes& input, const std::string& key) {
  std::string dir = ::testing::TempDir() + "netXXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs the string's own buffer.
  if (!::mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
  const std::string in = dir + "/in.bin", out = dir + "/out.bin";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before openssl opens it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                            static_cast<std::streamsize>(input.size()));
  std::string hex;
  char b[3];
  // Taken as unsigned, a byte of 0x80 or more still prints as two digits; a negative char would be
  // widened to eight.
  for (unsigned char c : key) {
    std::snprintf(b, sizeof(b), "%02x", c);
    hex += b;
  }
  // The key length names the cipher: 16 * 8 gives aes-128-ecb. -K passes the raw key in hex, so no
  // password derivation is involved, and openssl pads the last block by default.
  const std::string cmd = "openssl enc -aes-" + std::to_string(key.size() * 8) + "-ecb -K " + hex +
                          " -nosalt -in " + in + " -out " + out;
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl failed: " + cmd);
  std::ifstream f(out, std::ios::binary);
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  Bytes result((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The files go first because rmdir removes only an empty directory.
  std::remove(in.c_str());
  std::remove(out.c_str());
  ::rmdir(dir.c_str());
  return result;
}

// Records everything the client reports, in the order it is reported. The handlers capture this
// fixture while the client outlives it, so they must be cleared before the fixture is destroyed.
// The vectors need no lock: handlers run inside TickClient, on the test's own thread.
class TcpClientTest : public ::testing::Test {
 protected:
  TcpClient& tcp = TcpClient::getInstance();
  std::vector<std::shared_ptr<InputPacket>> received;
  std::vector<std::shared_ptr<OutputPacket>> sent;
  std::vector<std::string> errors;
  std::vector<std::string> connects;

  void SetUp() override {
    // Clearing before adding leaves exactly one recorder per event. Handlers a test adds later run
    // after these.
    Reset();
    tcp.ReceiveTcpHanler.Add([this](const std::shared_ptr<InputPacket>& p) { received.push_back(p); });
    tcp.SendTcpHanler.Add([this](const std::shared_ptr<OutputPacket>& p) { sent.push_back(p); });
    tcp.TcpErrorHandler.Add([this](const std::string& e) { errors.push_back(e); });
    tcp.TcpConnectHandler.Add([this](const std::string& e) { connects.push_back(e); });
  }
  void TearDown() override {
    Reset();
    // The worker count covers the whole process, and some tests wait for it to reach 0, so a
    // thread left over from one test would disturb the next.
    EXPECT_TRUE(WaitUntil([] { return Common::ActiveWorkerThreads() == 0; }));
  }
  void Reset() {
    tcp.disConnect();
    tcp.ReceiveTcpHanler.Clear();
    tcp.SendTcpHanler.Clear();
    tcp.TcpErrorHandler.Clear();
    tcp.TcpConnectHandler.Clear();
    // The flag and the key are static and survive a disconnect, so they are put back by hand, as
    // are the tick limits below.
    TcpClient::SetEncrypt(false, "");
    tcp.tickMessages = TcpClient::kDefaultTickMessages;
    tcp.tickBytes = TcpClient::kDefaultTickBytes;
  }

  // Ticks before each check, so at least one tick runs even if `done` already holds. Use WaitUntil
  // alone where messages must stay queued.
  template <class Pred>
  bool TickUntil(Pred done, std::chrono::milliseconds bound = 10s) {
    return WaitUntil(
        [&] {
          tcp.TickClient();
          return done();
        },
        bound);
  }
  void Connect(const gameserver::Server& server) {
    // Counts from the current size because a test may connect more than once.
    const std::size_t before = connects.size();
    tcp.connectWithIP("127.0.0.1", server.Port());
    ASSERT_TRUE(TickUntil([&] { return connects.size() > before; }));
  }
  // Sends `id` with `body` through sendPbf and returns the echoed packet.
  std::shared_ptr<InputPacket> RoundTrip(int id, const Bytes& body) {
    // The newest packet is taken as the answer, so no other answer may be outstanding when this is
    // called. A timeout gives nullptr, which callers have to check.
    const std::size_t before = received.size();
    EXPECT_TRUE(TcpClient::sendPbf(id, body));
    if (!TickUntil([&] { return received.size() > before; })) return nullptr;
    return received.back();
  }
};

}  // namespace

TEST_F(TcpClientTest, PacketsQueuedBeforeAConnectAreDroppedByIt) {
  EXPECT_FALSE(tcp.isConnected());
  TcpClient::send(1001);
  tcp.TickClient();  // no transport yet: nothing happens
  EXPECT_EQ(tcp.PendingCount(), 1u);
  auto server = StartServer(Echo());
  tcp.connectWithIP("127.0.0.1", server->Port());
  // No tick has run since the connect call, so it was the call itself that emptied the queue.
  EXPECT_EQ(tcp.PendingCount(), 0u);
  EXPECT_EQ(tcp.ip, "127.0.0.1");
  EXPECT_EQ(tcp.port, server->Port());
}

TEST_F(TcpClientTest, PacketQueuedWhileConnectingGoesOutOnceConnectedAndComesBack) {
  auto options = Echo();
  // A negative code shows that the field is read back with its sign.
  options.errorCode = -4;
  auto server = StartServer(options);
  engine::LogCapture log;
  tcp.connectWithIP("127.0.0.1", server->Port());
  TcpClient::send(1001);
  ASSERT_TRUE(TickUntil([&] { return !received.empty(); }));
  ASSERT_EQ(connects, std::vector<std::string>{""});
  ASSERT_EQ(sent.size(), 1u);
  const int index = sent[0]->IndexID();
  EXPECT_TRUE(tcp.isConnected());
  EXPECT_EQ(received[0]->CommandID(), 1001);
  EXPECT_EQ(received[0]->IndexID(), index);
  EXPECT_EQ(received[0]->ErrorCode(), -4);
  EXPECT_EQ(received[0]->BodyLength(), 0);
  // An empty body still makes 14 bytes: 4 of length field and 10 of head.
  EXPECT_TRUE(log.Has(engine::LogType::Log,
                      "[TCP]send packet success\nID1001\tmsgLen = 14\tindex = " + std::to_string(index)));
  EXPECT_TRUE(log.Has(engine::LogType::Log, "input packet command id : 1001. index:" + std::to_string(index)));
}

TEST_F(TcpClientTest, EverySubscriberGetsTheSamePacketInSubscriptionOrder) {
  std::vector<int> reads;
  // Removes the fixture's recorder so that only the two readers below touch the packet.
  tcp.ReceiveTcpHanler.Clear();
  tcp.ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>& p) { reads.push_back(p->ReadShort()); });
  tcp.ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>& p) { reads.push_back(p->ReadShort()); });
  // Ten head bytes, then the shorts 7 and 9. Both handlers share one packet and its read position,
  // so the second reads on where the first stopped. Separate copies would give 7 twice.
  tcp.ParseMessage(Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 9, 0});
  EXPECT_EQ(reads, (std::vector<int>{7, 9}));
}

TEST_F(TcpClientTest, EncryptMatchesOpensslForEveryKeySize) {
  for (const std::string& key : {kKey16, kKey24, kKey32}) {
    // The sizes lie on both sides of the 16-byte block boundary, where padding goes wrong most
    // easily.
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 100u}) {
      SCOPED_TRACE(std::to_string(key.size()) + "-byte key, " + std::to_string(size) + "-byte input");
      Bytes input(size);
      for (std::size_t i = 0; i < size; ++i) input[i] = static_cast<std::uint8_t>(i * 7 + 3);
      auto ours = TcpClient::Encrypt(input, key);
      ASSERT_TRUE(ours.has_value());
      // Padding adds 1 to 16 bytes and never none: 15 becomes 16, but 16 becomes 32 and an empty
      // input becomes 16.
      EXPECT_EQ(ours->size(), (size / 16 + 1) * 16);
      EXPECT_EQ(*ours, OpensslEncrypt(input, key));
    }
  }
}

TEST_F(TcpClientTest, EncryptedBodiesArePaddedAndMarkedUntilTheNextConnect) {
  auto server = StartServer(Echo());
  Connect(*server);
  TcpClient::SetEncrypt(true, kKey16);
  auto empty = RoundTrip(5, {});
  ASSERT_TRUE(empty);
  // The mark travels in the head and comes back with the echo. The body is still ciphertext here,
  // because received bodies are not decrypted.
  EXPECT_EQ(empty->MarkCode(), 1);
  EXPECT_EQ(empty->BodyLength(), 16);
  EXPECT_EQ(empty->Body(), OpensslEncrypt({}, kKey16));
  Bytes sixteen(16, 0x42);
  auto full = RoundTrip(6, sixteen);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->BodyLength(), 32);
  EXPECT_EQ(full->Body(), OpensslEncrypt(sixteen, kKey16));

  tcp.disConnect();
  tcp.connectWithName("localhost", server->Port());
  // The first connect already counted one, so the second makes two.
  ASSERT_TRUE(TickUntil([&] { return connects.size() == 2; }));
  // Reconnecting turns encryption off but keeps the key, so a caller who wants it on again must
  // call SetEncrypt after each connect.
  EXPECT_FALSE(TcpClient::IsEncrypt);
  EXPECT_EQ(TcpClient::EncryptKey, kKey16);
  auto clear = RoundTrip(6, sixteen);
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->MarkCode(), 0);
  EXPECT_EQ(clear->Body(), sixteen);
}

TEST_F(TcpClientTest, InvalidKeyLengthFailsSendPbfAndQueuesNothing) {
  engine::LogCapture log;
  // No key, one byte less than the shortest valid key, and one byte more than the longest.
  for (const std::string& key : {std::string(), std::string(15, 'k'), std::string(33, 'k')}) {
    TcpClient::SetEncrypt(true, key);
    EXPECT_FALSE(TcpClient::sendPbf(1, {1, 2, 3}));
    EXPECT_FALSE(TcpClient::Encrypt({1}, key).has_value());
  }
  EXPECT_EQ(tcp.PendingCount(), 0u);
  EXPECT_TRUE(log.Contains("the key must be 16, 24 or 32 bytes, not 15"));
}

TEST_F(TcpClientTest, FrameOverTheLimitBlocksThoseBehindItUntilDisconnect) {
  auto server = StartServer(Echo());
  Connect(*server);
  auto largest = RoundTrip(1, Bytes(65522, 0x11));  // a frame of exactly 65536 bytes
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->BodyLength(), 65522);

  engine::LogCapture log;
  // sendPbf accepts the packet although its frame is 65523 + 14 = 65537 bytes. The limit is
  // applied when a tick tries to send it.
  ASSERT_TRUE(TcpClient::sendPbf(2, Bytes(65523, 0x22)));
  TcpClient::send(3);
  const std::size_t sentBefore = sent.size();
  // Each tick tries the packet at the front again, logs one refusal and stops there, which gives
  // three lines and leaves command 3 waiting.
  for (int frame = 0; frame < 3; ++frame) tcp.TickClient();
  EXPECT_EQ(tcp.PendingCount(), 2u);
  EXPECT_EQ(sent.size(), sentBefore);
  EXPECT_EQ(log.Count("Client.Send: message too big: 65537. Limit: 65536"), 3);
  EXPECT_TRUE(tcp.isConnected());
  // Only this empties the queue, since the refusals leave the connection up.
  tcp.disConnect();
  EXPECT_EQ(tcp.PendingCount(), 0u);
  EXPECT_EQ(tcp.Transport(), nullptr);
}

TEST_F(TcpClientTest, PacketWithoutFrameIsDroppedAndDoesNotBlockTheQueue) {
  auto server = StartServer(Echo());
  Connect(*server);
  engine::LogCapture log;
  // Command 0 has no frame. It must be thrown away and not retried, or it would hold up 1001 for
  // good.
  TcpClient::send(0);
  TcpClient::send(1001);
  ASSERT_TRUE(TickUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received[0]->CommandID(), 1001);
  EXPECT_EQ(tcp.PendingCount(), 0u);
  // The dropped packet is not reported to the send handlers.
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(log.Contains("[TCP]drop packet without frame: command id 0")) << log.All();
}

TEST_F(TcpClientTest, PayloadShorterThanTheHeadIsDroppedAndLaterFramesArrive) {
  auto options = Echo();
  // The server sends a payload of 5 bytes ahead of the echo, too short for the 10-byte head.
  options.sendLength = 5;
  auto server = StartServer(options);
  engine::LogCapture log;
  Connect(*server);
  TcpClient::send(1001);
  ASSERT_TRUE(TickUntil([&] { return !received.empty(); }));
  // The short payload reaches no receive handler and counts as no error. The echo behind it shows
  // that the stream is still in step.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]->CommandID(), 1001);
  EXPECT_TRUE(log.Has(engine::LogType::Warning, "[TCP]drop packet shorter than the head: 5 bytes")) << log.All();
  EXPECT_TRUE(errors.empty());
}

TEST_F(TcpClientTest, WithoutReceiveHandlerDataIsDroppedSilentlyButEventsArrive) {
  tcp.ReceiveTcpHanler.Clear();
  auto options = Echo();
  // The server closes after one answer, so the test can wait for the disconnect instead of for
  // data nobody receives.
  options.closeAfter = 1;
  auto server = StartServer(options);
  engine::LogCapture log;
  Connect(*server);
  TcpClient::send(1001);
  ASSERT_TRUE(TickUntil([&] { return !errors.empty(); }));  // Data comes before Disconnected
  EXPECT_EQ(connects.size(), 1u);
  EXPECT_EQ(errors, std::vector<std::string>{"Disconnect"});
  EXPECT_FALSE(log.Contains("input packet command id"));
  EXPECT_FALSE(tcp.isConnected());
}

TEST_F(TcpClientTest, HandlerExceptionEndsTheTickAndTheRestArrivesNextTick) {
  auto options = Echo();
  options.burst = 3;
  auto server = StartServer(options);
  Connect(*server);
  bool thrown = false;
  // Runs after the fixture's recorder, so the packet that causes the exception has already been
  // recorded.
  tcp.ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>&) {
    if (!thrown) {
      thrown = true;
      throw std::runtime_error("script error");
    }
  });
  TcpClient::send(1001);
  // The static counter holds the index of the packet queued last. All three answers to it must
  // carry this index.
  const int index = OutputPacket::s_indexid;
  ASSERT_TRUE(TickUntil([&] { return !sent.empty(); }));
  // Waits without ticking, so that all three answers are queued and the next tick would deliver
  // them together if nothing threw.
  ASSERT_TRUE(WaitUntil([&] { return tcp.Transport()->ReceiveQueueCount() == 3; }));
  EXPECT_THROW(tcp.TickClient(), std::runtime_error);
  EXPECT_EQ(received.size(), 1u);
  // The packet that threw is used up and not delivered again: one was recorded before, and this
  // tick brings the other two.
  tcp.TickClient();
  ASSERT_EQ(received.size(), 3u);
  for (const auto& p : received) EXPECT_EQ(p->IndexID(), index);
}

TEST_F(TcpClientTest, NegativeLengthFromTheServerGivesExactlyOneDisconnect) {
  auto options = Echo();
  options.sendLength = -1;
  auto server = StartServer(options);
  tcp.connectWithIP("127.0.0.1", server->Port());
  ASSERT_TRUE(TickUntil([&] { return !errors.empty(); }));
  // Once the workers have ended nothing more can be queued, so one last tick would bring out a
  // second disconnect if there were one.
  ASSERT_TRUE(WaitUntil([] { return Common::ActiveWorkerThreads() == 0; }));
  tcp.TickClient();
  EXPECT_EQ(errors, std::vector<std::string>{"Disconnect"});
  // The connection was made before the bad length arrived, so its connect is still reported.
  EXPECT_EQ(connects.size(), 1u);
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(tcp.isConnected());
}

TEST_F(TcpClientTest, RefusedConnectGivesOneDisconnectAndNoConnect) {
  tcp.connectWithIP("127.0.0.1", ClosedPort());
  ASSERT_TRUE(TickUntil([&] { return !errors.empty(); }));
  // As above, the last tick comes after the workers have ended, so a surplus event could not be
  // missed.
  ASSERT_TRUE(WaitUntil([] { return Common::ActiveWorkerThreads() == 0; }));
  tcp.TickClient();
  EXPECT_EQ(errors, std::vector<std::string>{"Disconnect"});
  EXPECT_TRUE(connects.empty());
}

TEST_F(TcpClientTest, SoakEchoesEveryFrameInOrder) {
  auto server = StartServer(Echo());
  Connect(*server);
  const LogLevel level = Logger::GetLevel();
  Logger::SetLevel(LogLevel::WarningLevel);  // two information lines per frame otherwise
  constexpr int kWindow = 2000;  // frames in flight
  int queued = 0;
  int checked = 0;
  // The index each frame took when queued, by frame number, to be compared with its echo.
  std::vector<int> indexes(kSoakFrames);
  bool inOrder = true;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (inOrder && checked < kSoakFrames && std::chrono::steady_clock::now() < deadline) {
    // Refills the window: with 500 frames checked, queueing goes on up to frame 2499. This bounds
    // what client and server have to hold.
    for (; queued < kSoakFrames && queued - checked < kWindow; ++queued) {
      Bytes body(8);
      // The frame number in little-endian order: 70000 is 0x00011170 and gives 70 11 01 00.
      for (int b = 0; b < 4; ++b) body[b] = static_cast<std::uint8_t>(queued >> (8 * b));
      // Ids run from 1 to 60000 and then start over. That avoids 0, which is dropped, and stays
      // within the 16 bits of the field.
      ASSERT_TRUE(TcpClient::sendPbf(1 + queued % 60000, body));
      indexes[queued] = OutputPacket::s_indexid;
    }
    tcp.TickClient();
    for (const auto& p : received) {
      // Without this check a surplus answer would be compared with an index not yet filled in, or
      // read past the end of the vector.
      if (checked >= queued) {
        inOrder = false;  // more answers than requests
        break;
      }
      const Bytes& body = p->Body();
      // Three body bytes are enough, as the numbers stay below 2^24.
      inOrder = inOrder && p->IndexID() == indexes[checked] && p->CommandID() == 1 + checked % 60000 &&
                body.size() == 8 && body[0] == static_cast<std::uint8_t>(checked) &&
                body[1] == static_cast<std::uint8_t>(checked >> 8) && body[2] == static_cast<std::uint8_t>(checked >> 16);
      ++checked;
    }
    // Without this the next round would check the same packets again.
    received.clear();
  }
  // The level belongs to the whole process, so later tests need it back.
  Logger::SetLevel(level);
  EXPECT_TRUE(inOrder) << "frame " << checked;
  EXPECT_EQ(checked, kSoakFrames);
  EXPECT_TRUE(errors.empty());
}

TEST_F(TcpClientTest, AFloodIsDeliveredABoundedAmountPerTick) {
  FloodServer flood;
  tcp.connectWithIP("127.0.0.1", flood.port);
  ASSERT_TRUE(TickUntil([&] { return !connects.empty(); }));
  // The two limits for one tick, and the number of packets it should then deliver.
  struct Case {
    const char* name;
    std::size_t messages, bytes, expected;
  };
  // In each case the other limit is far out of reach, so only one decides. A limit of 1 byte still
  // lets one frame through; otherwise a large frame could never be delivered.
  const Case cases[] = {
      {"by count", 100, 1u << 30, 100},
      {"by bytes", 1u << 30, 10 * flood.payloadSize, 10},
      {"a frame over the byte bound still goes", 1u << 30, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tcp.tickMessages = c.messages;
    tcp.tickBytes = c.bytes;
    for (int tick = 0; tick < 3; ++tick) {
      // More frames than expected must be waiting, so that the limit ends the tick and not an
      // empty queue.
      ASSERT_TRUE(WaitUntil([&] { return tcp.Transport()->ReceiveQueueCount() > c.expected; }));
      const std::size_t before = received.size();
      tcp.TickClient();
      EXPECT_EQ(received.size() - before, c.expected);
    }
  }
  EXPECT_TRUE(errors.empty());
}

// A pump that waits between ticks: the receive thread ends the wait when a frame arrives, the
// packets of one tick go out in one write in their order (large ones too, which the socket may
// take only in part, leaving the rest to the send thread), and a wait with nothing coming times out.
TEST_F(TcpClientTest, AWaitingPumpIsWokenByArrivalsAndATicksPacketsKeepTheirOrder) {
  auto server = StartServer(Echo());
  Connect(*server);
  EXPECT_FALSE(tcp.WaitForMessages(20));  // nothing sent, nothing comes
  std::vector<int> ids;
  for (int i = 0; i < 40; ++i) {
    const int id = 1000 + i;
    ids.push_back(id);
    // Even frames carry 60000 bytes and odd ones 16, about 1.2 MB in one tick, so small frames
    // have to keep their place behind large ones.
    ASSERT_TRUE(TcpClient::sendPbf(id, Bytes(i % 2 ? 16 : 60000, static_cast<std::uint8_t>(i))));
  }
  tcp.TickClient();
  // Each wait may last 20 s; a frame left queued without its wake-up shows as such a stall.
  const auto start = std::chrono::steady_clock::now();
  for (int waits = 0; waits < 2000 && received.size() < ids.size(); ++waits) {
    // False means that 20 seconds passed without a message. The loop then ends, and the checks
    // below report what is missing.
    if (!tcp.WaitForMessages(20000)) break;
    tcp.TickClient();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_EQ(received.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(received[i]->CommandID(), ids[i]) << i;
    EXPECT_EQ(received[i]->BodyLength(), i % 2 ? 16 : 60000) << i;
  }
}

// Packets nobody holds are reused for the next commands and received frames; a packet a handler
// keeps (only some of them here) must never change under it.
TEST_F(TcpClientTest, PacketsAHandlerKeepsStayAsTheyWereWhileTheOthersAreReused) {
  auto server = StartServer(Echo());
  Connect(*server);
  // The fixture's recorders hold on to every packet, which would prevent any reuse.
  tcp.ReceiveTcpHanler.Clear();
  tcp.SendTcpHanler.Clear();
  // A kept packet beside copies of its values taken on arrival, so a later change to the packet
  // shows as a difference.
  struct KeptIn {
    std::shared_ptr<InputPacket> p;
    int index;
    std::uint16_t cmd;
    Bytes body;
  };
  struct KeptOut {
    std::shared_ptr<OutputPacket> p;
    int index;
    Bytes frame;
  };
  std::vector<KeptIn> keptIn;
  std::vector<KeptOut> keptOut;
  int arrived = 0, sentCount = 0;
  std::vector<int> sentIndexes;
  tcp.SendTcpHanler.Add([&](const std::shared_ptr<OutputPacket>& p) {
    sentIndexes.push_back(p->IndexID());
    // Keeps packets 0, 5, 10 and so on. The others are released when the handler returns and are
    // free for reuse.
    if (sentCount++ % 5 == 0) keptOut.push_back({p, p->IndexID(), p->BufferData()});
  });
  tcp.ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>& p) {
    if (arrived++ % 5 == 0) keptIn.push_back({p, p->IndexID(), p->CommandID(), p->Body()});
  });
  constexpr int kPackets = 60;
  for (int i = 0; i < kPackets; ++i) {
    // Bodies of changing sizes, so a reused packet would show another size or stale bytes.
    ASSERT_TRUE(TcpClient::sendPbf(1100 + i, Bytes(static_cast<std::size_t>((i * 37) % 300), Bytes::value_type(i))));
    // Ticking after every fourth command mixes sending and receiving with queueing, so released
    // packets are taken up again while others are still held.
    if (i % 4 == 3) tcp.TickClient();
  }
  ASSERT_TRUE(TickUntil([&] { return arrived == kPackets; }));
  // Every packet took its own next index, in order.
  ASSERT_EQ(sentIndexes.size(), static_cast<std::size_t>(kPackets));
  for (int i = 1; i < kPackets; ++i) EXPECT_EQ(sentIndexes[i], sentIndexes[i - 1] + 1);
  for (const auto& k : keptOut) {
    EXPECT_EQ(k.p->IndexID(), k.index);
    EXPECT_EQ(k.p->BufferData(), k.frame);
  }
  ASSERT_EQ(keptIn.size(), static_cast<std::size_t>(kPackets / 5));
  for (std::size_t i = 0; i < keptIn.size(); ++i) {
    const auto& k = keptIn[i];
    EXPECT_EQ(k.p->IndexID(), k.index);
    EXPECT_EQ(k.p->CommandID(), k.cmd);
    // The third kept packet (i = 2) is number 10: command 1110, with 370 % 300 = 70 bytes of value
    // 10.
    EXPECT_EQ(k.p->CommandID(), 1100 + 5 * static_cast<int>(i));
    EXPECT_EQ(k.p->Body(), k.body);
    EXPECT_EQ(k.body, Bytes(static_cast<std::size_t>((5 * i * 37) % 300), Bytes::value_type(5 * i)));
  }
}

// Commands queued while no send handler listens go out as the frames they were queued as, in
// queue order, with the index each took when queued, mixed with packets queued as objects, a
// dropped command 0, a send handler added and removed between ticks and a command a receive
// handler queues while a tick delivers. A handler that is added sees whole packets.
TEST_F(TcpClientTest, WithoutASendHandlerQueuedFramesKeepTheirOrderIndexesAndBodies) {
  auto server = StartServer(Echo());
  Connect(*server);
  tcp.SendTcpHanler.Clear();
  engine::LogCapture log;
  // What the echo of one queued command must show. Entries are added in queue order, so entry i
  // belongs to the i-th packet received.
  struct Expect {
    int cmd;
    int index;
    std::int16_t mark;
    Bytes body;
  };
  std::vector<Expect> expected;
  auto pbf = [&](int cmd, Bytes body) {
    ASSERT_TRUE(TcpClient::sendPbf(cmd, body));
    // Reads the counter straight after queueing, while it still holds this command's index.
    expected.push_back({cmd, OutputPacket::s_indexid, 0, std::move(body)});
  };
  auto bare = [&](int cmd) {
    TcpClient::send(cmd);
    // Command 0 is dropped, so no echo is expected for it.
    if (cmd != 0) expected.push_back({cmd, OutputPacket::s_indexid, 0, {}});
  };
  auto object = [&](int cmd, std::int32_t value) {
    auto p = std::make_shared<OutputPacket>(cmd, std::int16_t{3}, 16);
    p->WriteInt(value);
    TcpClient::send(p);
    // An object carries its own index and mark, so they are taken from it.
    expected.push_back({cmd, p->IndexID(), 3, p->Body()});
    // The echo must hold just the 4 bytes WriteInt put in, however long Body() is here.
    expected.back().body.resize(4);
  };
  // Tick 1: frames, an object between them (the frames behind it are joined apart), command 0.
  pbf(1101, Bytes(100, 1));
  bare(1102);
  object(1103, 0x01020304);
  bare(0);
  pbf(1104, Bytes(65522, 4));  // the largest frame
  pbf(1105, {});
  tcp.TickClient();
  EXPECT_EQ(tcp.PendingCount(), 0u);
  EXPECT_TRUE(log.Contains("[TCP]drop packet without frame: command id 0")) << log.All();
  // Tick 2: a send handler sees whole packets of queued frames.
  std::vector<std::pair<int, Bytes>> seen;
  tcp.SendTcpHanler.Add([&](const std::shared_ptr<OutputPacket>& p) { seen.push_back({p->IndexID(), p->BufferData()}); });
  pbf(1106, Bytes(30, 6));
  bare(1107);
  tcp.TickClient();
  ASSERT_EQ(seen.size(), 2u);
  // The entry before the last is 1106, and the last is 1107.
  EXPECT_EQ(seen[0].first, expected[expected.size() - 2].index);
  EXPECT_EQ(seen[0].second.size(), 14u + 30u);
  EXPECT_EQ(seen[1].first, expected.back().index);
  EXPECT_EQ(seen[1].second.size(), 14u);
  // Tick 3 on: no handler again; the echo of 1108 (sent after the handler is added: earlier echoes
  // may have been delivered already) makes the receive handler queue a command.
  tcp.SendTcpHanler.Clear();
  bool replied = false;
  tcp.ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>& p) {
    // Runs on every echo, so `replied` limits it to one reply. The reply also adds to `expected`,
    // within the tick that delivers 1108.
    if (replied || p->CommandID() != 1108) return;
    replied = true;
    pbf(1201, Bytes(7, 9));
  });
  pbf(1108, Bytes(5, 8));
  // Asking for `replied` matters because `expected` grows from 8 entries to 9 when the reply is
  // queued. The second wait then compares with the final size and takes in the echo of 1201.
  ASSERT_TRUE(TickUntil([&] { return received.size() >= expected.size() && replied; }));
  ASSERT_TRUE(TickUntil([&] { return received.size() == expected.size(); }));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The reply is queued during a later tick than 1108, so it is last.
    EXPECT_EQ(received[i]->CommandID(), expected[i].cmd) << i;
    EXPECT_EQ(received[i]->IndexID(), expected[i].index) << i;
    EXPECT_EQ(received[i]->MarkCode(), expected[i].mark) << i;
    EXPECT_EQ(received[i]->Body(), expected[i].body) << i;
  }
  EXPECT_EQ(tcp.PendingCount(), 0u);
}
