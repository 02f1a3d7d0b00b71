// The network-detection view's outcomes with the reachability forced and the ping hosts on
// loopback or unresolvable (nothing leaves the machine). Where this process may not send ICMP
// echoes the loopback ping reports -1 like a silent host, and the expectations follow.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "UiFixture.h"
#include "client/host/HostSetup.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/ui/NetWorkDetectionView.h"
#include "client/net/http/NetWorkUtils.h"
#include "engine/native/Permissions.h"
#include "engine/net/Ping.h"
#include "engine/net/Reachability.h"
#include "engine/services/Services.h"

namespace {

using Brennic::Net::KelvoraHttpClient;
using Brennic::Net::NetWorkDetectionView;
using Brennic::Net::NetWorkUtils;
using engine::GameObject;
using engine::net::Reachability;
using engine::net::ReachabilitySetting;

// Fixture for the view's outcomes: the handler set in SetUp collects each report string in
// results, and tests steer the checks through static hosts and hooks. Those outlive a test, so
// TearDown puts them back.
class Detection : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Reachability::Install();
    // The handler lives in a singleton but captures this fixture, so TearDown has to clear it
    // before the fixture is destroyed.
    KelvoraHttpClient::getInstance()->ReceiveNetDetectionHandler.Set([this](const std::string& res) {
      results.push_back(res);
    });
  }
  void TearDown() override {
    KelvoraHttpClient::getInstance()->ReceiveNetDetectionHandler.Clear();
    // Tests install lambdas here that capture a local counter by reference. Left in place, they
    // would point at a dead stack frame once the test returns.
    NetWorkDetectionView::openSysSetting = nullptr;
    NetWorkDetectionView::openAppDetailsSetting = nullptr;
    NetWorkUtils::PublicReachabilityHost = "www.google.com";
    Reachability::Force(ReachabilitySetting::Automatic);
    engine::Application::SetReachabilityProvider(nullptr);
    UiFixture::TearDown();
  }
  // Opens the view and runs frames until it offers a button other than close (bounded: 8 s of frames).
  GameObject* Detect(bool canSkip) {
    EXPECT_TRUE(NetWorkUtils::OpenNetworkDetection(canSkip));
    GameObject* view = engine::GameObject::Find("UINetWorkDetection");
    EXPECT_TRUE(view);
    // EXPECT_TRUE records a failure but carries on, and an ASSERT cannot be used in a function
    // that returns a value. Hence the null return, which callers must check with ASSERT_TRUE.
    if (!view) return nullptr;
    EXPECT_FALSE(Shown(view, "Btns/Confirm") || Shown(view, "Btns/Cancel") || Shown(view, "Btns/Skip"))
        << "no buttons while checking";
    // Running out of frames is not reported here; the caller's comparison of the offered buttons
    // then fails instead.
    for (int i = 0; i < 80 && !(Shown(view, "Btns/Confirm") || Shown(view, "Btns/Cancel")); ++i) Frame(0.1);
    return view;
  }
  // Lists the shown buttons in the fixed order Confirm, Cancel, Skip, CloseBtn, whatever their
  // place on screen, so expected lists must be written in that order.
  static std::vector<std::string> Buttons(GameObject* view) {
    std::vector<std::string> out;
    for (const char* b : {"Btns/Confirm", "Btns/Cancel", "Btns/Skip", "CloseBtn"})
      if (Shown(view, b)) out.push_back(b);
    return out;
  }
  static std::vector<std::string> Keys(const std::string& json) {
    std::vector<std::string> keys;
    // ordered_json keeps the keys as they stand in the text. Plain nlohmann::json would sort them
    // by name, and the order expected by the tests could not be checked.
    const auto doc = nlohmann::ordered_json::parse(json);
    for (auto& [k, v] : doc.items()) keys.push_back(k);
    return keys;
  }
  std::vector<std::string> results;
  // Read once per test. Tests that need an answer from loopback branch on it, because without the
  // permission a reachable host looks silent.
  const bool icmp = engine::net::Ping::Allowed();
};

using Strings = std::vector<std::string>;

// With no network the checks end at the first step: the label has no server line and the report
// has no server or google key.
TEST_F(Detection, NoNetworkOffersTheSystemSettings) {
  Reachability::Force(ReachabilitySetting::None);
  int opened = 0;
  NetWorkDetectionView::openSysSetting = [&] { ++opened; };
  GameObject* view = Detect(true);
  ASSERT_TRUE(view);
  EXPECT_EQ(Buttons(view), (Strings{"Btns/Cancel", "CloseBtn"}));
  EXPECT_EQ(Text(view, "ContentLabel"),
            "[DC8A4C]Network reachable...[F81A00]faild[-]\n\n[F81A00]Tips:Make sure the network is valid before "
            "trying again.[-]");
  Press(view, "Btns/Cancel");
  // Cancel runs the settings hook and reports nothing: the comparison of results below would
  // otherwise hold an extra entry.
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(view->destroyPending()) << "the view stays open";
  Press(view, "CloseBtn");
  EXPECT_EQ(results, (Strings{R"({"network":"-1","btn":"close"})"}));
  EXPECT_TRUE(view->destroyPending());
}

// A server that answers ends the detection, so the public host is not tried and the report carries
// no google key.
TEST_F(Detection, ReachableServerOffersRetry) {
  Reachability::Force(ReachabilitySetting::LocalNetwork);
  PokerConst::HotUpdateURLHost = "127.0.0.1";
  NetWorkUtils::PublicReachabilityHost = "";
  GameObject* view = Detect(true);
  ASSERT_TRUE(view);
  if (!icmp) {
    // The server cannot answer here: the public host (unresolvable) is tried next and fails too.
    EXPECT_EQ(Buttons(view), (Strings{"Btns/Cancel", "CloseBtn"}));
    Press(view, "CloseBtn");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Keys(results[0]), (Strings{"network", "server", "google", "btn"}));
    EXPECT_EQ(nlohmann::json::parse(results[0])["server"], "") << "resolved, no answer: no error text";
    return;
  }
  EXPECT_EQ(Buttons(view), (Strings{"Btns/Confirm", "CloseBtn"}));
  EXPECT_EQ(Text(view, "ContentLabel"),
            "[DC8A4C]Network reachable...[00FF11]suc[-]\nServer reachable...[00FF11]suc[-]\n");
  Press(view, "Btns/Confirm");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(Keys(results[0]), (Strings{"network", "server", "btn"}));
  auto res = nlohmann::json::parse(results[0]);
  EXPECT_EQ(res["network"], "0");
  // The ping value travels as text. std::stoi throws when the text does not start with a number,
  // so an error message here fails the test too.
  EXPECT_GT(std::stoi(res["server"].get<std::string>()), 0);
  EXPECT_EQ(res["btn"], "retry");
}

TEST_F(Detection, OnlyThePublicHostAnsweringOffersRetryAndSkipAndIsReported) {
  Reachability::Force(ReachabilitySetting::CarrierData);
  PokerConst::HotUpdateURLHost = "";
  NetWorkUtils::PublicReachabilityHost = "127.0.0.1";
  // Both passes share one fixture, so the results and the service journal are emptied first;
  // otherwise the checks for exactly one entry would count the first pass as well.
  for (bool canSkip : {true, false}) {
    SCOPED_TRACE(canSkip);
    results.clear();
    engine::services::ServiceJournal::Clear();
    GameObject* view = Detect(canSkip);
    ASSERT_TRUE(view);
    if (!icmp) {
      EXPECT_EQ(Buttons(view), (Strings{"Btns/Cancel", "CloseBtn"}));
      EXPECT_TRUE(engine::services::ServiceJournal::CallsOf("crash").empty());
      Press(view, "CloseBtn");
      // The closed view is only marked for destruction, so a frame is run before the next pass
      // looks up a view by the same name.
      Frame();
      continue;
    }
    const Strings offered = canSkip ? Strings{"Btns/Confirm", "Btns/Skip", "CloseBtn"} : Strings{"Btns/Confirm", "CloseBtn"};
    EXPECT_EQ(Buttons(view), offered);
    auto crash = engine::services::ServiceJournal::CallsOf("crash");
    ASSERT_EQ(crash.size(), 1u);
    EXPECT_EQ(crash[0].args["name"], "NetworkException");
    EXPECT_EQ(crash[0].args["stack"], "NetWorkChekView");
    // This is recorded before any button is pressed, which is why it has no btn key, unlike the
    // report sent to the handler.
    EXPECT_EQ(Keys(crash[0].args["message"]), (Strings{"network", "server", "google"}));
    // The event goes to the social SDK's app events, not to the analytics counters.
    EXPECT_TRUE(engine::services::ServiceJournal::CallsOf("analytics").empty());
    auto events = engine::services::ServiceJournal::CallsOf("social");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].method, "LogAppEvent");
    EXPECT_EQ(events[0].args["name"], "qz_con_server_error");
    // Skip is pressed in the first pass and Confirm in the second, so both answers, "skip" and
    // "retry", are covered.
    Press(view, canSkip ? "Btns/Skip" : "Btns/Confirm");
    ASSERT_EQ(results.size(), 1u);
    auto res = nlohmann::ordered_json::parse(results[0]);
    // rfind with position 0 can match only at the start, so this is a prefix test; the message
    // after the code is left open.
    EXPECT_EQ(res["server"].get<std::string>().rfind("11001>>", 0), 0u) << "the resolution error text";
    EXPECT_EQ(res["btn"], canSkip ? "skip" : "retry");
    Frame();
  }
}

// The network is up but both pings fail. Cancel then leads to the app's own settings page, where
// the case without a network leads to the system settings.
TEST_F(Detection, NeitherHostAnsweringOffersTheAppSettings) {
  Reachability::Force(ReachabilitySetting::LocalNetwork);
  PokerConst::HotUpdateURLHost = "";
  NetWorkUtils::PublicReachabilityHost = "";
  int opened = 0;
  NetWorkDetectionView::openAppDetailsSetting = [&] { ++opened; };
  GameObject* view = Detect(true);
  ASSERT_TRUE(view);
  EXPECT_EQ(Buttons(view), (Strings{"Btns/Cancel", "CloseBtn"}));
  EXPECT_EQ(Text(view, "ContentLabel"),
            "[DC8A4C]Network reachable...[00FF11]suc[-]\nServer reachable...[F81A00]faild[-]\nGoogle "
            "reachable...[F81A00]faild[-]\n\n[F81A00]Tips:Make sure that Network Permissions is turned on or Switch "
            "Network Retry.[-]");
  Press(view, "Btns/Cancel");
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(engine::services::ServiceJournal::CallsOf("crash").empty()) << "only a lone server failure is reported";
  Press(view, "CloseBtn");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(Keys(results[0]), (Strings{"network", "server", "google", "btn"}));
  auto res = nlohmann::json::parse(results[0]);
  EXPECT_EQ(res["network"], "0");
  EXPECT_EQ(res["google"].get<std::string>().rfind("11001>>", 0), 0u);
  EXPECT_EQ(res["btn"], "close");
}

TEST_F(Detection, AMissingTemplateOpensNothing) {
  std::filesystem::remove(root / "app/Resources/UI/Reservation/Prefab/UINetWorkDetection.tpl.json");
  // Removing the file is not enough if the template is still held in memory, so unused assets are
  // dropped after the removal and before the open.
  engine::Resources::UnloadUnusedAssets();
  engine::LogCapture log;
  EXPECT_FALSE(NetWorkUtils::OpenNetworkDetection(true));
  EXPECT_TRUE(log.Contains("no template at UI/Reservation/Prefab/UINetWorkDetection"));
  EXPECT_EQ(engine::GameObject::Find("UINetWorkDetection"), nullptr);
}

TEST_F(Detection, TheSecondHostIsABuildSetting) {
  // The default equals the value that TearDown writes back; change the two together.
  EXPECT_EQ(BuildSettings().reachabilityHost, "www.google.com");
  BuildSettings s;
  s.reachabilityHost = "127.0.0.2";
  // Apply overwrites the static host that the view uses, which TearDown undoes.
  ApplyBuildSettings(s);
  EXPECT_EQ(NetWorkUtils::PublicReachabilityHost, "127.0.0.2");
}

TEST_F(Detection, ThePlayersSettingsRevokeNativePermissions) {
  using engine::native::Permissions;
  std::filesystem::create_directories(root / "perm");
  // Three entries, one of them the number 7: loading drops it without failing, which leaves two
  // names.
  std::ofstream(root / "perm/player.json")
      << R"({"revokedPermissions": ["android.permission.INTERNET", 7, "android.permission.ACCESS_WIFI_STATE"]})";
  BuildSettings s;
  ASSERT_TRUE(s.Load((root / "perm").string(), nullptr));
  EXPECT_EQ(s.revokedPermissions.size(), 2u) << "only names count";
  engine::Application::set_platform(engine::RuntimePlatform::Android);
  // Loading alone revokes nothing. The permission is still held here and is lost only after Apply.
  EXPECT_TRUE(NetWorkUtils::HasNetWorkPermission());
  s.Apply();
  engine::LogCapture log;
  EXPECT_FALSE(NetWorkUtils::HasNetWorkPermission());
  EXPECT_TRUE(log.Has(engine::LogType::Warning, "ACCESS_WIFI_STATE:-1")) << log.All();
  // Revocations are static state that this fixture's TearDown does not restore, so they are
  // cleared here for the tests that follow.
  Permissions::Reset();
}

}  // namespace
