// NetWorkUtils: the engine's reachability, resolution texts and the ping check, on this machine.
#include <gtest/gtest.h>

#include "client/base/TaskRunner.h"
#include "client/net/http/NetWorkUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/native/Permissions.h"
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
  // Permissions, the forced reachability and its provider are set through static calls, so they
  // would leak into later tests unless put back here.
  void TearDown() override {
    engine::native::Permissions::Reset();
    Reachability::Force(ReachabilitySetting::Automatic);
    engine::Application::SetReachabilityProvider(nullptr);
    engine::Player::ResetWorld();
  }
  std::shared_ptr<engine::ManualClock> clock_;
};

// Carrier data counts as connected just like a local network; only None does not, and only then is
// the "reports no network" line expected.
TEST_F(NetUtils, ConnectedFollowsTheEngineReachability) {
  Reachability::Install();
  const std::pair<ReachabilitySetting, bool> cases[] = {
      {ReachabilitySetting::LocalNetwork, true}, {ReachabilitySetting::CarrierData, true}, {ReachabilitySetting::None, false}};
  for (auto [setting, connected] : cases) {
    // A new capture for each case, so a line logged for one setting cannot satisfy or spoil the
    // check of the next.
    engine::LogCapture log;
    Reachability::Force(setting);
    EXPECT_EQ(NetWorkUtils::IsConnectedNetwork(), connected);
    EXPECT_EQ(log.Contains("reports no network"), !connected);
  }
}

// On Android the answer comes from the native side's table, with the two network-state answers
// logged; elsewhere there is no such permission to hold or ask for.
TEST_F(NetUtils, NetworkPermissionIsAskedOfTheNativeSideOnAndroid) {
  using engine::RuntimePlatform;
  using engine::native::Permissions;
  EXPECT_EQ(NetWorkUtils::NET_WORK_PERMISSION, "android.permission.INTERNET");
  // One row: the state set up first, then the expected answers, number of requests and log lines.
  // Null log lines mean that no ACCESS_ line may appear.
  struct Case {
    const char* what;
    RuntimePlatform platform;
    const char* revoke;  // nullptr: nothing revoked
    bool allow;          // how the user answers a request
    bool before, after;  // HasNetWorkPermission before and after RequestNetWorkPermission
    size_t requests;
    const char* wifiLine;
    const char* stateLine;
  };
  // A request is expected only where the permission is missing, and a denied one still counts as
  // 1. Losing the wifi state changes just its logged number to -1, not the answer. The desktop row
  // revokes the permission and still expects true with 0 requests, so the platform decides before
  // the table does.
  const Case cases[] = {
      {"held", RuntimePlatform::Android, nullptr, true, true, true, 0, "ACCESS_WIFI_STATE:0", "ACCESS_NETWORK_STATE:0"},
      {"revoked, allowed", RuntimePlatform::Android, Permissions::kInternet, true, false, true, 1,
       "ACCESS_WIFI_STATE:0", "ACCESS_NETWORK_STATE:0"},
      {"revoked, denied", RuntimePlatform::Android, Permissions::kInternet, false, false, false, 1,
       "ACCESS_WIFI_STATE:0", "ACCESS_NETWORK_STATE:0"},
      {"no wifi state", RuntimePlatform::Android, Permissions::kAccessWifiState, true, true, true, 0,
       "ACCESS_WIFI_STATE:-1", "ACCESS_NETWORK_STATE:0"},
      {"desktop", RuntimePlatform::WindowsPlayer, Permissions::kInternet, true, true, true, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Clears what the previous row revoked and requested; otherwise its request would be counted
    // again in this one.
    Permissions::Reset();
    engine::Application::set_platform(c.platform);
    if (c.revoke) Permissions::Revoke(c.revoke);
    Permissions::set_allowRequests(c.allow);
    engine::LogCapture log;
    EXPECT_EQ(NetWorkUtils::HasNetWorkPermission(), c.before) << c.what;
    if (c.wifiLine) {
      EXPECT_TRUE(log.Has(engine::LogType::Warning, c.wifiLine)) << c.what << "\n" << log.All();
      EXPECT_TRUE(log.Has(engine::LogType::Warning, c.stateLine)) << c.what << "\n" << log.All();
    } else {
      EXPECT_EQ(log.Count("ACCESS_"), 0) << c.what;
    }
    NetWorkUtils::RequestNetWorkPermission();
    EXPECT_EQ(Permissions::requests().size(), c.requests) << c.what;
    if (c.requests) {
      // The request must name this one permission and no other.
      EXPECT_EQ(Permissions::requests()[0], std::vector<std::string>{NetWorkUtils::NET_WORK_PERMISSION});
    }
    EXPECT_EQ(NetWorkUtils::HasNetWorkPermission(), c.after) << c.what;
  }
}

TEST_F(NetUtils, ResolveGivesFirstAddressInItsTextForm) {
  // Starts with a leftover text to show that a successful lookup clears it.
  std::string error = "stale";
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("127.0.0.1", error), "127.0.0.1");
  EXPECT_EQ(error, "");
  // IPv6 addresses come out in full, eight groups of four digits with no "::" shortening; in the
  // next case "ab" becomes "00ab" and "c" becomes "000c".
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("::1", error), "0000:0000:0000:0000:0000:0000:0000:0001");
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("fe80::ab:c", error), "fe80:0000:0000:0000:0000:0000:00ab:000c");
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("", error), "");
  // A failure gives an empty address and an error that starts with a number and ">>". That prefix
  // is 7 characters long, so a size above 7 means that a message follows it.
  EXPECT_EQ(error.rfind("11001>>", 0), 0u) << error;
  EXPECT_GT(error.size(), 7u);
}

TEST_F(NetUtils, PingCheckReportsTimeOrMinusOne) {
  // Neither start value is an expected result, so a callback that never ran fails the checks
  // below.
  int time = -2;
  std::string error = "unset";
  auto handle = Brennic::TaskRunner::AddTask(NetWorkUtils::PingCheck("127.0.0.1", [&](int t, const std::string& e) {
    time = t;
    error = e;
  }));
  // Whether a ping can be sent depends on the machine, so the test checks whichever branch
  // applies.
  if (engine::net::Ping::Allowed()) {
    // Steps game time by one poll interval, at most 60 times, and stops early once the task is
    // done. The time must be at least 1, even on loopback.
    for (int i = 0; i < 60 && !handle.done(); ++i) engine::Player::RunFor(NetWorkUtils::kPingPollSeconds);
    EXPECT_GE(time, 1);
  } else {
    // The ping cannot start: the check does not wait five seconds for it.
    EXPECT_TRUE(handle.done());
    EXPECT_EQ(time, -1);
  }
  // Empty in both branches: a ping that cannot start is told by the -1 alone, while a failed
  // lookup also fills the error, as the next test shows.
  EXPECT_EQ(error, "");
}

// The lookup fails before any waiting begins, so the callback has run and the task is done by the
// time AddTask returns, without a single frame. time starts at 0, so the -1 can only come from the
// callback.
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
