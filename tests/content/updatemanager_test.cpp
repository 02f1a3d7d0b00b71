// The hot-update flow against nginx on loopback serving a hot-update record and a published
// sample: the decisions and their dialogs, the content update that stores the new revision, the
// size question, an endpoint that is down, an unreadable version, no network at the transfer, the
// new-app paths, the skip path and the run-time check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "client/content/UpdateManager.h"
#include "client/content/VersionManager.h"
#include "client/base/AppConst.h"
#include "client/base/PersistentDataMgr.h"
#include "client/base/PokerConst.h"
#include "client/base/TaskRunner.h"
#include "client/localization/Localizable.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "tests/content/UpdateFlowFixture.h"
#include "tests/support/FaultyFileServer.h"

namespace {

namespace fs = std::filesystem;
using engine::net::Reachability;
using engine::net::ReachabilitySetting;
using engine::services::ServiceJournal;

class UpdateManagerTest : public contenttest::UpdateFlowFixture {
 protected:
  void SetUp() override {
    UpdateFlowFixture::SetUp();
    UpdateManager::openNetworkDetection = [this](bool canSkip) { detections.push_back(canSkip); };
  }
  // The record with the content on vdic ("": this nginx).
  void Serve(const std::string& version, const std::string& minVersion, int svn, int minSvn,
             const std::string& downloadUrl = "https://store.example/app") {
    UpdateFlowFixture::Serve(version, minVersion, svn, minSvn, downloadUrl, vdic);
  }
  std::vector<int> Steps() const {
    std::vector<int> out;
    for (auto& l : lines)
      for (int n = 1; n <= 11; ++n)
        if (l.info == Localizable::GetVersionCheckStr(n) && l.progress == -1 &&
            (out.empty() || out.back() != n))
          out.push_back(n);
    return out;
  }
  bool Stored() const { return PersistentDataMgr::HasKey(PokerConst::SvnVersionKey); }
  std::vector<bool> detections;
  std::string vdic;  // where the record says the content is ("": nginx)
};

TEST_F(UpdateManagerTest, MandatoryContentUpdateDownloadsAndStoresTheRevision) {
  Serve("1.2.3", "1.0", 9, 8, "");  // revision 7 is below the lowest accepted
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);
  EXPECT_EQ(AppData::ChannelData()->Svn, 9);
  EXPECT_TRUE(VersionManager::IsDownloaded("Base"));
  EXPECT_TRUE(bundlekit::Library::Get().IsDownloaded("Assets/Scripts_lua/Main.lua"));
  EXPECT_FALSE(bundlekit::Library::Get().IsDownloaded("Assets/Slots/Gems/reel.txt")) << "only the preload content";
  EXPECT_EQ(Steps(), (std::vector<int>{1, 4, 6, 7, 8, 10, 11}));
  EXPECT_TRUE(ServiceJournal::Has("analytics", "LogEvent"));
  EXPECT_FALSE(Dialog());
  // The preload content is a few kilobytes: no size line from the downloader.
  for (auto& l : lines) EXPECT_NE(l.info, Localizable::GetGameStateStr(1)) << l.sizeStr;
}

TEST_F(UpdateManagerTest, DecisionsThatNeedNoDownload) {
  struct Case {
    const char* name;
    std::string version;
    int svn, minSvn;
    bool stored;
  } cases[] = {
      {"same revision: nothing rewritten", "1.2.3", 7, 0, false},
      {"app newer than published", "1.2.0", 9, 9, false},
      {"missing part counts as 0; newer content already present", "1.2.3.0", 8, 0, true},
  };
  // The preload group ships with the app, so a content check finds nothing to fetch.
  std::string shipped = (root / "app/StreamingAssets/Android/zip/ab").string();
  ASSERT_TRUE(bundletest::Publish(content.path(), (root / "pub").string(), {"--version", "1", "--ship", shipped}));
  auto s = bundlekit::Library::Get().settings();
  s.shippedPath = shipped;
  bundlekit::Library::Get().Configure(s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PersistentDataMgr::DeleteKey(PokerConst::SvnVersionKey);
    AppData::ChannelData()->Svn = 7;
    finished = 0;
    Serve(c.version, "1.0", c.svn, c.minSvn);
    StartFlow();
    ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
    EXPECT_EQ(Stored(), c.stored);
    if (c.stored) {
      EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), c.svn);
    }
    EXPECT_FALSE(Dialog());
  }
}

TEST_F(UpdateManagerTest, EndpointDownOffersRetryAndNetworkDetection) {
  auto crashesBefore = ServiceJournal::CallsOf("crash").size();
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "netError");
  EXPECT_EQ(Dialog()->content, Localizable::NetWorkError());
  EXPECT_EQ(Dialog()->cancenlBtnText, Localizable::NetworkDetection);
  EXPECT_EQ(AppData::HotUpdateData, nullptr);
  EXPECT_EQ(ServiceJournal::CallsOf("crash").size(), crashesBefore) << "a failed request has no answer to report";

  Dialog()->CancelHandler();
  EXPECT_EQ(detections, std::vector<bool>{true});

  // An answer that is not a record: reported, and the same dialog.
  nginx.root().Write(kUpdateRecordPath, "<html>oops</html>");
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "netError");
  auto crash = ServiceJournal::CallsOf("crash");
  ASSERT_GT(crash.size(), crashesBefore);
  EXPECT_EQ(crash.back().args["name"], "InitFaild");
  EXPECT_EQ(crash.back().args["message"].rfind("OnFinishHotUpdateInfo='<html>oops</html>', ", 0), 0u);

  // Retry once the endpoint answers: the flow goes on to its end.
  Serve("1.2.3", "1.0", 7, 0);
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
}

TEST_F(UpdateManagerTest, VersionTextThatIsNotNumbersTakesTheNetErrorPath) {
  Serve("1.x.3", "1.0", 7, 0);
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "netError");
  EXPECT_EQ(finished, 0);
  Serve("1.2.3", "1.0", 7, 0);
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
}

TEST_F(UpdateManagerTest, NoNetworkAtTheTransferStoresNothingUntilRetry) {
  Serve("1.2.3", "1.0", 9, 8);
  Reachability::Force(ReachabilitySetting::None);  // loopback still answers; the flag says offline
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "DownLoadRes");
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(Stored());
  EXPECT_EQ(finished, 0);
  Reachability::Force(ReachabilitySetting::LocalNetwork);
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);
  EXPECT_TRUE(VersionManager::IsDownloaded("Base"));
}

TEST_F(UpdateManagerTest, SizeQuestionOnlyOnCarrierDataFromFiveMegabytes) {
  struct Case {
    ReachabilitySetting net;
    float mb;
    bool asks;
  } cases[] = {
      {ReachabilitySetting::CarrierData, 4.99f, false},
      {ReachabilitySetting::CarrierData, 5.0f, true},
      {ReachabilitySetting::LocalNetwork, 500.0f, false},
  };
  auto& um = UpdateManager::getInstance();
  um.updateFinish = [this] { ++finished; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mb);
    Reachability::Force(c.net);
    um.downloadTotalSize = c.mb;
    um.CheckDownload();
    ASSERT_EQ(Dialog() != nullptr, c.asks);
    if (c.asks) {
      EXPECT_EQ(Dialog()->id, "update");
      EXPECT_EQ(Dialog()->content, Localizable::GetHotUpgradeTips("5.00"));
      EXPECT_EQ(Dialog()->confirmBtnText, Localizable::Update().empty() ? Localizable::Confirm : Localizable::Update());
      Dialog()->CancelHandler();  // not mandatory: the flow finishes without the content
      EXPECT_EQ(finished, 1);
      EXPECT_FALSE(engine::Application::isQuitting());
    }
    Brennic::TaskRunner::StopAllTasks();
  }
  // Mandatory: declining quits.
  Reachability::Force(ReachabilitySetting::CarrierData);
  um.mustUpdate = true;
  um.downloadTotalSize = 12;
  um.CheckDownload();
  ASSERT_TRUE(Dialog());
  EXPECT_EQ(Dialog()->cancenlBtnText, Localizable::ExitGame().empty() ? Localizable::Cancel : Localizable::ExitGame());
  Dialog()->CancelHandler();
  EXPECT_TRUE(engine::Application::isQuitting());
}

TEST_F(UpdateManagerTest, NewerAppDeclinedGoesOnWithTheContentDecision) {
  Serve("1.3", "1.0", 7, 0);
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "UpdateApp");
  EXPECT_EQ(Dialog()->content, Localizable::NewVersionApp());
  Dialog()->CancelHandler();  // Skip
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(engine::Application::isQuitting());
}

TEST_F(UpdateManagerTest, MandatoryAppUpdate) {
  // A store page (".APK" differs in letter case, so it is not a package): opened, then quit.
  Serve("2.0", "2.0", 7, 0, "https://store.example/Game.APK");
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "UpdateApp");
  Dialog()->ConfirmHandler();
  auto opened = ServiceJournal::CallsOf("system");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].args["url"], "https://store.example/Game.APK");
  EXPECT_TRUE(engine::Application::isQuitting());
}

TEST_F(UpdateManagerTest, AndroidPackageIsDownloadedSavedAndHandedToTheInstaller) {
  nginx.root().Write("apps/poker-2.0.apk", std::string(300000, 'p'));
  Serve("2.0", "2.0", 7, 0, nginx.Url("/apps/poker-2.0.apk"));
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  Dialog()->ConfirmHandler();  // on a local network: no mobile-data question
  ASSERT_TRUE(PumpUntil([&] { return ServiceJournal::Has("native", "InstallApk"); }));
  std::string path = (root / "data/apk/poker-2.0.apk").string();
  EXPECT_EQ(ServiceJournal::CallsOf("native").back().args["path"], path);
  EXPECT_EQ(fs::file_size(path), 300000u);
  EXPECT_TRUE(engine::Application::isQuitting());
  // The download showed its size line: 0.29 MB of 0.29 MB at the end.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().sizeStr, "0.29MB/0.29MB");

  // A package whose length cannot be learned: the package error dialog, Retry or quit.
  engine::Application::Reset();
  AppData::HotUpdateData->DownLoadURL = nginx.Url("/apps/missing.apk");
  UpdateManager::getInstance().DownloadApk();
  ASSERT_TRUE(Dialog());
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_EQ(Dialog()->content, "HTTP/1.1 404 Not Found");
  Dialog()->CancelHandler();
  EXPECT_TRUE(engine::Application::isQuitting());
}

TEST_F(UpdateManagerTest, MissingGroupConfigurationIsFatal) {
  // The library knows no content, so there is no configuration to measure the preload with.
  auto& um = UpdateManager::getInstance();
  auto h = Brennic::TaskRunner::AddTask(um.CheckResInfo());
  ASSERT_TRUE(PumpUntil([&] { return PokerClient::fatalErrorShown; }));
  ASSERT_TRUE(Dialog());
  EXPECT_EQ(Dialog()->content, Localizable::InitFaild + "9");
  auto crash = ServiceJournal::CallsOf("crash");
  ASSERT_FALSE(crash.empty());
  EXPECT_EQ(crash.back().args["name"], "InitFaild");
  EXPECT_EQ(crash.back().args["message"].rfind("Update:", 0), 0u);
}

TEST_F(UpdateManagerTest, SkipForgetsTheAlternativeEndpointAndFinishes) {
  PersistentDataMgr::SetString(PokerConst::HotUpdateURLProtocolKey, "http");
  PersistentDataMgr::SetString(PokerConst::HotUpdateURLHostKey, "alt.example");
  PersistentDataMgr::SetInt(PokerConst::HotUpdateURLValidCount, 2);
  auto& um = UpdateManager::getInstance();
  um.updateFinish = [this] { ++finished; };
  um.SkipHotUpdate();
  EXPECT_EQ(finished, 1);
  ASSERT_TRUE(AppData::HotUpdateData);
  EXPECT_EQ(AppData::HotUpdateData->SvnVersion, 0);
  EXPECT_FALSE(PersistentDataMgr::HasKey(PokerConst::HotUpdateURLProtocolKey));
  EXPECT_FALSE(PersistentDataMgr::HasKey(PokerConst::HotUpdateURLValidCount));
  EXPECT_EQ(Steps(), std::vector<int>{5});
}

TEST_F(UpdateManagerTest, RunTimeCheckUsesTheStaticVariants) {
  struct Case {
    bool localHotfix;
    std::string localRecord;
    int svn, minSvn;
    AppVersionState expected;
  } cases[] = {
      {false, "", 9, 0, AppVersionState::HaveNewerData},
      {false, "", 9, 8, AppVersionState::MustHotUpdateData},
      {true, "", 9, 0, AppVersionState::NotHotUpdate},
      {true, R"({"minsvnversion": 8, "svnversion": 9})", 7, 0, AppVersionState::MustHotUpdateData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.localRecord + std::to_string(c.localHotfix));
    LocalHotfix::isLocalHotfix = c.localHotfix;
    PersistentDataMgr::SetString(PokerConst::LocalHotUpdateVersionKey, c.localRecord);
    Serve("1.2.3", "1.0", c.svn, c.minSvn);
    auto url = nginx.Url(std::string("/") + kUpdateRecordPath);
    auto www = engine::net::WebRequest::Get(url);
    ASSERT_TRUE(www->Wait(10));
    UpdateManager::OnFinishHotUpdateInfoStatic(www);
    ASSERT_TRUE(AppData::HotUpdateData);
    EXPECT_EQ(AppData::HotUpdateData->VDic, c.localRecord.empty() ? nginx.Url("/cdn") : "") << "not rewritten";
    EXPECT_EQ(UpdateManager::CheckDataVersionStatic(), c.expected);
  }
  LocalHotfix::isLocalHotfix = false;

  // Through the group manager: a mandatory answer refreshes the lists and queues the auto groups.
  Serve("1.2.3", "1.0", 9, 8);
  bundlekit::Library::Get().SetDownloadUrl(nginx.Url("/cdn"));
  auto* vm = engine::GameObject::Create("VersionManager")->AddComponent<VersionManager>();
  auto init = vm->StartTask(vm->Init());
  ASSERT_TRUE(PumpUntil([&] { return init.done(); }));
  auto update = VersionManager::UpdateVersionAsync();
  ASSERT_TRUE(PumpUntil([&] { return update.done(); }));
  auto config = vm->StartTask(vm->CheckUpdateGroupConfig());
  ASSERT_TRUE(PumpUntil([&] { return config.done(); }));
  VersionManager::CheckHotUpdateStateInRunTime(false);
  ASSERT_TRUE(PumpUntil([&] { return !VersionManager::PreparedGroup.empty(); }));
  EXPECT_EQ(VersionManager::PreparedGroup, std::vector<std::string>{"Fruit"});
}

}  // namespace

// ---------------------------------------------------------------- a broken or hostile content server

class HostileContentTest : public UpdateManagerTest {
 protected:
  void SetUp() override {
    UpdateManagerTest::SetUp();
    ASSERT_TRUE(server.Start());
  }
  // Revision 9 of the record with version 1 of the content, installed through the flow.
  void InstallFirstVersion() {
    Serve("1.2.3", "1.0", 9, 8, "");
    StartFlow();
    ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
    ASSERT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);
    finished = 0;
    vdic = server.Url("");
  }
  void PublishVersion(int version) {
    bundletest::WriteSampleContent(content, "v" + std::to_string(version));
    ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", std::to_string(version)}));
  }
  // The newly published scripts bundle (not the installed one) is removed from the server.
  void RemoveNewScripts() {
    auto& lib = bundlekit::Library::Get();
    std::string old = lib.content().Bundle("scripts_lua.zip") ? lib.content().Bundle("scripts_lua.zip")->md5 : "";
    for (auto& e : fs::directory_iterator(cdn() + "/Android/bundles")) {
      std::string n = e.path().filename().string();
      if (n.rfind("scripts_lua.zip@", 0) == 0 && n.substr(16) != old) fs::remove(e.path());
    }
  }
  std::string MainText() {
    auto h = bundlekit::Library::Get().Load("Assets/Scripts_lua/Main.lua", bundlekit::AssetType::Text);
    return h ? h->text() : std::string("(none)");
  }
  // Answers the dialog on screen and waits for the next one (or none).
  std::shared_ptr<TipsData> WaitForDialogAfter(const std::shared_ptr<TipsData>& before) {
    PumpUntil([&] { return Dialog() && Dialog() != before; });
    return Dialog() != before ? Dialog() : nullptr;
  }
  testsupport::FaultyFileServer server{cdn()};
};

TEST_F(HostileContentTest, AManifestThatFailsDuringAnUpdateFailsItAndRecordsNothingUntilTheRetry) {
  InstallFirstVersion();
  PublishVersion(2);
  server.Fail("/manifests/", 500, 1);
  Serve("1.2.3", "1.0", 10, 10, "");
  engine::LogCapture log;
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_EQ(Dialog()->content, Localizable::UpgradeError());
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9) << "nothing of revision 10 is installed";
  EXPECT_EQ(bundlekit::Library::Get().version(), 1);
  EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");
  EXPECT_TRUE(log.Contains(server.Url("/Android/manifests/"))) << log.All();
  EXPECT_TRUE(log.Contains("500 Internal Server Error")) << log.All();
  EXPECT_EQ(finished, 0);

  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 10);
  EXPECT_EQ(bundlekit::Library::Get().version(), 2);
  EXPECT_EQ(MainText(), "function Main() return 'v2' end\n");
}

// The operator published version 3 and removed version 2's files while a player was updating to
// version 2: each retry reads the version list again after a growing pause (capped), a 404 for a
// file the current list names is reported as such, and the retry after version 3 is out completes.
TEST_F(HostileContentTest, RemovedFilesAreRetriedFromTheVersionListWithGrowingPauses) {
  InstallFirstVersion();
  PublishVersion(2);
  RemoveNewScripts();
  Serve("1.2.3", "1.0", 10, 10, "");
  engine::LogCapture log;
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  ASSERT_EQ(Dialog()->id, "loadError");
  EXPECT_TRUE(log.Contains("answers 404 for scripts_lua.zip@")) << log.All();
  EXPECT_TRUE(log.Contains("(version 2) names")) << log.All();
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);

  auto& um = UpdateManager::getInstance();
  std::vector<double> pauses;
  // A pause is measured on the game clock from the press to the moment the retry asks for the list
  // (not to the moment the server sees the request, which real I/O delays by any number of frames).
  for (int i = 0; i < 3; ++i) {
    int lists = server.Requests("versions.json");
    int retries = um.retriesStarted;
    double t0 = engine::Time::timeAsDouble();
    auto d = Dialog();
    d->ConfirmHandler();
    ASSERT_TRUE(PumpUntil([&] { return um.retriesStarted > retries; }));
    pauses.push_back(um.lastRetryStartedAt - t0);
    ASSERT_TRUE(PumpUntil([&] { return server.Requests("versions.json") > lists; }));
    ASSERT_TRUE(WaitForDialogAfter(d));
    ASSERT_EQ(Dialog()->id, "loadError");
  }
  const double expected[] = {UpdateManager::kFirstRetryPause, 2 * UpdateManager::kFirstRetryPause,
                             4 * UpdateManager::kFirstRetryPause};
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(pauses[i], expected[i] - 1e-6) << i;
    EXPECT_LT(pauses[i], expected[i] + 0.5) << i;
  }
  // Each try asked for the list once and for the missing bundle once.
  EXPECT_LE(server.Requests("/bundles/scripts_lua.zip@"), 4);

  // Many failures in a row: the pause stops growing.
  um.failuresInARow = 40;
  {
    int lists = server.Requests("versions.json");
    int retries = um.retriesStarted;
    double t0 = engine::Time::timeAsDouble();
    auto d = Dialog();
    d->ConfirmHandler();
    ASSERT_TRUE(PumpUntil([&] { return um.retriesStarted > retries; }, 4000, std::chrono::seconds(30)));
    double pause = um.lastRetryStartedAt - t0;
    ASSERT_TRUE(PumpUntil([&] { return server.Requests("versions.json") > lists; }));
    EXPECT_GE(pause, UpdateManager::kMaxRetryPause - 1e-6);
    EXPECT_LT(pause, UpdateManager::kMaxRetryPause + 0.5);
    ASSERT_TRUE(WaitForDialogAfter(d));
  }

  PublishVersion(3);
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }, 4000, std::chrono::seconds(30)));
  EXPECT_EQ(bundlekit::Library::Get().version(), 3);
  EXPECT_EQ(MainText(), "function Main() return 'v3' end\n");
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 10);
  EXPECT_EQ(um.failuresInARow, 0);
}

// A version list that never answers: the start-up check and the update share one request, so the
// player waits for one time-out before the dialog; the dialog's Retry asks the server again.
TEST_F(HostileContentTest, AStalledVersionListCostsOneTimeOutBeforeTheDialog) {
  InstallFirstVersion();
  auto& lib = bundlekit::Library::Get();
  auto s = lib.settings();
  s.requestTimeout = 0.5;  // the list's time-out, short for the test
  lib.Configure(s);
  server.Stall("versions.json");
  Serve("1.2.3", "1.0", 10, 10, "");
  engine::LogCapture log;
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_EQ(server.Requests("versions.json"), 1);
  EXPECT_EQ(log.Count("versions.json: Operation timed out"), 1) << log.All();  // one time-out
  EXPECT_TRUE(log.Contains("the content update failed: version list " + server.Url("/Android/versions.json") +
                           ": Timeout was reached"))
      << log.All();
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);

  server.Clear();
  Dialog()->ConfirmHandler();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_EQ(server.Requests("versions.json"), 2);
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 10);
}

// Signed content: an update whose bundle was changed on the server after signing is refused with
// its file and reason in the log and the failed update's dialog; Skip runs the installed version.
TEST_F(HostileContentTest, ASignedUpdateWithAChangedBundleIsRefusedAndTheInstalledVersionRuns) {
  testsupport::TempDir keys{"pc-keys"};
  ASSERT_EQ(bundletest::RunProgram({bundletest::PublishTool(), "keygen", keys.path()}), 0);
  std::string pub = testsupport::ReadFile(keys / "content-signing.pub");
  pub.resize(64);
  const std::string key = keys / "content-signing.key";
  auto& lib = bundlekit::Library::Get();
  auto s = lib.settings();
  s.publicKeys = {pub};
  lib.Configure(s);
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "1", "--sign", key}));
  InstallFirstVersion();
  bundletest::WriteSampleContent(content, "v2");
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2", "--sign", key}));
  std::string installed = lib.content().Bundle("scripts_lua.zip")->md5, changed;
  for (auto& e : fs::directory_iterator(cdn() + "/Android/bundles"))
    if (e.path().filename().string().rfind("scripts_lua.zip@", 0) == 0 &&
        e.path().filename().string() != "scripts_lua.zip@" + installed)
      changed = e.path().string();
  ASSERT_FALSE(changed.empty());
  std::string bytes = testsupport::ReadFile(changed);
  bytes[bytes.size() / 2] ^= 0x20;
  std::ofstream(changed, std::ios::binary | std::ios::trunc) << bytes;

  Serve("1.2.3", "1.0", 10, 9, "");  // newer content offered, not required
  engine::LogCapture log;
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_EQ(Dialog()->content, Localizable::UpgradeError());
  EXPECT_TRUE(log.Contains("download failed: scripts_lua.zip (" + server.Url("/Android/bundles/scripts_lua.zip@")))
      << log.All();
  EXPECT_TRUE(log.Contains("SHA-256 mismatch")) << log.All();
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);
  Dialog()->CancelHandler();  // Skip
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(lib.version(), 1);
  EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");
}

// A new version that cannot complete leaves the installed one complete: the dialog's Skip runs it,
// and so does a later start with the content server down (the network detection's skip).
TEST_F(HostileContentTest, SkippingAFailedUpdateRunsTheInstalledVersionAlsoOffline) {
  InstallFirstVersion();
  PublishVersion(2);
  RemoveNewScripts();
  Serve("1.2.3", "1.0", 10, 9, "");  // newer content offered, not required
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  ASSERT_EQ(Dialog()->id, "loadError");
  EXPECT_EQ(Dialog()->cancenlBtnText, Localizable::Skip());
  Dialog()->CancelHandler();
  EXPECT_EQ(finished, 1);
  auto& lib = bundlekit::Library::Get();
  EXPECT_EQ(lib.version(), 1);
  EXPECT_FALSE(lib.versionPending());
  EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");
  EXPECT_TRUE(VersionManager::IsDownloaded("Base"));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);

  // A later start: the record endpoint and the content server are down.
  nginx.Stop();
  finished = 0;
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() && Dialog()->id == "netError"; }));
  UpdateManager::getInstance().SkipHotUpdate();
  EXPECT_EQ(finished, 1);
  lib.Configure(lib.settings());  // as a new process would
  EXPECT_EQ(lib.version(), 1);
  EXPECT_TRUE(lib.IsDownloaded("Assets/Scripts_lua/Main.lua"));
  EXPECT_EQ(MainText(), "function Main() return 'v1' end\n");
}

// A first install whose lists fail ends in the fatal dialog as before, but the log says which
// address failed and why.
TEST_F(HostileContentTest, AFailedFirstInstallLogsTheAddressAndTheReason) {
  struct Case {
    const char* name;
    std::function<void(testsupport::FaultyFileServer&, const std::string& cdnDir)> breakIt;
    std::string url;     // the address named in the log
    std::string reason;  // and the reason
  } cases[] = {
      {"version list 500", [](auto& s, auto&) { s.Fail("versions.json", 500); }, "/Android/versions.json",
       "500 Internal Server Error"},
      {"version list not JSON", [](auto& s, auto&) { s.Answer("versions.json", "{\"format\": 1, "); },
       "/Android/versions.json", "not a JSON object"},
      {"a manifest name leaving its folder",
       [](auto& s, auto&) {
         s.Answer("versions.json", R"({"format": 1, "platform": "Android", "version": 1, "manifests": [)"
                                   R"({"name": "../x", "size": 2, "md5": "99914b932bd37a50b983c5e7c90ae93b"}]})");
       },
       "/Android/versions.json", "refused manifest name \"../x\""},
      {"oversized version list", [](auto& s, auto&) { s.Huge("versions.json", std::size_t(80) << 20); },
       "/Android/versions.json", "larger than 67108864 bytes"},
      {"tampered manifest",
       [](auto& s, auto&) { s.Answer("/manifests/scripts_lua@", "{\"format\": 1, \"name\": \"scripts_lua\", \"bundles\": []}"); },
       "/Android/manifests/scripts_lua@", "manifest scripts_lua: short body"},
  };
  vdic = server.Url("");
  Serve("1.2.3", "1.0", 9, 8, "");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Clear();
    c.breakIt(server, cdn());
    bundlekit::Library::Get().ClearAll();
    PokerClient::fatalErrorShown = false;
    engine::LogCapture log;
    StartFlow();
    ASSERT_TRUE(PumpUntil([&] { return PokerClient::fatalErrorShown; }, 4000, std::chrono::seconds(30)));
    ASSERT_TRUE(Dialog());
    EXPECT_EQ(Dialog()->content, Localizable::InitFaild + "9");
    EXPECT_TRUE(log.Contains(server.Url(c.url))) << log.All();
    if (!c.reason.empty()) {
      EXPECT_TRUE(log.Contains(c.reason)) << log.All();
    }
    EXPECT_TRUE(log.Contains("the update failed: ")) << log.All();
    EXPECT_FALSE(Stored());
    TipsManager::Instance()->Pop();
  }
}
