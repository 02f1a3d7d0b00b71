// The start-up state when entering it fails: the app package lacks the loading screen's template,
// so the state cannot open it. The player gets the "InitFaild" dialog whose buttons both quit, the
// crash-report service the same text, and the start-up goes no further.
#include <ctime>

#include "HostFixture.h"
#include "client/host/AppStartupState.h"
#include "client/host/AppUpdateState.h"
#include "client/localization/Localizable.h"
#include "client/ui/TipsManager.h"

namespace hosttest {
namespace {

class EnterFailureTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // A debug build keeps the engine log on; entering fails before the build kind matters.
    fs::create_directories(root / "app/StreamingAssets");
    std::ofstream(root / "app/StreamingAssets/AppVersion.txt") << R"({"timestamp":"1700000000"})";
  }
  void TearDown() override {
    PokerClient::buildStates = nullptr;
    HostFixture::TearDown();
  }
  engine::LogCapture log;
};

TEST_F(EnterFailureTest, StartupWithoutItsLoadingScreenShowsTheQuitOnlyInitFaildDialog) {
  ASSERT_TRUE(fs::remove(root / "app/Resources/UI/Reservation/Prefab/Loading.tpl.json"));
  int update = 0, run = 0;
  PokerClient::buildStates = [&](Brennic::KelvoraFSMStateMachine& fsm) {
    fsm.AddState(std::make_unique<Brennic::AppStartupState>(), true);
    fsm.AddState(std::make_unique<Marker>(1, "AppUpdate", &update), false);
    fsm.AddState(std::make_unique<Marker>(2, "AppRun", &run), false);
  };
  MakeHost();
  for (int i = 0; i < 30; ++i) Frame();

  auto d = TipsManager::Instance()->Current();
  ASSERT_TRUE(d) << log.All();
  EXPECT_EQ(d->id, "InitFaild");
  // "StartUp:", the local date and time, then the failure's own text (also the error line).
  const std::string prefix = "StartUp:";
  ASSERT_EQ(d->content.rfind(prefix, 0), 0u) << d->content;
  std::time_t now = std::time(nullptr);
  const std::string year = std::to_string(std::localtime(&now)->tm_year + 1900);
  EXPECT_EQ(d->content.compare(prefix.size(), year.size(), year), 0) << d->content;
  std::string::size_type cause = d->content.find("PanelManager");
  ASSERT_NE(cause, std::string::npos) << d->content;
  EXPECT_NE(d->content.find("UI/Reservation/Prefab/Loading", cause), std::string::npos) << d->content;
  EXPECT_TRUE(log.Has(engine::LogType::Error, d->content.substr(cause))) << log.All();
  EXPECT_EQ(d->confirmBtnText, Localizable::Confirm);
  EXPECT_EQ(d->cancenlBtnText, Localizable::Cancel);
  EXPECT_EQ(log.Count("Tips dialog: id=InitFaild "), 1) << log.All();

  auto crashes = engine::services::ServiceJournal::CallsOf("crash");
  int reports = 0;
  for (const auto& c : crashes)
    if (c.method == "ReportException" && c.args.at("name") == "InitFaild") {
      ++reports;
      EXPECT_EQ(c.args.at("message"), d->content);
    }
  EXPECT_EQ(reports, 1);

  EXPECT_EQ(update + run, 0) << "the start-up goes no further";
  EXPECT_FALSE(PersistentDataMgr::HasKey(PokerConst::DeviceTimeStampKey)) << "nothing was prepared";

  // Both answers quit.
  ASSERT_TRUE(d->confirmEvent && d->cancelEvent);
  EXPECT_FALSE(engine::Application::isQuitting());
  d->cancelEvent();
  EXPECT_TRUE(engine::Application::isQuitting());
  engine::Application::Reset();
  d->ConfirmHandler();
  EXPECT_TRUE(engine::Application::isQuitting());
}

// The update state when entering it fails (here the social SDK's event call throws): the
// "InitFaild" dialog with "Update:", the date and time and the failure's text, both buttons quit,
// the same text reported and logged, and no flow runs.
TEST_F(EnterFailureTest, UpdateStateThatCannotEnterShowsTheQuitOnlyInitFaildDialog) {
  engine::services::ServiceJournal::FailNext("social", "LogAppEvent", "the SDK is not ready");
  PokerClient::buildStates = [](Brennic::KelvoraFSMStateMachine& fsm) {
    fsm.AddState(std::make_unique<Brennic::AppUpdateState>(), true);
  };
  MakeHost();
  for (int i = 0; i < 10; ++i) Frame();
  auto d = TipsManager::Instance()->Current();
  ASSERT_TRUE(d) << log.All();
  EXPECT_EQ(d->id, "InitFaild");
  ASSERT_EQ(d->content.rfind("Update:", 0), 0u) << d->content;
  ASSERT_GE(d->content.size(), std::string("the SDK is not ready").size());
  EXPECT_EQ(d->content.substr(d->content.size() - std::string("the SDK is not ready").size()), "the SDK is not ready");
  EXPECT_TRUE(log.Has(engine::LogType::Error, "the SDK is not ready")) << log.All();
  int reports = 0;
  for (const auto& c : engine::services::ServiceJournal::CallsOf("crash"))
    if (c.method == "ReportException" && c.args.at("name") == "InitFaild") {
      ++reports;
      EXPECT_EQ(c.args.at("message"), d->content);
    }
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(log.Contains("hotUpdateInfoUrl")) << "the flow never started";
  ASSERT_TRUE(d->confirmEvent && d->cancelEvent);
  d->cancelEvent();
  EXPECT_TRUE(engine::Application::isQuitting());
  engine::Application::Reset();
  d->ConfirmHandler();
  EXPECT_TRUE(engine::Application::isQuitting());
}

}  // namespace
}  // namespace hosttest
