// The hot-update flow's less travelled paths against nginx on loopback: a preload download too
// small for a size line, the new-app dialog per platform and on mobile data, and a version-list or
// group-configuration refresh that fails while the flow goes on with what the library has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "client/content/LoadManager.h"
#include "client/content/UpdateManager.h"
#include "client/content/VersionManager.h"
#include "client/base/AppConst.h"
#include "client/base/PersistentDataMgr.h"
#include "client/base/PokerConst.h"
#include "client/base/TaskRunner.h"
#include "client/localization/Localizable.h"
#include "engine/core/Log.h"
#include "tests/content/UpdateFlowFixture.h"
#include "engine/ui/Button.h"

namespace updatepaths {

namespace fs = std::filesystem;
using engine::RuntimePlatform;
using engine::net::Reachability;
using engine::net::ReachabilitySetting;
using engine::services::ServiceJournal;

// Bytes that do not compress, so a bundle weighs what its files weigh.
std::string Incompressible(std::size_t n) {
  std::string out(n, '\0');
  std::uint32_t x = 2463534242u;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xff);
  }
  return out;
}

class UpdatePathsTest : public contenttest::UpdateFlowFixture {
 protected:
  void SetUp() override {
    UpdateFlowFixture::SetUp();
    std::ofstream(Orrinet::Util::LanguageDirectory() + "CSLocalizable_EN.txt", std::ios::app)
        << "PCConnectAdministrator = \"Ask your administrator\"\n";
    MultiLanguageUtil::ClearCaches();
  }
  void ServeContent(int svn, int minSvn, const std::string& vdic = {}) {
    Serve("1.2.3", "1.0", svn, minSvn, "", vdic);
  }
  // Index of the first status line that shows version-check step n, or lines.size().
  std::size_t StepLine(int n) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].info == Localizable::GetVersionCheckStr(n)) return i;
    return lines.size();
  }
  std::vector<contenttest::ProgressLine> DownloadLinesAfter(std::size_t from) const {
    std::vector<contenttest::ProgressLine> out;
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].isDownload) out.push_back(lines[i]);
    return out;
  }
  std::vector<std::string> Opened() const {
    std::vector<std::string> out;
    for (auto& c : ServiceJournal::CallsOf("system")) out.push_back(c.args.at("url"));
    return out;
  }
  // Published bundles named "<bundle>@<md5>" under the platform's bundle folder.
  std::vector<std::string> BundlesOnServer(const std::string& bundle) const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(cdn() + "/Android/bundles")) {
      std::string rel = fs::relative(e.path(), cdn() + "/Android/bundles").generic_string();
      if (rel.rfind(bundle + "@", 0) == 0) out.push_back(e.path().string());
    }
    return out;
  }

  engine::LogCapture log;
};

// Below 0.05 MB the downloader is told the total is -1 and shows no size line; above, the size
// line counts up to the measured total.
TEST_F(UpdatePathsTest, PreloadOfAFewHundredthsOfAMegabyteDownloadsWithoutASizeLine) {
  struct Case {
    const char* name;
    std::size_t bulk;  // bytes of the lobby's background
    float lowMB, highMB;
    bool sizeLine;
  } cases[] = {
      {"small", 38000, 0.035f, 0.045f, false},
      {"large", 60000, 0.055f, 0.065f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir{"pc-paths"};
    bundletest::WriteSampleContent(dir);
    dir.Write("Assets/Arts/Lobby/bg.bytes", Incompressible(c.bulk));
    std::string out = nginx.root() / (std::string("cdn-") + c.name);
    ASSERT_TRUE(bundletest::Publish(dir.path(), out, {"--version", "1"}));
    auto s = Settings();
    s.downloadUrl.clear();
    s.dataPath = (root / "data" / c.name / "Bundles").string();
    bundlekit::Library::Get().Configure(s);
    UpdateManager::Reset();
    UpdateManager::openNetworkDetection = [](bool) {};
    LoadManager::getInstance().OnRelease();
    PersistentDataMgr::DeleteKey(PokerConst::SvnVersionKey);
    AppData::ChannelData()->Svn = 7;
    lines.clear();
    finished = 0;

    ServeContent(9, 8, nginx.Url(std::string("/cdn-") + c.name));
    StartFlow();
    ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
    float total = UpdateManager::getInstance().downloadTotalSize;
    ASSERT_GT(total, c.lowMB);
    ASSERT_LT(total, c.highMB);
    EXPECT_TRUE(VersionManager::IsDownloaded("Base"));
    EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);
    EXPECT_FALSE(Dialog());

    std::size_t decision = StepLine(11);
    ASSERT_LT(decision, lines.size());
    auto sizeLines = DownloadLinesAfter(decision);
    if (!c.sizeLine) {
      EXPECT_TRUE(sizeLines.empty()) << sizeLines.front().sizeStr;
    } else {
      ASSERT_FALSE(sizeLines.empty());
      EXPECT_EQ(sizeLines.back().sizeStr, LoadManager::SizeText(total, total));
      EXPECT_EQ(sizeLines.back().progress, 1);
    }
  }
}

// What "Download" on the new-app dialog does per platform (an optional update, the address a
// package): iOS opens the address whatever it names and quits; Windows shows the administrator
// notice first; a desktop without an update route does nothing.
TEST_F(UpdatePathsTest, NewAppConfirmPerPlatform) {
  nginx.root().Write("apps/poker-2.0.apk", std::string(1000, 'p'));
  const std::string apk = nginx.Url("/apps/poker-2.0.apk");
  struct Case {
    RuntimePlatform platform;
    bool opens;
    const char* next;  // the dialog that follows, "" for none
  } cases[] = {
      {RuntimePlatform::IPhonePlayer, true, ""},
      {RuntimePlatform::WindowsPlayer, false, "PCUpdate"},
      {RuntimePlatform::LinuxPlayer, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::Application::PlatformName(c.platform));
    engine::Application::set_platform(c.platform);
    engine::Application::Reset();
    ServiceJournal::Clear();
    finished = 0;
    Serve("1.3", "1.0", 7, 0, apk, nginx.Url("/cdn"));
    StartFlow();
    ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
    ASSERT_EQ(Dialog()->id, "UpdateApp");
    EXPECT_EQ(Dialog()->content, Localizable::NewVersionApp());
    EXPECT_EQ(Dialog()->confirmBtnText, Localizable::GoDownLoad());
    EXPECT_EQ(Dialog()->cancenlBtnText, Localizable::Skip());
    Dialog()->ConfirmHandler();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Opened(), c.opens ? std::vector<std::string>{apk} : std::vector<std::string>{});
    EXPECT_EQ(engine::Application::isQuitting(), c.opens);
    EXPECT_FALSE(ServiceJournal::Has("native", "InstallApk")) << "no package download off Android";
    EXPECT_EQ(finished, 0);
    if (*c.next == '\0') {
      EXPECT_FALSE(Dialog());
      continue;
    }
    ASSERT_TRUE(Dialog());
    EXPECT_EQ(Dialog()->id, c.next);
    EXPECT_EQ(Dialog()->content, "Ask your administrator");
    EXPECT_FALSE(Dialog()->confirmEvent) << "a dialog of one button";
    ASSERT_TRUE(Dialog()->cancelEvent);
    ASSERT_TRUE(Dialog()->view);
    EXPECT_FALSE(Dialog()->view->cancelBtn->gameObject()->activeSelf()) << "only one button shows";
    Dialog()->ConfirmHandler();  // its button
    EXPECT_EQ(Opened(), std::vector<std::string>{apk});
    EXPECT_TRUE(engine::Application::isQuitting());
    EXPECT_FALSE(Dialog());
  }
}

// On Android over mobile data "Download" asks about the data first. Its confirm downloads the
// package; its cancel quits a mandatory update and downloads anyway for an optional one.
TEST_F(UpdatePathsTest, NewAppOnMobileDataAsksAboutTheDataFirst) {
  nginx.root().Write("apps/poker-2.0.apk", std::string(3000, 'p'));
  const std::string apk = nginx.Url("/apps/poker-2.0.apk");
  struct Case {
    const char* name;
    bool mandatory;
    bool confirm;
    bool downloads;
  } cases[] = {
      {"mandatory, use data", true, true, true},
      {"mandatory, cancel", true, false, false},
      {"optional, cancel", false, false, true},
  };
  engine::Application::set_platform(RuntimePlatform::Android);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reachability::Force(ReachabilitySetting::CarrierData);
    engine::Application::Reset();
    ServiceJournal::Clear();
    fs::remove_all(root / "data/apk");
    if (c.mandatory) {
      Serve("2.0", "2.0", 7, 0, apk, nginx.Url("/cdn"));
    } else {
      Serve("1.3", "1.0", 7, 0, apk, nginx.Url("/cdn"));
    }
    StartFlow();
    ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
    ASSERT_EQ(Dialog()->id, "UpdateApp");
    EXPECT_EQ(Dialog()->cancenlBtnText, c.mandatory ? Localizable::ExitGame() : Localizable::Skip());
    Dialog()->ConfirmHandler();
    ASSERT_TRUE(Dialog());
    EXPECT_EQ(Dialog()->id, "update");
    EXPECT_EQ(Dialog()->content, Localizable::DownLoadTips());
    EXPECT_EQ(Dialog()->confirmBtnText, Localizable::UseFlow());
    EXPECT_EQ(Dialog()->cancenlBtnText, Localizable::Cancel);
    EXPECT_FALSE(engine::Application::isQuitting());
    if (c.confirm) {
      Dialog()->ConfirmHandler();
    } else {
      Dialog()->CancelHandler();
    }
    if (c.downloads) {
      ASSERT_TRUE(PumpUntil([&] { return ServiceJournal::Has("native", "InstallApk"); }));
      EXPECT_EQ(fs::file_size(root / "data/apk/poker-2.0.apk"), 3000u);
    } else {
      for (int i = 0; i < 10; ++i) Frame();
      EXPECT_FALSE(ServiceJournal::Has("native", "InstallApk"));
      EXPECT_FALSE(fs::exists(root / "data/apk/poker-2.0.apk"));
    }
    EXPECT_TRUE(Opened().empty()) << "a package is downloaded, not opened";
    EXPECT_TRUE(engine::Application::isQuitting());
    EXPECT_FALSE(Dialog());
    Brennic::TaskRunner::StopAllTasks();
  }
}

// The version lists cannot be refreshed (the server's list is gone): the update fails with its
// dialog and records nothing (a version is recorded only once all of it is installed); once the
// list is back, Retry reads it again and the flow ends with the content installed.
TEST_F(UpdatePathsTest, VersionListThatCannotBeRefreshedFailsTheUpdateUntilRetry) {
  ConfigureAndUpdate();  // the device holds the lists of version 1 and no content yet
  fs::rename(cdn() + "/Android/versions.json", cdn() + "/Android/versions.json.off");
  auto s = Settings();
  s.downloadUrl.clear();
  bundlekit::Library::Get().Configure(s);
  ServeContent(9, 8);
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_EQ(finished, 0);
  EXPECT_NE(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey, 0), 9) << "nothing of revision 9 is recorded";
  fs::rename(cdn() + "/Android/versions.json.off", cdn() + "/Android/versions.json");
  Dialog()->ConfirmHandler();  // Retry
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
  EXPECT_TRUE(VersionManager::IsDownloaded("Base"));
  EXPECT_TRUE(bundlekit::Library::Get().IsDownloaded("Assets/Scripts_lua/Main.lua"));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9);
  EXPECT_FALSE(PokerClient::fatalErrorShown);
}

// The new group configuration cannot be fetched: the update fails with its dialog and the new
// revision is not recorded; once the server hands the configuration out again, Retry installs
// version 2 and records it.
TEST_F(UpdatePathsTest, GroupConfigurationThatCannotBeRefreshedFailsTheUpdateUntilRetry) {
  ServeContent(9, 8);
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));

  // Version 2: new scripts and a changed configuration, whose bundle the server cannot hand out.
  auto before = BundlesOnServer("arts/config.zip");
  bundletest::WriteSampleContent(content, "v2");
  content.Write(bundletest::kGroupConfigPath, R"({"allGroup": [
      {"GroupName": "Base", "IsAutoDownload": false, "Paths": ["Assets/Scripts_lua/", "Assets/Arts/"]},
      {"GroupName": "Fruit", "IsAutoDownload": true, "Paths": ["Assets/Slots/Fruit/"]},
      {"GroupName": "Gems", "IsAutoDownload": true, "Paths": ["Assets/Slots/Gems/"]}],
    "preloadGroup": ["Base"], "preloadAsset": [], "isCompletePkg": false})");
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2"}));
  std::string config;
  for (auto& b : BundlesOnServer("arts/config.zip"))
    if (std::find(before.begin(), before.end(), b) == before.end()) config = b;
  ASSERT_FALSE(config.empty());
  fs::rename(config, config + ".off");

  ServeContent(10, 10);
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
  EXPECT_EQ(Dialog()->id, "loadError");
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 9) << "revision 10 is not recorded yet";
  fs::rename(config + ".off", config);
  Dialog()->ConfirmHandler();  // Retry
  ASSERT_TRUE(PumpUntil([&] { return finished == 2; }));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 10);
  EXPECT_NE(VersionManager::LoadTextAsset("Assets/Scripts_lua/Main.lua").find("v2"), std::string::npos);
  EXPECT_FALSE(PokerClient::fatalErrorShown);
}

}  // namespace updatepaths

namespace updatepaths {

// A hostile record: one nested past every sane depth, one longer than a record can be. Each is
// refused like any answer that is not a record (the "netError" dialog), and nothing large is
// built from it; the real record after it goes on.
TEST_F(UpdatePathsTest, ARecordTooDeepOrTooLongTakesTheNetErrorPath) {
  const std::string deep(4096, '[');
  const std::string longRecord = "{\"Version\": \"" + std::string(UpdateManager::kHotUpdateRecordLimit + 1024, '1') + "\"}";
  for (const std::string* body : {&deep, &longRecord}) {
    nginx.root().Write(kUpdateRecordPath, *body);
    StartFlow();
    ASSERT_TRUE(PumpUntil([&] { return Dialog() != nullptr; }));
    EXPECT_EQ(Dialog()->id, "netError");
    EXPECT_EQ(AppData::HotUpdateData, nullptr);
    Dialog()->Finish();
    for (int i = 0; i < 3; ++i) Frame();
  }
  ServeContent(7, 0);
  StartFlow();
  ASSERT_TRUE(PumpUntil([&] { return finished == 1; }));
}

}  // namespace updatepaths
