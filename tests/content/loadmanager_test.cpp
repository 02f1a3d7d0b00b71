// LoadManager: the speed text, the progress line, the plain download and the bundle transfer with
// their dialogs, against nginx on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/content/LoadManager.h"
#include "client/host/HostSetup.h"
#include "client/host/PokerClient.h"
#include "client/host/TaskRunner.h"
#include "client/localization/Localizable.h"
#include "client/ui/TipsManager.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Services.h"
#include "engine/ui/UI.h"
#include "tests/bundlekit/BundleTest.h"
#include "tests/support/NginxServer.h"

namespace {

namespace fs = std::filesystem;

TEST(LoadManagerSpeed, TextsByMagnitude) {
  struct Case {
    float distance, time;
    const char* text;
  } cases[] = {
      {3, 2, "1.5MB/s"},      {1, 1, "1024KB/s"}, {0.001f, 1, "1048B/s"}, {0, 1, "0B/s"},
      {4, 2, "2MB/s"},        {2.5f, 2, "1.2MB/s"}, {0.5f, 1, "512KB/s"},  {7.99f, 1, "7.9MB/s"},
  };
  for (auto& c : cases) EXPECT_EQ(LoadManager::TransformNetSpeedStr(c.distance, c.time), c.text) << c.distance;
}

struct Line {
  std::string info, size, speed;
  float progress;
  bool isDownload;
};

class LoadManagerTest : public bundletest::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    // The shipped package gives the channel record and the host's texts.
    engine::ApplicationConfig cfg;
    cfg.dataPath = std::string(PC_SOURCE_DIR) + "/package";
    cfg.streamingAssetsPath = cfg.dataPath + "/StreamingAssets";
    cfg.persistentDataPath = data.path();
    cfg.temporaryCachePath = data / "cache";
    engine::Application::Configure(cfg);
    engine::Resources::SetRoot(cfg.dataPath + "/Resources");
    RegisterHostComponents();  // the dialogs are the shipped panel templates
    engine::ui::RegisterComponents();
    TipsManager::autoAnswer = TipsManager::AutoAnswer::None;
    engine::services::ServiceJournal::Clear();
    LoadManager::OnRelease();
    PokerClient::updateProgress.Clear();
    PokerClient::updateProgress.Add([this](const std::string& info, float p, bool d, const std::string& size,
                                           const std::string& speed) { lines.push_back({info, size, speed, p, d}); });
    nginx.root().Write("app.apk", std::string(200000, 'a'));
    bundletest::WriteSampleContent(content);
    ASSERT_TRUE(bundletest::Publish(content.path(), nginx.root() / "cdn", {"--version", "1"}));
    ASSERT_TRUE(nginx.Start()) << nginx.lastError();
  }
  void TearDown() override {
    PokerClient::updateProgress.Clear();
    engine::Application::SetReachabilityProvider(nullptr);
    LoadManager::OnRelease();
    BundleTest::TearDown();
  }
  std::shared_ptr<TipsData> Dialog() { return TipsManager::Instance()->Current(); }
  void Answer(bool confirm) {
    auto d = Dialog();
    ASSERT_TRUE(d);
    confirm ? d->ConfirmHandler() : d->CancelHandler();
  }

  testsupport::NginxServer nginx;
  testsupport::TempDir content{"pc-content"};
  std::vector<Line> lines;
};

TEST_F(LoadManagerTest, PlainDownloadReportsProgressAndHandsOverTheRequest) {
  auto args = std::make_shared<LoadManager::Args>();
  (*args)["k"] = std::string("v");
  int finished = 0;
  auto task = Brennic::TaskRunner::AddTask(LoadManager::getInstance()->ReLoadRes(
      nginx.Url("/app.apk"), args,
      [&](std::shared_ptr<engine::net::WebRequest> r, LoadManager::ArgsPtr a) {
        ++finished;
        EXPECT_EQ(r->data().size(), 200000u);
        EXPECT_EQ(std::any_cast<std::string>(a->at("k")), "v");
      },
      nullptr, 2.0f, 4.0f, false));
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  EXPECT_EQ(finished, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().size, "2.00MB/4.00MB");  // half of the whole is far from full: no snap
  EXPECT_TRUE(lines.back().isDownload);
  EXPECT_FLOAT_EQ(lines.back().progress, 0.5f);
  EXPECT_FLOAT_EQ(LoadManager::getInstance()->curdownloadedTotalSize, 2.0f);

  // Without a total no line at all, also no final one.
  lines.clear();
  task = Brennic::TaskRunner::AddTask(
      LoadManager::getInstance()->ReLoadRes(nginx.Url("/app.apk"), nullptr, nullptr, nullptr, 2.0f, -1, false));
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  EXPECT_TRUE(lines.empty());
}

TEST_F(LoadManagerTest, PlainDownloadErrorLogsReportsAndOffersARetry) {
  engine::LogCapture log;
  std::string url = nginx.Url("/missing.apk");
  int finished = 0;
  auto task = Brennic::TaskRunner::AddTask(LoadManager::getInstance()->ReLoadRes(
      url, nullptr, [&](std::shared_ptr<engine::net::WebRequest>, LoadManager::ArgsPtr) { ++finished; }, nullptr,
      1.0f, 1.0f, false));
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  std::string text = "ReLoadRes. Download Error. url = " + url + " ,error = HTTP/1.1 404 Not Found ";
  EXPECT_TRUE(log.Contains(text)) << log.All();
  auto crash = engine::services::ServiceJournal::CallsOf("crash");
  ASSERT_FALSE(crash.empty());
  ASSERT_TRUE(Dialog());
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_EQ(Dialog()->content, Localizable::UpgradeError());
  EXPECT_EQ(finished, 0);
  nginx.root().Write("missing.apk", "now here");
  Answer(true);  // a new task, as a retry
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_EQ(lines.back().size, "1.00MB/1.00MB");
  EXPECT_EQ(lines.back().speed, "");  // the full bar comes without a speed
  EXPECT_LE(LoadManager::getInstance()->curdownloadedTotalSize, 1.0f);
}

TEST_F(LoadManagerTest, NoNetworkAsksBeforeAnyRequest) {
  engine::Application::SetReachabilityProvider([] { return engine::NetworkReachability::NotReachable; });
  auto task = Brennic::TaskRunner::AddTask(
      LoadManager::getInstance()->ReLoadRes(nginx.Url("/app.apk"), nullptr, nullptr, nullptr, 1, 1, false));
  EXPECT_TRUE(task.done());
  ASSERT_TRUE(Dialog());
  EXPECT_EQ(Dialog()->id, "DownLoadRes");
  EXPECT_EQ(Dialog()->content, Localizable::NetWorkError());
  EXPECT_TRUE(lines.empty());
}

TEST_F(LoadManagerTest, AFailedBundleTransferEndsItsTasksOnlyWhenARetrySucceeds) {
  auto& lib = bundlekit::Library::Get();
  lib.Configure(SettingsFor(nginx.Url("/cdn")));
  std::string error;
  ASSERT_TRUE(Update(lib.CheckVersion(), &error)) << error;
  // The fruit bundle is missing on the server for the first two attempts.
  std::string fruit;
  for (auto& e : fs::recursive_directory_iterator(nginx.root() / "cdn/Android/bundles"))
    if (e.path().filename().string().rfind("fruit.zip@", 0) == 0) fruit = e.path().string();
  ASSERT_FALSE(fruit.empty());
  fs::rename(fruit, fruit + ".away");

  auto size = lib.MeasureGroups({"Base", "Fruit"});
  float total = LoadManager::ToMegabytes(static_cast<double>(size.bytesToDownload));
  int finished = 0;
  auto first = Brennic::TaskRunner::AddTask(LoadManager::getInstance()->BundleReLoadRes(
      "preload", size, nullptr, [&](LoadManager::ArgsPtr) { ++finished; }, nullptr, total, false, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_FALSE(first.done());  // waits for the transfer to succeed
  lines.clear();
  Answer(true);  // second attempt: still missing
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  // The sample's total is below 0.05 MB: after a retry no size text is shown.
  EXPECT_LT(total, 0.05f);
  EXPECT_TRUE(lines.empty());
  fs::rename(fruit + ".away", fruit);
  Answer(true);  // third attempt succeeds
  ASSERT_TRUE(PumpUntil([&] { return first.done(); }));
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(lib.IsBundlePresent("slots/fruit.zip"));
}

}  // namespace
