/*
 * Checks the game server tool at three levels: as a child process judged by its port, its answers
 * and its exit status, through its argument parser alone, and as an in-process server on loopback.
 * Where a client takes part, it connects first, sends frames, and its events are pumped into an
 * Events collector until the expected kind has arrived. Waits carry a time bound, so a server that
 * hangs fails the test and doesn't block the run.
 */
#include <gtest/gtest.h>

#include "tools/gameserver/ChildProcess.h"
#include "tools/gameserver/GameServer.h"
#include "net_test_util.h"

using namespace nettest;
using Brennic::TCP::Client;

TEST(GameServerTool, PrintsItsPortAnswersAndStopsByItself) {
  gameserver::ChildServer child;
  std::string error;
  ASSERT_TRUE(child.Start(GAMESERVER_PATH, {"--echo", "--max-seconds", "1"}, 10s, error)) << error;
  Client client;
  Events ev;
  ASSERT_TRUE(ConnectTo(client, ev, child.Port()));
  const Bytes frame = Frame(1001, {1, 2, 3});
  ASSERT_TRUE(client.Send(frame));
  ASSERT_TRUE(ev.WaitFor(client, EventType::Data));
  // The frame is 4 length bytes, a 10-byte head and 3 body bytes. A Data event carries the payload
  // without the length, so 13 of the 17 bytes are compared.
  EXPECT_EQ(ev.Payloads()[0], Bytes(frame.begin() + 4, frame.end()));
  EXPECT_EQ(child.WaitExit(20s), 0);
  ASSERT_TRUE(ev.WaitFor(client, EventType::Disconnected));  // it closed its connections too
}

TEST(GameServerTool, RefusesOtherThanLoopbackAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Exit status 1 stands for a host that is refused, 2 for arguments that don't parse or are out
  // of range.
  const Case cases[] = {{{"--host", "8.8.8.8"}, 1}, {{"--bogus"}, 2}, {{"--burst", "0"}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    gameserver::ChildServer child;
    std::string error;
    EXPECT_FALSE(child.Start(GAMESERVER_PATH, c.args, 10s, error));
    // The exit status must stay readable after Start has failed.
    EXPECT_EQ(child.WaitExit(10s), c.status);
  }
}

TEST(GameServerTool, ParsesEveryOption) {
  gameserver::Options o;
  std::string error;
  ASSERT_TRUE(gameserver::ParseArgs({"--host", "::1", "--port", "4000", "--max-seconds", "2.5", "--echo",
                                     "--error-code", "-3", "--delay-ms", "7", "--burst", "4", "--answer-every", "2",
                                     "--close-after", "9", "--send-length", "-5", "--drop-mid"},
                                    o, error))
      << error;
  EXPECT_EQ(o.host, "::1");
  EXPECT_EQ(o.port, 4000);
  EXPECT_DOUBLE_EQ(o.maxSeconds, 2.5);
  EXPECT_TRUE(o.echo);
  EXPECT_EQ(o.errorCode, -3);
  EXPECT_EQ(o.delayMs, 7);
  EXPECT_EQ(o.burst, 4);
  EXPECT_EQ(o.answerEvery, 2);
  EXPECT_EQ(o.closeAfter, 9);
  EXPECT_EQ(o.sendLength, -5);
  EXPECT_TRUE(o.dropMid);
  ASSERT_TRUE(gameserver::ParseArgs({"--short-payload"}, o, error));
  // o held -5 before this call, so the 5 comes from --short-payload.
  EXPECT_EQ(o.sendLength, 5);
  // Only the first element names its type, because the list's element type can't be deduced from
  // bare braces. The cases are a port above 65535, a zero duration, a non-number, a missing value
  // and a length that is too large.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "70000"}, {"--max-seconds", "0"},
                                       {"--send-length", "x"}, {"--delay-ms"}, {"--send-length", "2000000"}}) {
    SCOPED_TRACE(bad[0]);
    EXPECT_FALSE(gameserver::ParseArgs(bad, o, error));
  }
}

TEST(GameServerTool, AnswersOnlyEveryNthRequest) {
  gameserver::Options options;
  options.answerEvery = 3;
  auto server = StartServer(options);
  Client client;
  Events ev;
  ASSERT_TRUE(ConnectTo(client, ev, server->Port()));
  std::vector<Bytes> frames;
  for (int i = 0; i < 6; ++i) {
    frames.push_back(Frame(40 + i, {9, 9}));
    ASSERT_TRUE(client.Send(frames.back()));
  }
  ASSERT_TRUE(ev.WaitFor(client, EventType::Data, 2));
  ASSERT_TRUE(WaitUntil([&] { return server->FramesReceived() == 6; }));
  client.Disconnect();
  ASSERT_TRUE(ev.WaitFor(client, EventType::Disconnected));
  // With answerEvery 3, requests 3 and 6 are answered: payload 0 belongs to frames[2] (command 42)
  // and payload 1 to frames[5] (command 45). Frame bytes 4 to 13 are the head without its length
  // prefix.
  auto payloads = ev.Payloads();
  ASSERT_EQ(payloads.size(), 2u);
  // Without --echo an answer is the request's head with an empty body.
  for (int k = 0; k < 2; ++k) EXPECT_EQ(payloads[k], Bytes(frames[2 + 3 * k].begin() + 4, frames[2 + 3 * k].begin() + 14));
  EXPECT_EQ(payloads[0][0], 42);
}
