// VersionManager over the library against nginx: statuses after initialization (shipped groups
// complete), the scheduler with retries, the progress rules, queueing rules, batched release and the
// scripts' status file.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/content/ResourceManager.h"
#include "client/content/VersionManager.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tests/bundlekit/BundleTest.h"
#include "tests/support/NginxServer.h"

namespace {

namespace fs = std::filesystem;

class VersionManagerTest : public bundletest::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    VersionManager::ResetStatics();
    engine::ApplicationConfig cfg;
    cfg.persistentDataPath = data.path();
    engine::Application::Configure(cfg);
    bundletest::WriteSampleContent(content);
    content.Write(bundletest::kGroupConfigPath, R"({"allGroup": [
        {"GroupName": "Base", "IsAutoDownload": false, "Paths": ["Assets/Scripts_lua/", "Assets/Arts/"]},
        {"GroupName": "Fruit", "IsAutoDownload": true, "Paths": ["Assets/Slots/Fruit/"]},
        {"GroupName": "Gems", "IsAutoDownload": false, "Paths": ["Assets/Slots/Gems/"]},
        {"GroupName": "Empty", "IsAutoDownload": true, "Paths": []}],
      "preloadGroup": ["Base"], "preloadAsset": [], "isCompletePkg": false})");
    ASSERT_TRUE(bundletest::Publish(content.path(), nginx.root() / "cdn", {"--version", "1", "--ship", ship}));
    ASSERT_TRUE(nginx.Start()) << nginx.lastError();
    auto s = SettingsFor(nginx.Url("/cdn"));
    s.shippedPath = ship;
    bundlekit::Library::Get().Configure(s);
    vm = engine::GameObject::Create("VersionManager")->AddComponent<VersionManager>();
    int told = 0;
    VersionManager::downloadInitFinished.Add([&told] { ++told; });
    auto init = vm->StartTask(vm->Init());
    ASSERT_TRUE(PumpUntil([&] { return init.done(); }));
    ASSERT_EQ(told, 1);
    VersionManager::downloadInitFinished.Clear();
  }
  void TearDown() override {
    VersionManager::ResetStatics();
    BundleTest::TearDown();
  }
  std::string FruitOnServer() {
    for (auto& e : fs::recursive_directory_iterator(nginx.root() / "cdn/Android/bundles"))
      if (e.path().filename().string().rfind("fruit.zip@", 0) == 0) return e.path().string();
    return {};
  }

  testsupport::NginxServer nginx;
  testsupport::TempDir content{"pc-content"}, streaming{"pc-streaming"};
  std::string ship = streaming / "Android/zip/ab";
  VersionManager* vm = nullptr;
};

TEST_F(VersionManagerTest, StatusesAfterInitShippedGroupsAreComplete) {
  EXPECT_EQ(VersionManager::groupOrder, (std::vector<std::string>{"Base", "Fruit", "Gems", "Empty"}));
  EXPECT_EQ(VersionManager::GetDownloadProgress("Base"), 100);  // shipped inside the app
  EXPECT_TRUE(VersionManager::IsDownloaded("Base"));
  EXPECT_EQ(VersionManager::GetDownloadProgress("Fruit"), -1);
  EXPECT_EQ(VersionManager::GetDownloadProgress("Empty"), 100);  // no bundle: nothing missing
  EXPECT_TRUE(VersionManager::IsPackageInnerGroup("Base"));
  EXPECT_TRUE(VersionManager::IsAutoDownloadGroup("Fruit"));
  engine::LogCapture log;
  EXPECT_FALSE(VersionManager::IsAutoDownloadGroup("Nope"));
  EXPECT_TRUE(log.Contains("read GroupInfoConfig.asset error. not found group = Nope"));
  EXPECT_EQ(VersionManager::downloadInitFinished.Count(), 0u);
}

TEST_F(VersionManagerTest, QueueingRules) {
  VersionManager::Download("Empty");  // no assets: nothing happens
  EXPECT_EQ(vm->downloadGroup.count("Empty"), 1u);  // (its 100 from the status pass stays)
  EXPECT_TRUE(VersionManager::PreparedGroup.empty());
  VersionManager::Download("Nope");
  EXPECT_TRUE(VersionManager::PreparedGroup.empty());
  VersionManager::Download("Fruit");
  VersionManager::Download("Fruit");
  EXPECT_EQ(VersionManager::PreparedGroup, std::vector<std::string>{"Fruit"});
  EXPECT_EQ(VersionManager::GetDownloadProgress("Fruit"), 0);
  VersionManager::StopDownload("Fruit");  // queued, no transfer yet: nothing
  EXPECT_EQ(VersionManager::PreparedGroup, std::vector<std::string>{"Fruit"});
}

TEST_F(VersionManagerTest, SchedulerDownloadsAGroupToComplete) {
  engine::LogCapture log;
  VersionManager::HandleAutoDownload();  // Fruit (Empty is complete already)
  EXPECT_EQ(VersionManager::PreparedGroup, std::vector<std::string>{"Fruit"});
  ASSERT_TRUE(PumpUntil([] { return VersionManager::GetDownloadProgress("Fruit") == 100; }));
  ASSERT_TRUE(PumpUntil([] { return VersionManager::ProgressingGroup.empty(); }));
  EXPECT_TRUE(vm->startGroup.empty());
  EXPECT_TRUE(VersionManager::IsDownloaded(std::vector<std::string>{"Base", "Fruit"}));
  EXPECT_TRUE(log.Contains("Group DOWNLOAD completed. Fruit"));
  EXPECT_TRUE(bundlekit::Library::Get().IsBundlePresent("slots/fruit.zip"));
}

TEST_F(VersionManagerTest, AGroupThatKeepsFailingIsRetriedThenMarkedFailed) {
  fs::rename(FruitOnServer(), FruitOnServer() + ".away");
  for (int retries : {0, 2}) {
    SCOPED_TRACE(retries);
    engine::LogCapture log;
    vm->maxRetryTimes = retries;
    VersionManager::Download("Fruit");
    ASSERT_TRUE(PumpUntil([] { return VersionManager::GetDownloadProgress("Fruit") == -1; }));
    EXPECT_EQ(VersionManager::groupRetryTimes["Fruit"], retries);
    EXPECT_TRUE(log.Contains("Group Download Error. group=Fruit"));
    EXPECT_TRUE(VersionManager::ProgressingGroup.empty());
    EXPECT_TRUE(vm->startGroup.empty());
    EXPECT_TRUE(vm->downloadTasks.empty());
  }
}

TEST_F(VersionManagerTest, ProgressOfSeveralGroups) {
  struct Case {
    std::vector<std::pair<std::string, float>> statuses;
    float expected;
  } cases[] = {
      {{{"A", 100}, {"B", 0.5f}}, 0.75f},
      {{{"A", 100}}, 0.5f},  // B never queued counts as 0
      {{{"A", 100}, {"B", -1}}, -1},
      {{{"A", 100}, {"B", 100}}, 100},
      {{}, -1},
  };
  for (auto& c : cases) {
    vm->downloadGroup.clear();
    for (auto& [g, v] : c.statuses) vm->downloadGroup[g] = v;
    EXPECT_FLOAT_EQ(VersionManager::GetDownloadProgress(std::vector<std::string>{"A", "B"}), c.expected);
  }
  EXPECT_EQ(VersionManager::GetDownloadProgress(std::vector<std::string>{}), -1);
}

TEST_F(VersionManagerTest, UnloadAllReleasesBatchesAndTheStatusFileRoundTrips) {
  auto a = VersionManager::Load("Assets/Scripts_lua/Main.lua", bundlekit::AssetType::Text);
  ASSERT_TRUE(a);
  VersionManager::UnloadAll(0);
  auto b = VersionManager::Load("Assets/Scripts_lua/UI/Login.lua", bundlekit::AssetType::Text);
  ASSERT_TRUE(b);
  VersionManager::UnloadAll(0);  // the same frame: a second batch with another key
  EXPECT_TRUE(a->released);
  EXPECT_TRUE(b->released);
  EXPECT_TRUE(vm->cachedRelease.empty());
  EXPECT_EQ(VersionManager::LoadTextAsset("Assets/Scripts_lua/UI/Login.lua"), "return {}\n");
  VersionManager::UnloadAll(1.0f);
  EXPECT_EQ(vm->cachedRelease.size(), 1u);
  PumpUntil([&] { return vm->cachedRelease.empty(); }, std::chrono::seconds(5));
  EXPECT_TRUE(vm->cachedRelease.empty());
  engine::LogCapture log;
  VersionManager::DoReleaseCache("nope");
  EXPECT_TRUE(log.Contains("Version ReleaseCache error. not found key=nope"));

  EXPECT_EQ(VersionManager::GetDownloadData(), "");
  VersionManager::SaveDownloadData("{\"seen\": 1}");
  EXPECT_EQ(VersionManager::GetDownloadData(), "{\"seen\": 1}");
  EXPECT_EQ(vm->downloadStatusFile, data / "Bundles/DownloadStatus.txt");
}

TEST_F(VersionManagerTest, SizesProgressPreloadAndClearing) {
  float missing = -2, real = -2;
  VersionManager::GetDownloadSize({"Fruit"}, [&](float v) { missing = v; });
  VersionManager::GetRealDownloadProgress({"Base"}, [&](float v) { real = v; });
  ASSERT_TRUE(PumpUntil([&] { return missing != -2 && real != -2; }));
  EXPECT_FLOAT_EQ(missing, static_cast<float>(bundlekit::Library::Get().MeasureGroups({"Fruit"}).bytesToDownload));
  EXPECT_GT(missing, 0);
  EXPECT_FLOAT_EQ(real, 1.0f);  // shipped: nothing missing
  engine::LogCapture log;
  bool called = false;
  VersionManager::GetDownloadSize({"Fruit", "Nope"}, [&](float) { called = true; });
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.Contains("read GroupInfoConfig.asset error. not found group = Nope"));

  // Preload: the Base group's assets, all shipped, so nothing to fetch; a complete package asks none.
  auto h = VersionManager::GetPreloadResDownloadSize();
  ASSERT_TRUE(PumpUntil([&] { return h.done(); }));
  EXPECT_EQ(vm->preloadResDownloadSize.bytesToDownload, 0u);
  EXPECT_GT(vm->preloadResDownloadSize.totalBytes, 0u);
  vm->groupInfo->isCompletePkg = true;
  h = VersionManager::GetPreloadResDownloadSize();
  ASSERT_TRUE(PumpUntil([&] { return h.done(); }));
  EXPECT_EQ(vm->preloadResDownloadSize.totalBytes, 0u);

  // Clearing a downloaded group makes it absent again and tells the scripts.
  VersionManager::Download("Fruit");
  ASSERT_TRUE(PumpUntil([] { return VersionManager::GetDownloadProgress("Fruit") == 100; }));
  int told = 0;
  VersionManager::downloadInitFinished.Add([&] { ++told; });
  VersionManager::ClearResByGroupNames({"Fruit"});
  ASSERT_TRUE(PumpUntil([&] { return told == 1; }));
  EXPECT_EQ(VersionManager::GetDownloadProgress("Fruit"), -1);
  EXPECT_FALSE(VersionManager::IsDownloaded("Assets/Slots/Fruit/reel.txt", false));
  EXPECT_TRUE(VersionManager::Contains("Assets/Slots/Fruit/reel.txt"));
}

TEST_F(VersionManagerTest, LoadAndInstanceMakesAnActiveObjectAndTellsTheCallback) {
  std::vector<std::string> told;
  VersionManager::InitCallBack = [&](const std::string& path, engine::GameObject* go) {
    told.push_back(path + " " + go->name());
  };
  engine::GameObject* go = VersionManager::LoadAndInstance("Assets/Arts/Lobby/Lobby.tpl.json");
  VersionManager::InitCallBack = nullptr;
  ASSERT_TRUE(go);
  EXPECT_EQ(go->name(), "Lobby");
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(told, std::vector<std::string>{"Assets/Arts/Lobby/Lobby.tpl.json Lobby"});
  EXPECT_EQ(vm->cached.size(), 1u);
}

TEST_F(VersionManagerTest, InstanceFormsAsyncLoadsAndDevelopmentPaths) {
  int told = 0;
  VersionManager::InitCallBack = [&](const std::string&, engine::GameObject*) { ++told; };
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  engine::GameObject* go = VersionManager::LoadAndInstance("Assets/Arts/Lobby/Lobby.tpl.json", "Renamed", parent->transform());
  VersionManager::InitCallBack = nullptr;
  ASSERT_TRUE(go);
  EXPECT_EQ(told, 2);  // once by the plain form, once more with parent and name
  EXPECT_EQ(go->name(), "Renamed");
  EXPECT_EQ(go->transform()->parent(), parent->transform());

  engine::GameObject* made = nullptr;
  Brennic::ResourceManager::InitCallBack.Clear();
  Brennic::ResourceManager::InitCallBack.Add(
      [&](const std::string&, const std::any& obj) { made = std::any_cast<engine::GameObject*>(obj); });
  VersionManager::LoadAsync("Assets/Arts/Lobby/Lobby.tpl.json", bundlekit::AssetType::Any);
  EXPECT_FALSE(made);
  ASSERT_TRUE(PumpUntil([&] { return made != nullptr; }));
  EXPECT_FALSE(made->activeSelf());
  Brennic::ResourceManager::InitCallBack.Clear();

  // Development mode: an app's own variant of a file wins when it exists.
  content.Write("Assets/Arts/Lobby/bg@@poker.bytes", "poker");
  auto s = SettingsFor("");
  s.simulationDir = content.path();
  bundlekit::Library::Get().Configure(s);
  VersionManager::appName = "poker";
  EXPECT_EQ(VersionManager::GetRealAssetPath("Assets/Arts/Lobby/bg.bytes"), "Assets/Arts/Lobby/bg@@poker.bytes");
  EXPECT_EQ(VersionManager::GetRealAssetPath("Assets/Scripts_lua/Main.lua"), "Assets/Scripts_lua/Main.lua");
  VersionManager::appName.clear();
  EXPECT_EQ(VersionManager::GetRealAssetPath("Assets/Arts/Lobby/bg.bytes"), "Assets/Arts/Lobby/bg.bytes");
}

}  // namespace
