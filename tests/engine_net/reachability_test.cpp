// Reachability settings, name resolution and ping, all on this machine only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Application.h"
#include "engine/net/Dns.h"
#include "engine/net/Ping.h"
#include "engine/net/Reachability.h"

namespace {

using engine::NetworkReachability;
using engine::net::Reachability;
using engine::net::ReachabilitySetting;

// Checks how a forced setting becomes the reachability the application reports, how names resolve
// or fail, and how a ping ends. Install connects Reachability to Application, so it has to come
// before the first comparison. That test changes process-wide state and puts it back at its end;
// the others work on local objects. Where the outcome depends on the machine, as with usable
// interfaces or permission to ping, the expectation is chosen at run time.
TEST(Reachability, ForcedSettingsWinAndReachTheApplication) {
  Reachability::Install();
  const std::pair<ReachabilitySetting, NetworkReachability> cases[] = {
      {ReachabilitySetting::None, NetworkReachability::NotReachable},
      {ReachabilitySetting::LocalNetwork, NetworkReachability::ReachableViaLocalAreaNetwork},
      {ReachabilitySetting::CarrierData, NetworkReachability::ReachableViaCarrierDataNetwork},
  };
  for (auto [setting, expected] : cases) {
    Reachability::Force(setting);
    EXPECT_EQ(Reachability::Current(), expected);
    EXPECT_EQ(engine::Application::internetReachability(), expected);
  }
  Reachability::Force(ReachabilitySetting::Automatic);
  // In automatic mode the answer follows the interfaces found: a usable one counts as local
  // network, none as not reachable.
  EXPECT_EQ(engine::Application::internetReachability(),
            Reachability::HasUsableInterface() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                               : NetworkReachability::NotReachable);
  // The provider outlives the test body, so it is removed here to keep later tests in this process
  // from seeing it.
  engine::Application::SetReachabilityProvider(nullptr);
}

TEST(Resolve, NumericAndLocalNames) {
  auto v4 = engine::net::Resolve("127.0.0.1");
  ASSERT_TRUE(v4.ok());
  ASSERT_EQ(v4.addresses.size(), 1u);
  EXPECT_EQ(v4.addresses[0].family, engine::net::IpAddress::Family::V4);
  EXPECT_EQ(v4.addresses[0].ToString(), "127.0.0.1");

  auto v6 = engine::net::Resolve("::1");
  ASSERT_TRUE(v6.ok());
  ASSERT_FALSE(v6.addresses.empty());
  EXPECT_EQ(v6.addresses[0].family, engine::net::IpAddress::Family::V6);
  // ::1 is fifteen zero bytes followed by a 1, so in network order the 1 sits at index 15.
  EXPECT_EQ(v6.addresses[0].bytes[15], 1);

  auto local = engine::net::Resolve("localhost");
  ASSERT_TRUE(local.ok()) << local.errorMessage;
  bool loop = false;
  // The system's setup decides whether localhost gives the IPv4 address, the IPv6 one or both, so
  // one loopback address is enough.
  for (auto& a : local.addresses) loop = loop || a.ToString() == "127.0.0.1" || a.ToString() == "::1";
  EXPECT_TRUE(loop);
}

TEST(Resolve, BadNamesFailWithoutAsking) {
  // An empty name, one longer than DNS allows, and one with a NUL inside. The explicit length 3
  // keeps the NUL and the b; without it the string would be just "a".
  for (const std::string& name : {std::string(), std::string(300, 'a'), std::string("a\0b", 3)}) {
    auto r = engine::net::Resolve(name);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.errorCode, 11001);
    EXPECT_FALSE(r.errorMessage.empty());
    EXPECT_TRUE(r.addresses.empty());
  }
}

TEST(IpAddress, ParsesBothFamiliesOnly) {
  engine::net::IpAddress a;
  EXPECT_TRUE(engine::net::IpAddress::Parse("10.0.0.1", a));
  EXPECT_EQ(a.family, engine::net::IpAddress::Family::V4);
  EXPECT_TRUE(engine::net::IpAddress::Parse("fe80::1:2", a));
  EXPECT_EQ(a.ToString(), "fe80::1:2");
  // Parse takes numeric text only and looks nothing up. "1.2.3" lacks its fourth part and is
  // refused, although the older inet_aton would accept it.
  EXPECT_FALSE(engine::net::IpAddress::Parse("localhost", a));
  EXPECT_FALSE(engine::net::IpAddress::Parse("1.2.3", a));
}

TEST(Ping, LoopbackAnswersWhereAllowedOtherwiseFailsAtOnce) {
  engine::net::Ping ping("127.0.0.1");
  if (engine::net::Ping::Allowed()) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ping.isDone() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ping.isDone());
    // An answered ping reports at least 1, even on loopback, so it cannot be mistaken for the -1
    // of a failed one.
    EXPECT_GE(ping.time(), 1);
    EXPECT_EQ(ping.error(), "");
  } else {
    // Without permission the ping is already done after construction, so nothing has to be waited
    // for. Only the prefix of the error is compared, as the rest may differ between systems.
    EXPECT_TRUE(ping.isDone());
    EXPECT_EQ(ping.time(), -1);
    EXPECT_EQ(ping.error().rfind("ping socket: ", 0), 0u) << ping.error();
  }
}

TEST(Ping, NonNumericAddressFailsAtOnce) {
  engine::net::Ping ping("example");
  EXPECT_TRUE(ping.isDone());
  EXPECT_EQ(ping.time(), -1);
  EXPECT_NE(ping.error(), "");
}

}  // namespace
