#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "client/net/Client.h"
#include "client/net/Common.h"
#include "client/net/TcpSocket.h"
#include "engine/core/Log.h"
#include "net_test_util.h"

using namespace nettest;
using Brennic::TCP::Client;
using Brennic::TCP::Common;
using Brennic::TCP::SafeQueue;
using Brennic::TCP::TcpSocket;
using Brennic::TCP::WakeEvent;

namespace {

Bytes PayloadOf(const Bytes& frame) { return Bytes(frame.begin() + 4, frame.end()); }

bool WorkersDone() {
  return WaitUntil([] { return Common::ActiveWorkerThreads() == 0; });
}

// A listener that never accepts. With `full`, its accept queue is taken by a filler connection,
// so that a further connect hangs until it is aborted; otherwise connects complete but nobody
// ever reads what they send.
struct HangingListener {
  int listenFd = -1;
  int filler = -1;
  int port = 0;
  explicit HangingListener(bool full) {
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listenFd, full ? 0 : 4);
    socklen_t len = sizeof(a);
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    if (!full) return;
    filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }
  ~HangingListener() {
    if (filler >= 0) ::close(filler);
    ::close(listenFd);
  }
};

}  // namespace

TEST(Transport, ConnectedThenEchoedFramesInOrderThenOneDisconnected) {
  auto server = StartServer(Echo());
  Client client;
  EXPECT_FALSE(client.Connected());
  client.Connect("127.0.0.1", server->Port());
  Events ev;
  ASSERT_TRUE(ev.WaitFor(client, EventType::Connected));
  EXPECT_TRUE(client.Connected());
  EXPECT_FALSE(client.Connecting());

  std::vector<Bytes> frames;
  for (int i = 0; i < 20; ++i) frames.push_back(Frame(100 + i, Bytes(static_cast<std::size_t>(i * 37), Bytes::value_type(i))));
  for (const auto& f : frames) ASSERT_TRUE(client.Send(f));
  ASSERT_TRUE(ev.WaitFor(client, EventType::Data, 20));
  ASSERT_EQ(ev.all.front().eventType, EventType::Connected);
  auto payloads = ev.Payloads();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(payloads[i], PayloadOf(frames[i])) << i;

  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  ASSERT_TRUE(WorkersDone());
  ev.Drain(client);
  EXPECT_EQ(ev.Count(EventType::Connected), 1);
  EXPECT_EQ(ev.Count(EventType::Disconnected), 1);
  EXPECT_EQ(ev.all.back().eventType, EventType::Disconnected);
}

TEST(Transport, IncomingLengthFieldsAtAndBeyondTheLimits) {
  struct Case {
    std::int32_t length;
    bool accepted;
    const char* log;  // expected line, if any
  };
  const Case cases[] = {
      {0, true, nullptr},
      {65536, true, nullptr},
      {65537, false, "ReadMessageBlocking: possible allocation attack with a header of: 65537 bytes."},
      {-5, false, "ReceiveLoop: finished receive function for connectionId=0 reason: negative message size -5"},
      {INT32_MIN, false, "reason: negative message size -2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    engine::LogCapture log;
    auto options = Echo();
    options.sendLength = c.length;
    auto server = StartServer(options);
    Client client;
    client.Connect("127.0.0.1", server->Port());
    Events ev;
    if (c.accepted) {
      ASSERT_TRUE(ev.WaitFor(client, EventType::Data));
      EXPECT_EQ(ev.Payloads()[0].size(), static_cast<std::size_t>(c.length));
      // The connection stays usable after it.
      const Bytes later = Frame(7, {1, 2});
      ASSERT_TRUE(client.Send(later));
      ASSERT_TRUE(ev.WaitFor(client, EventType::Data, 2));
      EXPECT_EQ(ev.Payloads()[1], PayloadOf(later));
      EXPECT_EQ(ev.Count(EventType::Disconnected), 0);
    } else {
      ASSERT_TRUE(ev.WaitFor(client, EventType::Disconnected));
      ASSERT_TRUE(WorkersDone());
      ev.Drain(client);
      EXPECT_EQ(ev.Count(EventType::Data), 0);
      EXPECT_EQ(ev.Count(EventType::Disconnected), 1);
      EXPECT_FALSE(client.Connected());
      EXPECT_TRUE(log.Contains(c.log)) << log.All();
    }
  }
}

// A pump waiting in WaitForMessage receives in the receive thread's place while that thread waits
// for the socket: every frame still arrives whole and in order (frames larger than the receive
// buffers' leftovers included), and what ends a connection is still reported once, with its line.
TEST(Transport, AWaitingPumpGetsEveryFrameInOrderAndEveryEnd) {
  {
    auto server = StartServer(Echo());
    Client client;
    client.Connect("127.0.0.1", server->Port());
    Events ev;
    ASSERT_TRUE(ev.PumpFor(client, EventType::Connected));
    std::vector<Bytes> frames;
    for (int i = 0; i < 60; ++i) {
      const std::size_t body = i % 3 == 0 ? 65536 - 14 - static_cast<std::size_t>(i) : static_cast<std::size_t>(i * 101);
      frames.push_back(Frame(200 + i, Bytes(body, Bytes::value_type(i))));
    }
    for (std::size_t at = 0; at < frames.size(); ++at) {
      ASSERT_TRUE(client.Send(frames[at]));
      if (at % 7 == 0) {
        ASSERT_TRUE(ev.PumpFor(client, EventType::Data, static_cast<int>(at) + 1));
      }
    }
    ASSERT_TRUE(ev.PumpFor(client, EventType::Data, static_cast<int>(frames.size())));
    const auto payloads = ev.Payloads();
    ASSERT_EQ(payloads.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(payloads[i], PayloadOf(frames[i])) << i;
    EXPECT_EQ(ev.Count(EventType::Disconnected), 0);
  }
  struct Case {
    const char* name;
    gameserver::Options options;
    const char* log;
  };
  auto with = [](auto set) {
    auto o = Echo();
    set(o);
    return o;
  };
  const Case cases[] = {
      {"bad length", with([](gameserver::Options& o) { o.sendLength = 65537; }),
       "ReadMessageBlocking: possible allocation attack with a header of: 65537 bytes."},
      {"negative length", with([](gameserver::Options& o) { o.sendLength = -5; }),
       "ReceiveLoop: finished receive function for connectionId=0 reason: negative message size -5"},
      {"closed after two", with([](gameserver::Options& o) { o.closeAfter = 2; }), nullptr},
      {"dropped mid-frame", with([](gameserver::Options& o) { o.dropMid = true; }), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    auto server = StartServer(c.options);
    Client client;
    client.Connect("127.0.0.1", server->Port());
    Events ev;
    ASSERT_TRUE(ev.PumpFor(client, EventType::Connected));
    // (A server that ends the connection at once may have ended it before these.)
    client.Send(Frame(5, {1}));
    client.Send(Frame(6, {2}));
    ASSERT_TRUE(ev.PumpFor(client, EventType::Disconnected));
    ASSERT_TRUE(WorkersDone());
    ev.Drain(client);
    EXPECT_EQ(ev.Count(EventType::Disconnected), 1);
    EXPECT_EQ(ev.all.back().eventType, EventType::Disconnected);
    if (c.options.closeAfter == 2) {
      EXPECT_EQ(ev.Count(EventType::Data), 2);
    }
    if (c.options.dropMid) {
      EXPECT_EQ(ev.Count(EventType::Data), 0);  // half a frame is no frame
    }
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log)) << log.All();
    }
  }
}

// With a byte budget smaller than one receive, a waiting pump stages only what the budget takes
// and leaves the rest to the receive thread, which delivers it once there is room.
TEST(Transport, AWaitingPumpKeepsToTheByteBudget) {
  FloodServer flood;
  Client client;
  constexpr std::size_t kBudget = 4 << 10;
  client.ReceiveQueueBytes = kBudget;
  client.Connect("127.0.0.1", flood.port);
  const std::size_t oneFrame = sizeof(Message) + flood.payloadSize;
  Events ev;
  for (int round = 0; round < 50; ++round) {
    client.WaitForMessage(2000);
    EXPECT_LE(client.ReceiveQueueBytesHeld(), kBudget + oneFrame);
    ev.Drain(client);
  }
  EXPECT_GT(ev.Count(EventType::Data), 50);
  for (const Bytes& p : ev.Payloads()) ASSERT_EQ(p.size(), flood.payloadSize);
  client.Disconnect();
  EXPECT_TRUE(WorkersDone());
}

TEST(Transport, OutgoingFrameOverTheLimitIsRefusedAndTheConnectionStays) {
  auto server = StartServer(Echo());
  Client client;
  Events ev;
  ASSERT_TRUE(ConnectTo(client, ev, server->Port()));
  engine::LogCapture log;
  Bytes biggest = Frame(9, Bytes(65536 - 14, 0x5A));
  ASSERT_EQ(biggest.size(), 65536u);
  EXPECT_FALSE(client.Send(Frame(9, Bytes(65537 - 14, 0x5A))));
  EXPECT_TRUE(log.Has(engine::LogType::Error, "Client.Send: message too big: 65537. Limit: 65536"));
  EXPECT_TRUE(client.Send(biggest));
  ASSERT_TRUE(ev.WaitFor(client, EventType::Data));
  EXPECT_EQ(ev.Payloads()[0], PayloadOf(biggest));
  EXPECT_TRUE(client.Connected());
}

TEST(Transport, SendWhileNotConnectedIsRefused) {
  engine::LogCapture log;
  Client client;
  EXPECT_FALSE(client.Send(Frame(1)));
  EXPECT_TRUE(log.Has(engine::LogType::Warning, "Client.Send: not connected!"));
  client.Disconnect();  // idle: nothing happens
  Events ev;
  ev.Drain(client);
  EXPECT_TRUE(ev.all.empty());
}

TEST(Transport, ClosedPortGivesOneDisconnectedAndNoConnected) {
  engine::LogCapture log;
  const int port = ClosedPort();
  Client client;
  client.Connect("127.0.0.1", port);
  Events ev;
  ASSERT_TRUE(ev.WaitFor(client, EventType::Disconnected));
  ASSERT_TRUE(WorkersDone());
  ev.Drain(client);
  ASSERT_EQ(ev.all.size(), 1u);
  EXPECT_FALSE(client.Connecting());
  EXPECT_TRUE(log.Has(engine::LogType::Log, "Client Recv: failed to connect to ip=127.0.0.1 port=" +
                                                std::to_string(port) + " reason=Connection refused"))
      << log.All();
}

TEST(Transport, SecondConnectWhileConnectingOrConnectedDoesNothing) {
  auto server = StartServer(Echo());
  Client client;
  client.Connect("127.0.0.1", server->Port());
  client.Connect("127.0.0.1", server->Port());
  Events ev;
  ASSERT_TRUE(ev.WaitFor(client, EventType::Connected));
  client.Connect("127.0.0.1", server->Port());
  ASSERT_TRUE(client.Send(Frame(3)));
  ASSERT_TRUE(ev.WaitFor(client, EventType::Data));  // the server has seen every connection by now
  EXPECT_EQ(server->ConnectionsAccepted(), 1);
  EXPECT_EQ(ev.Count(EventType::Connected), 1);
}

TEST(Transport, DisconnectDuringAConnectAttemptStopsIt) {
  HangingListener listener(true);
  Client client;
  client.Connect("127.0.0.1", listener.port);
  ASSERT_TRUE(client.Connecting());
  ASSERT_EQ(Common::ActiveWorkerThreads(), 1);
  client.Disconnect();
  EXPECT_FALSE(client.Connecting());
  EXPECT_FALSE(client.Connected());
  ASSERT_TRUE(WorkersDone());
  Events ev;
  ev.Drain(client);
  EXPECT_EQ(ev.Count(EventType::Connected), 0);
  EXPECT_LE(ev.Count(EventType::Disconnected), 1);
}

TEST(Transport, PeerThatStopsReadingEndsTheConnectionAfterTheSendTimeout) {
  HangingListener listener(false);
  Client client;
  client.SendTimeout = 200;
  client.Connect("127.0.0.1", listener.port);
  Events ev;
  ASSERT_TRUE(ev.WaitFor(client, EventType::Connected));
  engine::LogCapture log;
  // Far more than the socket buffers of both ends hold. On a slow machine the send timeout may
  // end the connection before all of it is queued: a send is refused only once it has ended.
  int sent = 0;
  while (sent < 400 && client.Send(Frame(1, Bytes(65536 - 14, 1)))) ++sent;
  ASSERT_TRUE(ev.WaitFor(client, EventType::Disconnected, 1, 20s));
  EXPECT_GT(sent, 4) << "frames beyond what the socket buffers take were queued";
  EXPECT_TRUE(log.Has(engine::LogType::Log, "Send: stream.Write exception: send timed out")) << log.All();
  EXPECT_FALSE(client.Connected());
  EXPECT_TRUE(WorkersDone());
}

TEST(Transport, ServerCloseComesAfterEveryFrameSentBeforeIt) {
  auto options = Echo();
  options.closeAfter = 3;
  options.burst = 2;
  auto server = StartServer(options);
  Client client;
  Events ev;
  ASSERT_TRUE(ConnectTo(client, ev, server->Port()));
  std::vector<Bytes> frames;
  for (int i = 0; i < 5; ++i) {
    frames.push_back(Frame(10 + i));
    client.Send(frames.back());
  }
  ASSERT_TRUE(ev.WaitFor(client, EventType::Disconnected));
  ASSERT_TRUE(WorkersDone());
  ev.Drain(client);
  ASSERT_EQ(ev.all.size(), 8u);  // Connected, 3 requests answered twice, Disconnected
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ev.all[1 + i].data, PayloadOf(frames[i / 2])) << i;
  EXPECT_EQ(ev.all.back().eventType, EventType::Disconnected);
  EXPECT_FALSE(client.Connected());
}

TEST(Transport, ConnectionDroppedInTheMiddleOfAFrameDeliversNoPartialFrame) {
  auto options = Echo();
  options.dropMid = true;
  auto server = StartServer(options);
  Client client;
  Events ev;
  ASSERT_TRUE(ConnectTo(client, ev, server->Port()));
  ASSERT_TRUE(client.Send(Frame(5, Bytes(100, 1))));
  ASSERT_TRUE(ev.WaitFor(client, EventType::Disconnected));
  EXPECT_EQ(ev.Count(EventType::Data), 0);
}

TEST(Transport, Ipv6LoopbackAndLocalhost) {
  struct Case {
    const char* serverHost;
    const char* connectTo;
    bool ipv6;
  };
  for (const Case& c : {Case{"::1", "::1", false}, Case{"::1", "::1", true}, Case{"127.0.0.1", "localhost", false},
                        Case{"localhost", "localhost", true}}) {
    SCOPED_TRACE(std::string(c.serverHost) + " <- " + c.connectTo);
    auto options = Echo();
    options.host = c.serverHost;
    auto server = StartServer(options);
    Client client;
    client.Connect(c.ipv6, c.connectTo, server->Port());
    Events ev;
    ASSERT_TRUE(ev.WaitFor(client, EventType::Connected));
    const Bytes frame = Frame(77, {4, 5, 6});
    ASSERT_TRUE(client.Send(frame));
    ASSERT_TRUE(ev.WaitFor(client, EventType::Data));
    EXPECT_EQ(ev.Payloads()[0], PayloadOf(frame));
  }
}

TEST(Transport, EveryResolvedAddressIsTriedInTurn) {
  auto server = StartServer(Echo());  // 127.0.0.1 only: the same port on ::1 refuses
  std::vector<sockaddr_storage> addresses;
  std::string error;
  ASSERT_TRUE(TcpSocket::Resolve("::1", server->Port(), false, addresses, error)) << error;
  std::vector<sockaddr_storage> v4;
  ASSERT_TRUE(TcpSocket::Resolve("127.0.0.1", server->Port(), false, v4, error)) << error;
  addresses.insert(addresses.end(), v4.begin(), v4.end());

  TcpSocket socket;
  ASSERT_TRUE(socket.ConnectAny(addresses, error)) << error;
  EXPECT_TRUE(socket.Connected());
  WaitUntil([&] { return server->ConnectionsAccepted() == 1; });
  EXPECT_EQ(server->ConnectionsAccepted(), 1);

  TcpSocket refused;
  EXPECT_FALSE(refused.ConnectAny({addresses[0]}, error));
  EXPECT_EQ(error, "Connection refused");
}

TEST(Transport, FramesQueuedBetweenTwoWakeUpsGoOutInOneWrite) {
  auto server = StartServer(Echo());
  TcpSocket socket;
  std::string error;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server->Port(), false, error)) << error;
  SafeQueue<Bytes> queue;
  WakeEvent pending;
  std::vector<Bytes> frames;
  for (int i = 0; i < 5; ++i) {
    frames.push_back(Frame(200 + i, Bytes(static_cast<std::size_t>(i), 9)));
    queue.Enqueue(frames.back());
  }
  pending.Set();
  std::thread sender([&] { Common::SendLoop(0, socket, queue, pending); });

  Bytes content;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Common::ReadMessageBlocking(socket.GetStream(), 65536, content));
    EXPECT_EQ(content, PayloadOf(frames[i])) << i;
  }
  EXPECT_EQ(socket.GetStream().Writes(), 1u);

  // A later batch is written once more.
  const Bytes a = Frame(300), b = Frame(301, {1});
  queue.Enqueue(a);
  queue.Enqueue(b);
  pending.Set();
  for (const Bytes* f : {&a, &b}) {
    ASSERT_TRUE(Common::ReadMessageBlocking(socket.GetStream(), 65536, content));
    EXPECT_EQ(content, PayloadOf(*f));
  }
  EXPECT_EQ(socket.GetStream().Writes(), 2u);
  pending.Interrupt();
  sender.join();
  EXPECT_FALSE(socket.Connected());  // the send loop closes the socket when it ends
}

TEST(Transport, ReconnectStartsWithAFreshReceiveQueue) {
  auto server = StartServer(Echo());
  Client client;
  Events ev;
  ASSERT_TRUE(ConnectTo(client, ev, server->Port()));
  ASSERT_TRUE(client.Send(Frame(1)));
  ASSERT_TRUE(WaitUntil([&] { return client.ReceiveQueueCount() == 1; }));
  client.Disconnect();
  ASSERT_TRUE(WorkersDone());
  client.Connect("127.0.0.1", server->Port());
  Events second;
  ASSERT_TRUE(second.WaitFor(client, EventType::Connected));
  EXPECT_EQ(second.all.size(), 1u);  // nothing left over from the first connection
  const Bytes frame = Frame(2);
  ASSERT_TRUE(client.Send(frame));
  ASSERT_TRUE(second.WaitFor(client, EventType::Data));
  EXPECT_EQ(second.Payloads()[0], PayloadOf(frame));
}

TEST(Transport, AFloodingServerIsHeldAtTheReceiveQueuesByteBudget) {
  FloodServer flood;
  Client client;
  constexpr std::size_t kBudget = 64 << 10;
  client.ReceiveQueueBytes = kBudget;
  client.Connect("127.0.0.1", flood.port);
  // Nobody drains: the queue fills to its budget, then the receive thread stops reading and the
  // server's socket stays full.
  ASSERT_TRUE(WaitUntil([&] { return client.ReceiveQueueBytesHeld() >= kBudget && flood.stalls.load() > 0; }));
  const std::size_t held = client.ReceiveQueueBytesHeld();
  const std::size_t oneFrame = sizeof(Message) + flood.payloadSize;
  EXPECT_LE(held, kBudget + oneFrame);
  const int stalled = flood.stalls.load();
  ASSERT_TRUE(WaitUntil([&] { return flood.stalls.load() > stalled + 2; }));  // still pushed back
  EXPECT_EQ(client.ReceiveQueueBytesHeld(), held);

  // Draining makes room: frames keep coming, and the queue stays within its budget. The first
  // drain takes what was held at the budget, and each later one what is queued when it starts (the
  // receive thread refills as fast as a slow consumer drains, so "until empty" could go on for as
  // long as the server floods, past every bound of the wait).
  Events ev;
  ev.Drain(client, client.ReceiveQueueCount());
  const int first = ev.Count(EventType::Data);
  EXPECT_GT(first, 0);
  ASSERT_TRUE(WaitUntil([&] {
    EXPECT_LE(client.ReceiveQueueBytesHeld(), kBudget + oneFrame);
    ev.Drain(client, client.ReceiveQueueCount());  // what is there now, not what keeps coming
    return ev.Count(EventType::Data) > 4 * first;
  }));
  for (const Bytes& p : ev.Payloads()) ASSERT_EQ(p.size(), flood.payloadSize);

  // A receive thread waiting for room ends with the connection.
  ASSERT_TRUE(WaitUntil([&] { return client.ReceiveQueueBytesHeld() >= kBudget; }));
  client.Disconnect();
  EXPECT_TRUE(WorkersDone());
}
