// The net module against a real game server and a real HTTP server on loopback: packets at once,
// host events on the following frame, HTTP responses, and nothing after release.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "client/net/Common.h"
#include "client/net/TcpClient.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/scripthost/NetModule.h"
#include "tests/scripthost/ScriptHostFixture.h"
#include "tests/support/HttpServer.h"
#include "tests/support/OneModuleRegistry.h"
#include "tests/support/TcpClientReset.h"
#include "tools/gameserver/GameServer.h"

using Brennic::Net::KelvoraHttpClient;
using Brennic::TCP::TcpClient;

namespace {

class NetModuleTest : public scripthosttest::ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    KelvoraHttpClient::m_pInstance.reset();
    TcpClient::getInstance().disConnect();
  }
  void TearDown() override {
    net.OnRelease();
    testsupport::ResetTcpClient();
    KelvoraHttpClient::m_pInstance.reset();
    ScriptHostTest::TearDown();
  }
  void StartAll(const std::string& extra = "") {
    Start(extra);
    registry = std::make_unique<testsupport::OneModuleRegistry>(module.get());
    ASSERT_TRUE(net.Initialize(registry.get()));
  }
  // One frame as the run state runs it: modules, then the TCP pump, then the HTTP pump.
  void Frame() {
    clock->Advance(1.0 / 30);
    engine::Player::RunFrame();
    module->OnUpdate(1.0f / 30, 1.0f / 30);
    net.OnUpdate(1.0f / 30, 1.0f / 30);
    TcpClient::getInstance().TickClient();
    KelvoraHttpClient::getInstance()->releaseMessage();
  }
  // Frames until `done` holds (ten seconds at most); the calls of every frame are collected.
  bool FramesUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      seen += Calls() + "|";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::string CallsWithoutUpdates() {
    std::string out;
    size_t start = 0;
    while (start < seen.size()) {
      size_t end = seen.find_first_of(";|", start);
      std::string part = seen.substr(start, end - start);
      while (!part.empty() && part.front() == ' ') part.erase(0, 1);
      if (!part.empty() && part.rfind("Update", 0) != 0) out += (out.empty() ? "" : "; ") + part;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }

  NetModule net;
  std::unique_ptr<testsupport::OneModuleRegistry> registry;  // holding just the Lua module, as the run state's would
  std::string seen;
};

TEST_F(NetModuleTest, PacketsArriveAtOnceAndALostConnectionOnceOnTheNextFrame) {
  gameserver::Options options;
  options.echo = true;
  options.closeAfter = 1;
  gameserver::Server server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  StartAll(R"lua(
    function Connect(port)
      local tcp = Brennic.TCP.TcpClient.getInstance()
      tcp.ReceiveTcpHanler = tcp.ReceiveTcpHanler + Brennic.TCP.TcpInputDelegate(function(p)
        record('Own', p.CommandID, p:ReadByteBuffer(p.BodyLength))
      end)
      tcp.ReceiveTcpHanler = tcp.ReceiveTcpHanler + function(p) record('Plain', p.CommandID) end
      tcp:connectWithIP('127.0.0.1', port)
      Brennic.TCP.TcpClient.sendPbf(1001, 'ping')
    end)lua");
  EXPECT_EQ(Calls(), "OnStart");
  module->CallFunction("Connect", {server.Port()});

  // The frame whose pump sees the loss has the packet but not yet the event.
  bool lossSeenByPump = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!lossSeenByPump && std::chrono::steady_clock::now() < deadline) {
    Frame();
    seen += Calls() + "|";
    lossSeenByPump = !net.TcpNetworkErorr.empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(lossSeenByPump);
  EXPECT_EQ(CallsWithoutUpdates(), "OnSocket 1001 0 ping; Own 1001 ping; Plain 1001");
  Frame();
  EXPECT_NE(Calls().find("OnSocket 60002 0 Disconnect"), std::string::npos);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Calls().find("60002"), std::string::npos);
}

TEST_F(NetModuleTest, HttpResponsesReachTheScriptsAsTextAndBytes) {
  testsupport::HttpServer http;
  http.server().Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  http.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.body, "application/octet-stream");
  });
  ASSERT_TRUE(http.Start());
  StartAll(R"lua(
    function Ask(textUrl, echoUrl)
      local c = Brennic.Net.KelvoraHttpClient.getInstance()
      c:get('g1', textUrl)
      c:post('p1', echoUrl, 'raw')
    end)lua");
  Calls();
  module->CallFunction("Ask", {http.Url("/text"), http.Url("/echo")});
  ASSERT_TRUE(FramesUntil([&] { return CallsWithoutUpdates().find("p1") != std::string::npos &&
                                       CallsWithoutUpdates().find("g1") != std::string::npos; }))
      << seen;
  std::string all = CallsWithoutUpdates();
  EXPECT_NE(all.find("Http g1 hello"), std::string::npos) << all;
  EXPECT_NE(all.find("Http p1 raw"), std::string::npos) << all;
}

TEST_F(NetModuleTest, HostEventsKeepTheLatestValueAndWaitForTheNextUpdate) {
  StartAll();
  Calls();
  KelvoraHttpClient* http = KelvoraHttpClient::getInstance();
  http->HttpErrorHandler.Invoke("http://a/1", "first");
  http->HttpErrorHandler.Invoke("http://a/2", "second");
  http->ReceiveNetDetectionHandler.Invoke("{\"ok\":1}");
  EXPECT_EQ(Calls(), "");
  net.OnUpdate(0, 0);
  EXPECT_EQ(Calls(), "OnSocket 60005 http://a/2 second; OnSocket 60006 0 {\"ok\":1}");
  http->HttpErrorHandler.Invoke("http://a/3", "");
  net.OnUpdate(0, 0);
  EXPECT_EQ(Calls(), "");  // an empty error text is not passed on

  // Byte responses: bytes as a string, none as an empty string; anything else is a failed
  // request of that id, passed on with the next update.
  http->ReceiveHttpBytesHandler.Invoke("b1", std::any(Brennic::Net::Bytes{'o', 'k'}));
  http->ReceiveHttpBytesHandler.Invoke("b2", std::any());
  EXPECT_EQ(Calls(), "Http b1 ok; Http b2 ");
  EXPECT_NO_THROW(http->ReceiveHttpBytesHandler.Invoke("b3", std::any(42)));
  EXPECT_EQ(Calls(), "");
  net.OnUpdate(0, 0);
  EXPECT_EQ(Calls(), "OnSocket 60005 b3 the bytes response of b3 holds no bytes");

  // After release nothing reaches the module, and pending texts are dropped.
  TcpClient::getInstance().TcpErrorHandler.Invoke("Disconnect");
  net.OnRelease();
  EXPECT_TRUE(http->ReceiveHttpHandler.Empty());
  EXPECT_TRUE(http->HttpErrorHandler.Empty());
  EXPECT_TRUE(TcpClient::getInstance().ReceiveTcpHanler.Empty());
  net.OnUpdate(0, 0);
  EXPECT_EQ(Calls(), "");
}

}  // namespace
