// Dynamic links, deep links and the push component: what the scripts are told through the native
// bridge (captured here as the raised event texts), with the link service's answer set per case.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "client/base/BuildSettings.h"
#include "client/services/IPush.h"
#include "client/services/ServiceKits.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/native/Java.h"
#include "engine/services/DynamicLinks.h"
#include "engine/services/Services.h"
#include "tests/services/ServicesFixture.h"

namespace {

namespace svc = engine::services;
using Brennic::Services::NativeEvents;

// Holds the five required members and one optional Android one. Version numbers are strings here,
// and there are no iOS or image members, so cases add those themselves.
constexpr const char* kLinkData =
    R"({"url":"https://game.example/invite?c=7","DomainUriPrefix":"https://go.example","AndroidMinimumVersion":"12",)"
    R"("Title":"Play","Description":"Join me","AndroidFallbackUrl":"https://game.example/get"})";

class DeepLinks : public servicestest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    engine::Prefs::Reset();
    svc::ServiceJournal::Clear();
    svc::DynamicLinks::Reset();
    // The ordered JSON type keeps members in insertion order, so cases can compare the dumped text
    // exactly. The callback holds this fixture's pointer and must be removed in TearDown, before
    // the fixture is destroyed.
    NativeEvents::callBackToLua = [this](const nlohmann::ordered_json& e) { raised.push_back(e.dump()); };
  }
  void TearDown() override {
    NativeEvents::callBackToLua = nullptr;
    svc::DynamicLinks::Reset();
    svc::Attribution::OnDeferredDeepLink(nullptr);
    Brennic::IPush::SetPlugin(nullptr);
    engine::Prefs::Reset();
    ServicesTest::TearDown();
  }
  // The frame is needed because the checks run in Start, not on creation; isSuccess tells their
  // result only after it.
  FirebaseUtils* Firebase() {
    FirebaseUtils* f = FirebaseUtils::Instance();
    Frame();  // its Start: the dependency check
    return f;
  }
  std::vector<std::string> raised;
};

TEST_F(DeepLinks, DescriptionTakesTheRequiredMembersAndAddsPlatformPartsOnlyWhenAsked) {
  auto d = Firebase()->CreateDynamicLinkComponents(kLinkData);
  const std::string app = engine::Application::identifier();
  // Comparing the whole map also proves what is absent: no iOS keys and no image entry.
  EXPECT_EQ(d, (std::map<std::string, std::string>{{"link", "https://game.example/invite?c=7"},
                                                   {"domainUriPrefix", "https://go.example"},
                                                   {"social.title", "Play"},
                                                   {"social.description", "Join me"},
                                                   {"android.packageName", app},
                                                   {"android.minimumVersion", "12"},
                                                   {"android.fallbackUrl", "https://game.example/get"}}));

  // Android parts need a whole number above 0; iOS parts a version that is neither "" nor "0".
  struct Case {
    const char* android;
    const char* ios;  // nullptr: absent
    bool hasAndroid, hasIos;
  } cases[] = {{"0", nullptr, false, false}, {"abc", "0", false, false}, {"3x", "", false, false},
               {"-2", "7.1", false, true},  {"1", "7.1", true, true}};
  for (const Case& c : cases) {
    nlohmann::json j = nlohmann::json::parse(kLinkData);
    j["AndroidMinimumVersion"] = c.android;
    // A null pointer leaves the member out altogether, which is a different input from the empty
    // string in the "3x" row.
    if (c.ios) j["IOSMinimumVersion"] = c.ios;
    // The scheme is set in every row, so its absence from the result comes from the version check
    // and not from missing input.
    j["IOSCustomScheme"] = "game";
    j["ImageUrl"] = "https://game.example/i.png";
    auto got = FirebaseUtils::Instance()->CreateDynamicLinkComponents(j.dump());
    SCOPED_TRACE(std::string(c.android) + " / " + (c.ios ? c.ios : "absent"));
    EXPECT_EQ(got.count("android.packageName"), c.hasAndroid ? 1u : 0u);
    // The three counts add up to 3 or 0: the iOS parts come all together or not at all.
    EXPECT_EQ(got.count("ios.bundleId") + got.count("ios.iPadBundleId") + got.count("ios.customScheme"),
              c.hasIos ? 3u : 0u);
    if (c.hasIos) {
      EXPECT_EQ(got["ios.minimumAppVersion"], c.ios);
    }
    EXPECT_EQ(got["social.imageUrl"], "https://game.example/i.png");
  }
}

TEST_F(DeepLinks, DescriptionWithoutARequiredMemberOrNoObjectThrows) {
  FirebaseUtils* f = Firebase();
  // Each round removes one member from otherwise good data, so the exception can only come from
  // that member.
  for (const char* key : {"url", "DomainUriPrefix", "AndroidMinimumVersion", "Title", "Description"}) {
    nlohmann::json j = nlohmann::json::parse(kLinkData);
    j.erase(key);
    EXPECT_THROW(f->CreateDynamicLinkComponents(j.dump()), std::invalid_argument) << key;
  }
  // Empty text, an array, JSON cut short, and a url that is an object instead of text.
  for (const char* bad : {"", "[1]", "{\"url\":", "{\"url\":{\"a\":1}}"})
    EXPECT_THROW(f->CreateDynamicLinkComponents(bad), std::invalid_argument) << bad;
  EXPECT_THROW(f->CreateAndDisplayShortLinkAsync("{}"), std::invalid_argument);
  // The description is checked before the service is asked, so bad input leaves no request in the
  // journal and, even after a frame, no event.
  EXPECT_FALSE(svc::ServiceJournal::Has("links", "CreateShortLink"));
  Frame();
  EXPECT_TRUE(raised.empty());
}

TEST_F(DeepLinks, ShortLinkAnswersAreRaisedOnTheNextFrameWithTheirErrorCode) {
  struct Case {
    svc::DynamicLinks::Outcome outcome;
    const char* text;
    const char* event;
    const char* logged;
  } cases[] = {
      {svc::DynamicLinks::Outcome::Success, "https://go.example/Ab3", R"({"Method":"OnCreateDeepLink","url":"https://go.example/Ab3","error":0})",
       "Generated short link https://go.example/Ab3"},
      {svc::DynamicLinks::Outcome::Canceled, "", R"({"Method":"OnCreateDeepLink","error":1})", "Short link creation canceled"},
      {svc::DynamicLinks::Outcome::Failed, "quota", R"({"Method":"OnCreateDeepLink","error":2})", "Short link creation failed quota"},
  };
  FirebaseUtils* f = Firebase();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    raised.clear();
    svc::DynamicLinks::Description asked;
    // The responder refers to this round's variables, so each round installs its own before
    // asking.
    svc::DynamicLinks::SetResponder([&](const svc::DynamicLinks::Description& d) {
      asked = d;
      return svc::DynamicLinks::Answer{c.outcome, c.text};
    });
    f->CreateAndDisplayShortLinkAsync(kLinkData);
    EXPECT_TRUE(raised.empty());  // the service answers from its own thread: not inside the call
    // Filled although no frame has run yet: the service is asked within the call, and only its
    // answer waits for the frame.
    EXPECT_EQ(asked["suffix"], "SHORT");
    EXPECT_EQ(asked["link"], "https://game.example/invite?c=7");
    Frame();
    // The url member is present only on success; the error is 0 for success, 1 for cancelled and 2
    // for failed.
    EXPECT_EQ(raised, std::vector<std::string>{c.event});
    EXPECT_TRUE(log.Contains(c.logged));
  }
}

TEST_F(DeepLinks, DefaultShortLinkIsStableUnderThePrefixAndFailsWithoutOne) {
  svc::DynamicLinks::Description d{{"domainUriPrefix", "https://go.example/"}, {"link", "https://a"}};
  auto a = svc::DynamicLinks::DefaultAnswer(d);
  ASSERT_EQ(a.outcome, svc::DynamicLinks::Outcome::Success);
  // A match at position 0 means the link starts with the prefix. Six characters follow it, 19 + 6
  // = 25 in all.
  EXPECT_EQ(a.text.rfind("https://go.example/", 0), 0u);
  EXPECT_EQ(a.text.size(), std::string("https://go.example/").size() + 6);
  EXPECT_EQ(svc::DynamicLinks::DefaultAnswer(d).text, a.text);
  d["link"] = "https://b";
  EXPECT_NE(svc::DynamicLinks::DefaultAnswer(d).text, a.text);
  d["domainUriPrefix"] = "";
  EXPECT_EQ(svc::DynamicLinks::DefaultAnswer(d).outcome, svc::DynamicLinks::Outcome::Failed);
}

TEST_F(DeepLinks, ReceivedAndDeferredLinksAreKeptAndRaised) {
  Firebase();
  ASSERT_TRUE(FirebaseUtils::isSuccess);
  svc::DynamicLinks::ReceiveLink("https://go.example/x\"y");
  // The stored value keeps the bare quote; only the JSON event below escapes it.
  EXPECT_EQ(engine::Prefs::GetString("ReceivedLink"), "https://go.example/x\"y");

  ServiceSettings& settings = BuildSettings::Current().services;
  // A copy, while settings refers to the shared build settings. The token is put back after use so
  // that other cases still find none.
  const ServiceSettings saved = settings;
  settings.adjustAppToken = "abc123def456";
  // Any earlier instance is dropped first, so that Init runs on a fresh one with the token in
  // place.
  AdjustToolKit::Release();
  AdjustToolKit::Instance()->Init();
  svc::Attribution::DeliverDeferredDeepLink("game://room/9");
  settings = saved;
  AdjustToolKit::Release();
  EXPECT_EQ(engine::Prefs::GetString("AdjustDeepLink"), "game://room/9");
  // No frame runs after either delivery: unlike short link answers, these links are raised at
  // once.
  EXPECT_EQ(raised, (std::vector<std::string>{R"({"Method":"OnReceivedDeepLink","url":"https://go.example/x\"y"})",
                                              R"({"Method":"onAdJustDeepLink","deepLink":"game://room/9"})"}));
}

TEST_F(DeepLinks, NoLinkIsHeardBeforeTheChecksPassAndNoBridgeOnlyWarns) {
  // Makes the next analytics start fail, which turns the whole check in Firebase() into a failure.
  svc::ServiceJournal::FailNext("analytics", "Init", "play services missing");
  Firebase();
  ASSERT_FALSE(FirebaseUtils::isSuccess);
  svc::DynamicLinks::ReceiveLink("https://go.example/early");
  AdjustToolKit::Release();
  AdjustToolKit::Instance()->Init();  // no app token in these settings: not initialised
  svc::Attribution::DeliverDeferredDeepLink("game://early");
  AdjustToolKit::Release();
  EXPECT_TRUE(raised.empty());
  EXPECT_FALSE(engine::Prefs::HasKey("ReceivedLink"));
  EXPECT_FALSE(engine::Prefs::HasKey("AdjustDeepLink"));

  // Without a callback the answer is still processed and the lost event is logged. This also shows
  // that creating a link does not depend on the failed checks.
  NativeEvents::callBackToLua = nullptr;
  svc::DynamicLinks::SetResponder([](const svc::DynamicLinks::Description&) {
    return svc::DynamicLinks::Answer{svc::DynamicLinks::Outcome::Canceled, ""};
  });
  FirebaseUtils::Instance()->CreateAndDisplayShortLinkAsync(kLinkData);
  Frame();
  EXPECT_TRUE(log.Contains("OnCreateDeepLink: no native bridge installed"));
}

TEST_F(DeepLinks, PushComponentStartsTheServiceThroughThePluginClass) {
  using engine::native::Java;
  // Clears calls recorded earlier; Install then provides the plugin classes that the Android
  // plugin looks up.
  Java::Reset();
  engine::native::DesktopPlugins::Install();
  Brennic::IPush::SetPlugin(std::make_unique<Brennic::IPushPluginAndroid>());
  auto* go = engine::GameObject::Create("Push");
  go->AddComponent<Brennic::IPush>();
  Brennic::IPush::SetAlias("u42");
  Brennic::IPush::SetTags("vip");
  Brennic::IPush::DeleteTag("new");
  std::vector<std::string> calls;
  for (auto& c : Java::Calls())
    if (c.className == Brennic::IPushPluginAndroid::kClass)
      calls.push_back(c.method + "(" + (c.args.empty() ? "" : c.args[0]) + ")");
  EXPECT_EQ(calls, (std::vector<std::string>{"StartPushService()", "SetAlias(u42)", "SetTags(vip)", "DeleteTag(new)"}));

  Java::Reset();  // the plugin class is missing: its error reaches the caller
  EXPECT_THROW(Brennic::IPush::SetAlias("u42"), engine::native::JavaException);
  // The Java class is still missing here, so the base plugin must accept the alias without
  // reaching for it.
  Brennic::IPush::SetPlugin(std::make_unique<Brennic::IPushPluginBase>());
  EXPECT_NO_THROW(Brennic::IPush::SetAlias("u42"));
  // Puts the plugin classes back, since the reset above would otherwise leave them missing for
  // later cases.
  engine::native::DesktopPlugins::Install();
}

}  // namespace
