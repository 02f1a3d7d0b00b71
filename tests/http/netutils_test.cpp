// NetWorkUtils: the engine's reachability, resolution texts and the ping check, on this machine.
#include <gtest/gtest.h>

#include "client/host/TaskRunner.h"
#include "client/net/http/NetWorkUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/net/Ping.h"
#include "engine/net/Reachability.h"

namespace {

using Brennic::Net::NetWorkUtils;
using engine::net::Reachability;
using engine::net::ReachabilitySetting;

class NetUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock_ = engine::Time::UseManualClock();
  }
  void TearDown() override {
    Reachability::Force(ReachabilitySetting::Automatic);
    engine::Application::SetReachabilityProvider(nullptr);
    engine::Player::ResetWorld();
  }
  std::shared_ptr<engine::ManualClock> clock_;
};

TEST_F(NetUtils, ConnectedFollowsTheEngineReachability) {
  Reachability::Install();
  const std::pair<ReachabilitySetting, bool> cases[] = {
      {ReachabilitySetting::LocalNetwork, true}, {ReachabilitySetting::CarrierData, true}, {ReachabilitySetting::None, false}};
  for (auto [setting, connected] : cases) {
    engine::LogCapture log;
    Reachability::Force(setting);
    EXPECT_EQ(NetWorkUtils::IsConnectedNetwork(), connected);
    EXPECT_EQ(log.Contains("reports no network"), !connected);
  }
}

TEST_F(NetUtils, ResolveGivesFirstAddressInItsTextForm) {
  std::string error = "stale";
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("127.0.0.1", error), "127.0.0.1");
  EXPECT_EQ(error, "");
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("::1", error), "0000:0000:0000:0000:0000:0000:0000:0001");
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("fe80::ab:c", error), "fe80:0000:0000:0000:0000:0000:00ab:000c");
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("", error), "");
  EXPECT_EQ(error.rfind("11001>>", 0), 0u) << error;
  EXPECT_GT(error.size(), 7u);
}

TEST_F(NetUtils, PingCheckReportsTimeOrMinusOne) {
  int time = -2;
  std::string error = "unset";
  auto handle = Brennic::TaskRunner::AddTask(NetWorkUtils::PingCheck("127.0.0.1", [&](int t, const std::string& e) {
    time = t;
    error = e;
  }));
  if (engine::net::Ping::Allowed()) {
    for (int i = 0; i < 60 && !handle.done(); ++i) engine::Player::RunFor(NetWorkUtils::kPingPollSeconds);
    EXPECT_GE(time, 1);
  } else {
    // The ping cannot start: the check does not wait five seconds for it.
    EXPECT_TRUE(handle.done());
    EXPECT_EQ(time, -1);
  }
  EXPECT_EQ(error, "");
}

TEST_F(NetUtils, PingCheckOfAnUnresolvableNameCarriesTheResolutionError) {
  int time = 0;
  std::string error;
  auto handle = Brennic::TaskRunner::AddTask(NetWorkUtils::PingCheck("", [&](int t, const std::string& e) {
    time = t;
    error = e;
  }));
  EXPECT_TRUE(handle.done());
  EXPECT_EQ(time, -1);
  EXPECT_EQ(error.rfind("11001>>", 0), 0u) << error;
}

}  // namespace
