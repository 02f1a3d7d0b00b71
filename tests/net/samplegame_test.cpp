// The game server's sample-game answers, read and written by protoc from the sample's schema:
// what protoc encodes the server reads, and what the server writes protoc decodes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tools/gameserver/SampleGame.h"
#include "net_test_util.h"

using namespace nettest;
using Brennic::TCP::Client;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// protoc --encode/--decode=sample.TYPE over `input`.
std::string Protoc(const std::string& mode, const std::string& input) {
  TempDir dir("pc-sample-pb");
  const std::string in = dir.Write("in", input);
  // The shell does the redirecting, and protoc's messages go to a file of their own, so they never
  // mix with the encoded bytes in `out`.
  const std::string cmd = std::string(PC_PROTOC) + " --proto_path=" + SAMPLE_PROTO_DIR + " " + mode +
                          " sample.proto < " + in + " > " + (dir / "out") + " 2> " + (dir / "err");
  // A failed run is recorded with protoc's own message, yet the function still returns what `out`
  // holds, since ASSERT cannot be used where a value is returned.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir / "err");
  return ReadFile(dir / "out");
}

// Turns protobuf text such as `version: 3` into wire bytes. They may include zero bytes, so they
// are copied by iterator and not as a C string.
Bytes Encode(const std::string& type, const std::string& text) {
  const std::string out = Protoc("--encode=sample." + type, text);
  return Bytes(out.begin(), out.end());
}

// protoc's text form of a message as field -> value (strings without their quotes).
std::map<std::string, std::string> Decode(const std::string& type, const Bytes& body) {
  std::istringstream lines(Protoc("--decode=sample." + type, std::string(body.begin(), body.end())));
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(lines, line);) {
    // A scalar field prints as `uid: 5`, one to a line. A line without ": ", such as a closing
    // brace, holds no value and is skipped.
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 2);
    // Removes the outer quotes only: `"demo"` has 6 characters, and substr(1, 4) leaves demo.
    // Escapes inside stay as protoc wrote them.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    fields[line.substr(0, colon)] = value;
  }
  return fields;
}

// Uses the system clock, not the steady one, because the result is compared with the server's time
// of day.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Answer {
  int cmd = 0;
  int errorCode = 0;
  Bytes body;
};

// Sends one request to a sample server and returns the head fields and body of its answer.
Answer Ask(gameserver::Server& server, int cmd, const Bytes& body) {
  Client client;
  Events ev;
  // Every call opens its own connection, so the first Data event can only belong to this request.
  EXPECT_TRUE(ConnectTo(client, ev, server.Port()));
  EXPECT_TRUE(client.Send(Frame(cmd, body)));
  Answer a;
  if (!ev.WaitFor(client, EventType::Data)) {
    // The default answer goes back after the failure is recorded, so the caller's checks run on
    // zeros instead of indexing an empty payload list.
    ADD_FAILURE() << "no answer to " << cmd;
    return a;
  }
  const Bytes payload = ev.Payloads()[0];  // head (10 bytes) and body; the length field is gone
  EXPECT_GE(payload.size(), 10u);
  // The head is little-endian: bytes e9 03 give 0x03e9, which is 1001.
  a.cmd = payload[0] | payload[1] << 8;
  // The cast restores the sign: bytes fc ff are 65532 as an int and -4 as an int16.
  a.errorCode = static_cast<std::int16_t>(payload[8] | payload[9] << 8);
  a.body.assign(payload.begin() + 10, payload.end());
  return a;
}

gameserver::Options SampleOptions() {
  gameserver::Options o;
  o.sample = true;
  return o;
}

}  // namespace

TEST(SampleGameServer, LogInAnswersWithTheAccountItsUidAndTheServerTime) {
  auto server = StartServer(SampleOptions());
  const std::int64_t before = NowMs();
  const Answer a = Ask(*server, gameserver::sample::kLogin,
                       Encode("LoginReq", "account: \"demo\" token: \"t0k\" version: 3"));
  const std::int64_t after = NowMs();
  EXPECT_EQ(a.cmd, gameserver::sample::kLogin);
  EXPECT_EQ(a.errorCode, 0);
  // operator[] inserts an empty string for an absent field, so presence has to be tested with
  // count() before the field is read that way.
  auto resp = Decode("LoginResp", a.body);
  EXPECT_EQ(resp.count("code"), 0u);  // 0, left out on the wire
  EXPECT_EQ(resp["nickname"], "demo");
  EXPECT_EQ(resp["uid"], std::to_string(gameserver::sample::UidFor("demo")));
  EXPECT_NE(resp["motd"].find("demo"), std::string::npos);
  const std::int64_t serverTime = std::stoll(resp["server_time"]);
  EXPECT_GE(serverTime, before);
  EXPECT_LE(serverTime, after);
  // Another account, another (stable) uid.
  EXPECT_NE(gameserver::sample::UidFor("demo"), gameserver::sample::UidFor("demo2"));
  // This log-in comes over a new connection and without a token, so an equal uid shows that it
  // depends on neither.
  const Answer again = Ask(*server, gameserver::sample::kLogin, Encode("LoginReq", "account: \"demo\""));
  EXPECT_EQ(Decode("LoginResp", again.body)["uid"], resp["uid"]);
}

TEST(SampleGameServer, HeartbeatEchoesTheClientTimeBesideTheServerTime) {
  auto server = StartServer(SampleOptions());
  // One value needs more than 32 bits, one is negative, and one is the default.
  for (const char* clientTime : {"1234567890123", "-5", "0"}) {
    SCOPED_TRACE(clientTime);
    const std::int64_t before = NowMs();
    const Answer a = Ask(*server, gameserver::sample::kHeartbeat,
                         Encode("HeartbeatReq", std::string("client_time: ") + clientTime));
    EXPECT_EQ(a.errorCode, 0);
    auto resp = Decode("HeartbeatResp", a.body);
    // A zero may be left out of the answer, so an absent field counts as "0".
    EXPECT_EQ(resp.count("client_time") ? resp["client_time"] : "0", clientTime);
    EXPECT_GE(std::stoll(resp["server_time"]), before);
    EXPECT_LE(std::stoll(resp["server_time"]), NowMs());
  }
}

TEST(SampleGameServer, RefusesBadRequestsAndLeavesOtherCommandsAlone) {
  struct Case {
    const char* what;
    int cmd;
    Bytes body;
    int errorCode;
    bool emptyBody;
  };
  // 0x0a opens field 1 as a string whose length byte promises 5 bytes, but one follows. A varint
  // has at most 10 bytes, so eleven of 0xff never end one. Malformed requests get an empty body,
  // while a log-in without an account is readable and gets a full answer.
  const Case cases[] = {
      {"log-in without account", 1001, {}, gameserver::sample::kNoAccount, false},
      {"truncated string", 1001, {0x0a, 0x05, 'a'}, gameserver::sample::kMalformed, true},
      {"field number 0", 1002, {0x00, 0x01}, gameserver::sample::kMalformed, true},
      {"endless varint", 1002, Bytes(11, 0xff), gameserver::sample::kMalformed, true},
      {"another command", 1099, {1, 2, 3}, 0, true},
  };
  // All cases share one server, so a refused request must leave it able to answer the next.
  auto server = StartServer(SampleOptions());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = Ask(*server, c.cmd, c.body);
    EXPECT_EQ(a.cmd, c.cmd);
    EXPECT_EQ(a.errorCode, c.errorCode);
    EXPECT_EQ(a.body.empty(), c.emptyBody);
  }
  // The refusal is also given inside the message, with a text beside its code.
  auto resp = Decode("LoginResp", Ask(*server, 1001, {}).body);
  EXPECT_EQ(resp["code"], "1");
  EXPECT_FALSE(resp["motd"].empty());
}

TEST(SampleGameServer, WithoutTheSwitchTheCommandsAreAnsweredPlainly) {
  // Without the sample option a log-in is a command like any other, and its body comes back byte
  // for byte.
  auto server = StartServer(Echo());
  const Bytes req = Encode("LoginReq", "account: \"demo\"");
  const Answer a = Ask(*server, gameserver::sample::kLogin, req);
  EXPECT_EQ(a.errorCode, 0);
  EXPECT_EQ(a.body, req);
  gameserver::Options o;
  std::string error;
  ASSERT_TRUE(gameserver::ParseArgs({"--sample"}, o, error)) << error;
  EXPECT_TRUE(o.sample);
}
