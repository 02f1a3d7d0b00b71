// The start-up state against real files: the package's language files and AppVersion.txt, the
// preference store and the downloaded-content folder, on both ways of reading the package.
#include <chrono>
#include <thread>

#include "HostFixture.h"
#include "client/content/VersionManager.h"
#include "client/host/AppStartupState.h"
#include "client/base/AppConst.h"
#include "client/base/Util.h"

namespace hosttest {
namespace {

// Android reads the package through web GETs of file:// addresses; the other platforms read files.
enum class PackageRead { ThroughWebGet, AsFiles };
void PrintTo(PackageRead p, std::ostream* os) { *os << (p == PackageRead::ThroughWebGet ? "web GET" : "files"); }

class StartupTest : public HostFixture, public ::testing::WithParamInterface<PackageRead> {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    engine::Application::set_platform(GetParam() == PackageRead::ThroughWebGet ? engine::RuntimePlatform::Android
                                                                                : engine::RuntimePlatform::LinuxPlayer);
    fs::create_directories(root / "app/StreamingAssets");
    fs::copy(fs::path(PC_SOURCE_DIR) / "package/StreamingAssets/CSLanguage", root / "app/StreamingAssets/CSLanguage",
             fs::copy_options::recursive);
    WriteVersion(R"({"timestamp":"1700000000"})");
    fs::create_directories(BundleDir());
    std::ofstream(BundleDir() + "/old.zip") << "stale";
    Orrinet::AppConst::DebugMode = false;
    LocalHotfix::isLocalHotfix = false;
  }
  void WriteVersion(const std::string& text) { std::ofstream(root / "app/StreamingAssets/AppVersion.txt") << text; }

  // Starts a host whose first state is the real start-up state; runs frames until a marker state is
  // entered (bounded by frames and by real time: the package may be read through the I/O thread).
  void Launch() {
    update = run = 0;
    PokerClient::buildStates = [this](Brennic::KelvoraFSMStateMachine& fsm) {
      fsm.AddState(std::make_unique<Brennic::AppStartupState>(), true);
      fsm.AddState(std::make_unique<Marker>(1, "AppUpdate", &update), false);
      fsm.AddState(std::make_unique<Marker>(2, "AppRun", &run), false);
    };
    MakeHost();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The count bound is far above what a quiet machine needs (the package is read in a few
    // hundred frames): a loaded machine's I/O thread may take many more, and the time bound rules.
    for (int i = 0; i < 5'000'000 && update + run == 0 && std::chrono::steady_clock::now() < until; ++i) {
      Frame();
      if (update + run == 0) std::this_thread::yield();
    }
    PokerClient::buildStates = nullptr;
  }
  void Relaunch() {
    engine::Player::ResetWorld();
    Launch();
  }
  std::string Lang(const std::string& file) { return Orrinet::Util::LanguageDirectory() + file; }
  static std::string BundleDir() { return engine::Application::persistentDataPath() + "/Bundles"; }
  bool BundlesEmpty() { return fs::is_empty(BundleDir()); }

  int update = 0, run = 0;
};

TEST_P(StartupTest, FirstLaunchCopiesLanguagesWipesKeepingTheLoginAndRecordsTheBuild) {
  PersistentDataMgr::SetString(PersistentDataMgr::accountKey, "alice");
  PersistentDataMgr::SetString(PersistentDataMgr::passwordKey, "s3cret");
  PersistentDataMgr::SetString(PersistentDataMgr::autoTypeKey, "2");
  PersistentDataMgr::SetString("telCode", "+55");
  PersistentDataMgr::SetString("volume", "8");
  PersistentDataMgr::SetInt(PokerConst::SvnVersionKey, 99);  // a newer revision downloaded before
  Launch();
  ASSERT_EQ(update, 1);
  EXPECT_EQ(run, 0);
  for (const char* f : {"SupportLanguage.txt", "CSLocalizable_EN.txt", "CSLocalizable_PT.txt", "CSLocalizable_ES.txt"})
    EXPECT_TRUE(fs::exists(Lang(f))) << f;
  EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::accountKey), "alice");
  EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey), "s3cret");
  EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::autoTypeKey), "2");
  EXPECT_EQ(PersistentDataMgr::GetString("telCode"), "+55");
  EXPECT_FALSE(PersistentDataMgr::HasKey("volume"));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::DeviceTimeStampKey), 1700000000);
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::SvnVersionKey), 7) << "the revision built into the app";
  EXPECT_TRUE(BundlesEmpty());
  EXPECT_TRUE(engine::services::ServiceJournal::Has("social", "LogAppEvent"));
}

TEST_P(StartupTest, SameBuildWithItsLanguageFolderPreparesNothing) {
  Launch();
  ASSERT_EQ(update, 1);
  PersistentDataMgr::SetString("volume", "8");
  std::ofstream(Lang("marker.txt")) << "kept";
  std::ofstream(BundleDir() + "/new.zip") << "downloaded";
  Relaunch();
  ASSERT_EQ(update, 1);
  EXPECT_EQ(PersistentDataMgr::GetString("volume"), "8");
  EXPECT_TRUE(fs::exists(Lang("marker.txt")));
  EXPECT_FALSE(BundlesEmpty());
}

TEST_P(StartupTest, SameBuildWithoutTheLanguageFolderPreparesAgainWithoutRestoringAMissingLogin) {
  Launch();
  ASSERT_EQ(update, 1);
  fs::remove_all(Orrinet::Util::LanguageDirectory());
  PersistentDataMgr::SetString("telCode", "+1");  // no account key: nothing is restored
  Relaunch();
  ASSERT_EQ(update, 1);
  EXPECT_TRUE(fs::exists(Lang("SupportLanguage.txt")));
  EXPECT_FALSE(PersistentDataMgr::HasKey("telCode"));
}

TEST_P(StartupTest, AVersionFileWithoutTimestampRecordsTheUnreadValueAndMatchesNextTime) {
  WriteVersion(R"({"build":"x"})");
  Launch();
  ASSERT_EQ(update, 1);
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::DeviceTimeStampKey), -10000);
  PersistentDataMgr::SetString("volume", "8");
  Relaunch();
  EXPECT_EQ(PersistentDataMgr::GetString("volume"), "8") << "the second launch matched and wiped nothing";
}

TEST_P(StartupTest, AnUnreadableVersionFileGivesARandomStampAndACrashReport) {
  WriteVersion("not json");
  Launch();
  ASSERT_EQ(update, 1);
  EXPECT_GE(PersistentDataMgr::GetInt(PokerConst::DeviceTimeStampKey), 0);
  bool reported = false;
  for (const auto& c : engine::services::ServiceJournal::CallsOf("crash"))
    if (c.method == "ReportException" && c.args.at("name") == "InitFaild") reported = true;
  EXPECT_TRUE(reported);
}

TEST_P(StartupTest, DebugBuildCopiesLanguagesButKeepsPreferencesAndContentAndGoesStraightToRun) {
  Orrinet::AppConst::DebugMode = true;
  PersistentDataMgr::SetString("volume", "8");
  Launch();
  ASSERT_EQ(run, 1);
  EXPECT_EQ(update, 0);
  EXPECT_TRUE(fs::exists(Lang("CSLocalizable_EN.txt")));
  EXPECT_EQ(PersistentDataMgr::GetString("volume"), "8");
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::DeviceTimeStampKey), 1700000000);
  EXPECT_FALSE(BundlesEmpty());
}

// A store that lost everything (damaged and set aside, or deleted) looks like a first launch, but
// the content downloaded under it is still whole: it is kept, not wiped and fetched again. Content
// that does not check out is wiped as before.
TEST_P(StartupTest, AStoreWithoutABuildRecordKeepsDownloadedContentThatChecksOut) {
  ConfigureContentLibrary();
  const std::string platform = BundleDir() + "/Android/";
  const std::string bundle = "bundle bytes of the lobby";
  const std::string bundleMd5 = Orrinet::Util::md5(bundle);
  const std::string manifest = R"({"format": 1, "name": "main", "bundles": [{"name": "lobby.zip", "size": )" +
                               std::to_string(bundle.size()) + R"(, "md5": ")" + bundleMd5 +
                               R"(", "dependencies": [], "groups": ["Lobby"], "assets": ["Assets/Lobby/a.txt"]}]})";
  const std::string installed = platform + "files/lobby.zip@" + bundleMd5;
  auto install = [&] {  // installed lists naming one bundle, and the bundle
    fs::create_directories(platform + "lists/v1/manifests");
    fs::create_directories(platform + "files");
    std::ofstream(platform + "lists/v1/manifests/main.json") << manifest;
    std::ofstream(platform + "lists/v1/versions.json")
        << R"({"format": 1, "platform": "Android", "version": 42, "manifests": [{"name": "main", "size": )"
        << manifest.size() << R"(, "md5": ")" << Orrinet::Util::md5(manifest) << R"("}]})";
    std::ofstream(platform + "lists/current") << "v1";
    std::ofstream(installed) << bundle;
  };
  install();
  ASSERT_TRUE(VersionManager::DownloadedContentVerifies());

  Launch();
  ASSERT_EQ(update, 1);
  EXPECT_TRUE(fs::exists(installed)) << "whole content is kept";
  EXPECT_TRUE(fs::exists(Lang("SupportLanguage.txt")));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::DeviceTimeStampKey), 1700000000);

  // The same store lost again, over a bundle that no longer matches its hash: wiped.
  std::string damaged = bundle;
  damaged[0] = 'B';
  std::ofstream(installed) << damaged;
  engine::Prefs::DeleteAll();
  Relaunch();
  ASSERT_EQ(update, 1);
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_FALSE(fs::exists(platform + "lists/current"));

  // A new build (another stamp) starts from empty content, whole or not.
  install();
  ASSERT_TRUE(VersionManager::DownloadedContentVerifies());
  WriteVersion(R"({"timestamp":"1700000500"})");
  Relaunch();
  ASSERT_EQ(update, 1);
  EXPECT_FALSE(fs::exists(installed));
}

INSTANTIATE_TEST_SUITE_P(Platforms, StartupTest, ::testing::Values(PackageRead::ThroughWebGet, PackageRead::AsFiles),
                         [](const auto& info) {
                           return info.param == PackageRead::ThroughWebGet ? "PackageReadThroughWebGet"
                                                                           : "PackageReadAsFiles";
                         });

}  // namespace
}  // namespace hosttest
