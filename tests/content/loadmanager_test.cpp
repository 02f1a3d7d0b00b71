// The update state's downloads against nginx on loopback: speed and size texts, progress lines and
// the full-bar snap, failures with their crash report and retry dialog, no-network dialogs, and a
// bundle transfer that fails twice and ends only once a retry brought it to success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/ui/IMO.h"
#include "client/content/LoadManager.h"
#include "client/base/TaskRunner.h"
#include "client/localization/Localizable.h"
#include "engine/net/WebRequest.h"
#include "tests/content/DownloadFixture.h"

namespace {

namespace fs = std::filesystem;
using contenttest::DownloadFixture;

TEST(LoadManagerText, SpeedTexts) {
  struct Case {
    float distance, time;
    const char* text;
  } cases[] = {
      {3, 2, "1.5MB/s"},  {2, 1, "2MB/s"},       {1.25f, 1, "1.2MB/s"},    {1.99f, 1, "1.9MB/s"},
      {1, 1, "1024KB/s"}, {0.5f, 1, "512KB/s"},  {0.001f, 1, "1048B/s"},   {0, 1, "0B/s"},
      {10, 0.5f, "20MB/s"}, {0.75f, 0.5f, "1.5MB/s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadManager::TransformNetSpeedStr(c.distance, c.time), c.text) << c.distance << " / " << c.time;
}

class LoadManagerTest : public DownloadFixture {
 protected:
  std::string FileUrl(const std::string& name) const { return nginx.Url("/files/" + name); }
  void WriteFile(const std::string& name, std::size_t size) {
    nginx.root().Write("files/" + name, std::string(size, 'x'));
  }
  int Requests() const {
    std::ifstream in(accessLog);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
};

TEST_F(LoadManagerTest, ProgressLineCarriesUpdatingTextAndSizes) {
  LoadManager::getInstance().UpdateDownloadProgress(0.5f, 30, "1.5MB/s");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].info, Localizable::GetGameStateStr(1));
  EXPECT_FLOAT_EQ(lines[0].progress, 0.5f);
  EXPECT_TRUE(lines[0].isDownload);
  EXPECT_EQ(lines[0].sizeStr, "15.00MB/30.00MB");
  EXPECT_EQ(lines[0].speedStr, "1.5MB/s");
}

TEST_F(LoadManagerTest, ReleaseForgetsTheInstanceAndItsFields) {
  IMO::LoadsManager().curdownloadedTotalSize = 3;
  IMO::LoadsManager().curNetSpeed = "1.5MB/s";
  IMO::OnRelease();
  EXPECT_EQ(IMO::LoadsManager().curdownloadedTotalSize, 0);
  EXPECT_EQ(IMO::LoadsManager().curNetSpeed, "");
}

TEST_F(LoadManagerTest, PlainDownloadFinishesWithArgsAndSnapsToFullBar) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  WriteFile("app.apk", 200000);
  auto args = std::make_shared<LoadManager::Args>(LoadManager::Args{{"k", std::string("v")}});
  std::string body, gotArg;
  int finished = 0;
  float mb = LoadManager::ToMB(200000);
  auto task = Brennic::TaskRunner::AddTask(LoadManager::getInstance().ReLoadRes(
      FileUrl("app.apk"), args,
      [&](const std::shared_ptr<engine::net::WebRequest>& req, const LoadManager::Args& a) {
        ++finished;
        body = req->text();
        gotArg = std::any_cast<std::string>(a.at("k"));
      },
      nullptr, mb, mb, false));
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(body.size(), 200000u);
  EXPECT_EQ(gotArg, "v");
  ASSERT_FALSE(lines.empty());
  EXPECT_FLOAT_EQ(lines.back().progress, 1);
  EXPECT_EQ(lines.back().sizeStr, "0.19MB/0.19MB");
  EXPECT_EQ(lines.back().speedStr, "");
  EXPECT_FLOAT_EQ(LoadManager::getInstance().curdownloadedTotalSize, mb);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].progress, lines[i - 1].progress);
}

TEST_F(LoadManagerTest, PlainDownloadWithoutTotalSendsNoLines) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  WriteFile("app.apk", 50000);
  int finished = 0;
  auto task = Brennic::TaskRunner::AddTask(LoadManager::getInstance().ReLoadRes(
      FileUrl("app.apk"), nullptr, [&](auto&, auto&) { ++finished; }, nullptr, 0.05f, -1, false));
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(lines.empty());
}

TEST_F(LoadManagerTest, PlainDownloadSpeedIsSampledOverHalfSecondWindows) {
  // 1 MB arriving in a file of known size: the speed text appears only after 0.5 s of game time.
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  WriteFile("big.bin", 1 << 20);
  auto task = Brennic::TaskRunner::AddTask(
      LoadManager::getInstance().ReLoadRes(FileUrl("big.bin"), nullptr, nullptr, nullptr, 1, 1, false));
  // Frames of no game time: whatever arrives, no window closes.
  engine::Time::set_timeScale(0);
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  engine::Time::set_timeScale(1);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].speedStr, "") << i;
  EXPECT_FLOAT_EQ(LoadManager::getInstance().hasLoadSize, 1);
  EXPECT_FLOAT_EQ(LoadManager::getInstance().passTime, 0);

  // A window closes once more than 0.5 s gathered; its surplus carries into the next window.
  auto& lm = LoadManager::getInstance();
  lm.passTime = 0.49f;
  lm.hasLoadSize = 0;
  Frame(0.02);
  const float before = lm.curdownloadedTotalSize;
  auto again = Brennic::TaskRunner::AddTask(lm.ReLoadRes(FileUrl("big.bin"), nullptr, nullptr, nullptr, 1, 2, false));
  // The first step ran at once, with the last frame's 0.02 s: the window closed with what had been
  // received by then (usually nothing; the I/O thread may already have delivered some).
  EXPECT_EQ(lm.curNetSpeed, LoadManager::TransformNetSpeedStr(lm.curdownloadedTotalSize - before, 0.5f));
  EXPECT_FLOAT_EQ(lm.hasLoadSize, 0);
  EXPECT_NEAR(lm.passTime, 0.01f, 1e-5);
  ASSERT_TRUE(PumpUntil([&] { return again.done(); }));
  EXPECT_FLOAT_EQ(lm.curdownloadedTotalSize, 2);
}

TEST_F(LoadManagerTest, PlainDownloadFailureReportsAndOffersRetry) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  auto& lm = LoadManager::getInstance();
  lm.curdownloadedTotalSize = 0.5f;
  int finished = 0;
  auto task = Brennic::TaskRunner::AddTask(
      lm.ReLoadRes(FileUrl("late.apk"), nullptr, [&](auto&, auto&) { ++finished; }, nullptr, 0.25f, 1, true));
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  // The retry took back what the failed attempt had counted (0.5 - 0.25), then counted this
  // attempt's body (an error page, whole once it arrived: + 0.25). Without the take-back: 0.75.
  // (Checked at the end: the I/O thread may deliver the body before the task's first step reads it.)
  EXPECT_FLOAT_EQ(lm.curdownloadedTotalSize, 0.5f);

  std::string expected = "ReLoadRes. Download Error. url = " + FileUrl("late.apk") +
                         " ,error = HTTP/1.1 404 Not Found ";
  auto crash = engine::services::ServiceJournal::CallsOf("crash");
  ASSERT_FALSE(crash.empty());
  bool reported = false;
  for (auto& c : crash)
    for (auto& [k, v] : c.args)
      if (v == expected) reported = true;
  EXPECT_TRUE(reported) << "no crash report with " << expected;

  auto dialog = Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->id, "loadError");
  EXPECT_EQ(dialog->content, Localizable::UpgradeError());
  EXPECT_EQ(dialog->confirmBtnText, Localizable::Retry().empty() ? Localizable::Confirm : Localizable::Retry());
  EXPECT_EQ(dialog->cancenlBtnText, Localizable::Cancel);

  // Retry: the file is there now; the new task finishes.
  WriteFile("late.apk", 1000);
  dialog->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_FALSE(Dialog());
  EXPECT_FALSE(engine::Application::isQuitting());
}

TEST_F(LoadManagerTest, PlainDownloadFailureGoesToErrorEventInsteadOfDialog) {
  ASSERT_TRUE(StartNginx("location = /files/boom { return 500; }")) << nginx.lastError();
  int errors = 0;
  auto task = Brennic::TaskRunner::AddTask(LoadManager::getInstance().ReLoadRes(
      FileUrl("boom"), nullptr, nullptr, [&] { ++errors; }, 1, -1, false));
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(Dialog());
}

TEST_F(LoadManagerTest, NoNetworkAsksBeforeSendingAndCancelQuits) {
  ASSERT_TRUE(StartNginx()) << nginx.lastError();
  WriteFile("app.apk", 1000);
  engine::net::Reachability::Force(engine::net::ReachabilitySetting::None);
  int finished = 0;
  auto task = Brennic::TaskRunner::AddTask(LoadManager::getInstance().ReLoadRes(
      FileUrl("app.apk"), nullptr, [&](auto&, auto&) { ++finished; }, nullptr, 1, 1, false));
  EXPECT_TRUE(task.done());
  auto dialog = Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->id, "DownLoadRes");
  EXPECT_EQ(dialog->content, Localizable::NetWorkError());
  EXPECT_EQ(Requests(), 0);

  // Retry while still offline: the same dialog again, still nothing sent.
  dialog->ConfirmHandler();
  Frame();
  ASSERT_TRUE(Dialog());
  EXPECT_EQ(Dialog()->id, "DownLoadRes");
  EXPECT_EQ(Requests(), 0);

  // Back online, Retry fetches the file.
  engine::net::Reachability::Force(engine::net::ReachabilitySetting::LocalNetwork);
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));

  engine::net::Reachability::Force(engine::net::ReachabilitySetting::None);
  Brennic::TaskRunner::AddTask(
      LoadManager::getInstance().ReLoadRes(FileUrl("app.apk"), nullptr, nullptr, nullptr, 1, 1, false));
  ASSERT_TRUE(Dialog());
  Dialog()->CancelHandler();
  EXPECT_TRUE(engine::Application::isQuitting());
}

// ---------------------------------------------------------------- bundle transfers

class BundleReLoadTest : public DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    ASSERT_TRUE(StartNginx()) << nginx.lastError();
    ConfigureAndUpdate();
  }
  engine::TaskHandle Start(const std::string& group, float totalSize, std::function<void()> errorEvent = nullptr) {
    auto size = bundlekit::Library::Get().MeasureGroups({group});
    return Brennic::TaskRunner::AddTask(LoadManager::getInstance().BundleReLoadRes(
        "group " + group, size, nullptr, [this](const LoadManager::Args&) { ++finished; }, std::move(errorEvent),
        totalSize, false, nullptr));
  }
  float TotalMB(const std::string& group) {
    return LoadManager::ToMB(static_cast<double>(bundlekit::Library::Get().MeasureGroups({group}).bytesToDownload));
  }
  int finished = 0;
};

TEST_F(BundleReLoadTest, FinalBarSnapsOnlyWithinTwoPercent) {
  struct Case {
    float shownFraction;  // what the transfer's bytes are of the shown total
    float lastProgress;
    const char* speed;
  } cases[] = {{0.985f, 1, ""}, {0.97f, 0.97f, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shownFraction);
    bundlekit::Downloader::Get().Reset();
    bundlekit::Library::Get().ClearAll();
    ConfigureAndUpdate();
    lines.clear();
    finished = 0;
    float total = TotalMB("Fruit");
    auto task = Start("Fruit", total / c.shownFraction);
    ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
    EXPECT_EQ(finished, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines.back().progress, c.lastProgress, 1e-4);
    if (c.speed) EXPECT_EQ(lines.back().speedStr, c.speed);
    else EXPECT_NE(lines.back().speedStr, "");
    EXPECT_TRUE(bundlekit::Library::Get().IsDownloaded("Assets/Slots/Fruit/reel.txt"));
  }
}

TEST_F(BundleReLoadTest, TotalOfMinusOneSendsNoLines) {
  auto task = Start("Fruit", -1);
  ASSERT_TRUE(PumpUntil([&] { return task.done(); }));
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(lines.empty());
}

TEST_F(BundleReLoadTest, FailedTransferRetriedTwiceEndsFirstTaskOnlyAfterSuccess) {
  std::string onServer = BundleOnServer("slots/fruit.zip");
  ASSERT_FALSE(onServer.empty());
  fs::rename(onServer, onServer + ".away");

  auto first = Start("Fruit", 5);
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_FALSE(first.done());
  auto crash = engine::services::ServiceJournal::CallsOf("crash");
  ASSERT_FALSE(crash.empty());
  EXPECT_EQ(crash.back().method, "ReportException");

  // Second attempt: still missing on the server.
  lines.clear();
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "loadError");
  // The fruit bundle is far below 0.05 MB: a retry shows no size text.
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(first.done());
  EXPECT_EQ(finished, 0);

  // Third attempt succeeds; both earlier tasks were waiting for it.
  fs::rename(onServer + ".away", onServer);
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return first.done(); }));
  EXPECT_EQ(finished, 1);
  Frame();
  EXPECT_FALSE(Dialog());
  EXPECT_TRUE(bundlekit::Library::Get().IsDownloaded("Assets/Slots/Fruit/reel.txt"));
  EXPECT_TRUE(lines.empty());
}

TEST_F(BundleReLoadTest, FailureGoesToErrorEvent) {
  std::string onServer = BundleOnServer("slots/gems.zip");
  fs::remove(onServer);
  int errors = 0;
  auto task = Start("Gems", -1, [&] { ++errors; });
  ASSERT_TRUE(PumpUntil([&] { return errors == 1; }));
  EXPECT_FALSE(Dialog());
  // The task still waits for a success that nobody will bring.
  EXPECT_FALSE(task.done());
}

TEST_F(BundleReLoadTest, NoNetworkEndsAtOnceAndRetryStartsAFreshTransfer) {
  engine::net::Reachability::Force(engine::net::ReachabilitySetting::None);
  auto task = Start("Fruit", 1);
  EXPECT_TRUE(task.done());
  ASSERT_TRUE(Dialog());
  EXPECT_EQ(Dialog()->id, "DownLoadRes");
  EXPECT_FALSE(bundlekit::Library::Get().IsDownloaded("Assets/Slots/Fruit/reel.txt"));

  engine::net::Reachability::Force(engine::net::ReachabilitySetting::LocalNetwork);
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_TRUE(bundlekit::Library::Get().IsDownloaded("Assets/Slots/Fruit/reel.txt"));
}

}  // namespace
