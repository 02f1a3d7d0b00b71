// Download groups over the bundle library against nginx on loopback: configuration, statuses,
// the one-at-a-time scheduler with retries, size and progress queries, clearing, the scripts'
// status file, loading with batched release, and the run-time content check.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/content/VersionManager.h"
#include "client/base/BuildSettings.h"
#include "client/base/IScriptCaller.h"
#include "client/localization/Localizable.h"
#include "engine/anim/Animation.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/media/Texture2D.h"
#include "engine/ui/TextureWidget.h"
#include "tests/content/DownloadFixture.h"

namespace {

namespace fs = std::filesystem;
using bundlekit::Library;
using VM = VersionManager;

// Shared ground for the tests: a published version 2, a running nginx, and a record of the events
// sent to the scripts. SetUp leaves the library unconfigured and makes no manager, because several
// tests need other settings or must look at the state before the first version check. Those that
// don't call InitAll.
class VersionManagerTest : public contenttest::DownloadFixture {
 protected:
  // The base part runs first because the content folder, the CDN folder and nginx come from it.
  // Both files are written before Publish so that version 2 contains them.
  void SetUp() override {
    DownloadFixture::SetUp();
    content.Write(VM::GroupConfigPath, contenttest::kGroupConfig);
    content.Write("Assets/Arts/Lobby/glow.anim.json",
                  R"({"wrapMode": "loop", "curves": [{"path": "", "property": "localScale.x", "keys": [[0, 1], [1, 2]]}]})");
    ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "2"}));
    ASSERT_TRUE(StartNginx()) << nginx.lastError();
    // Records just the "Method" value of each event; at() throws if an event comes without one.
    // The callback is static and captures this fixture, so tests that call ResetStatics install
    // their own again.
    VM::callBackToLua = [this](const std::map<std::string, std::string>& e) { events.push_back(e.at("Method")); };
  }
  // The retry limit goes into the build settings before the component exists, so the new manager
  // picks up this test's value. A later call replaces vm without destroying the previous object;
  // that is left to the test.
  VM* MakeManager(int maxRetryTimes = 3) {
    BuildSettings::Current().raw["maxRetryTimes"] = maxRetryTimes;
    vm = engine::GameObject::Create("VersionManager")->AddComponent<VM>();
    return vm;
  }
  // Runs a manager coroutine to its end by pumping frames, so vm must be set first. The result
  // tells whether the task finished, not whether it succeeded; callers check the outcome
  // themselves.
  bool Run(engine::Task task) {
    auto h = vm->StartTask(std::move(task));
    return PumpUntil([&] { return h.done(); });
  }
  // Library on the app's folders, the manager initialized, lists and group configuration current.
  void InitAll(int maxRetryTimes = 3) {
    // The order matters: the library needs its settings before the manager uses it, and the
    // version lists must be current before the group configuration, which itself arrives in a
    // bundle, can be fetched.
    Library::Get().Configure(Settings());
    MakeManager(maxRetryTimes);
    ASSERT_TRUE(Run(vm->Init()));
    ASSERT_TRUE(Run(vm->CheckUpdateVersion()));
    ASSERT_TRUE(Run(vm->CheckUpdateGroupConfig()));
    // Init made its status pass before the configuration was fetched, so the pass is repeated now
    // that the groups are known.
    VM::InitDownloadStatus();
  }
  // Counts access log lines containing the text, reading the whole file each time. The count
  // covers everything since the log began, so tests take a value beforehand and compare
  // differences. A log that can't be opened counts as 0.
  int ServerRequests(const std::string& part) const {
    std::ifstream in(accessLog);
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }
  // nginx writes a request's log line just after sending its answer, so the client may see the
  // answer first: the count once it reaches `n` (or whatever it is after a bounded wait).
  int ServerRequestsReaching(const std::string& part, int n) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int got = ServerRequests(part);
    // Bounded both by the clock and by a number of rounds. The last count is returned even when it
    // falls short of or exceeds `n`, so a failing expectation shows the real number.
    for (int i = 0; i < 1'000'000 && got < n && std::chrono::steady_clock::now() < until; ++i) {
      std::this_thread::yield();
      got = ServerRequests(part);
    }
    return got;
  }
  VM* vm = nullptr;
  std::vector<std::string> events;
};

TEST_F(VersionManagerTest, InitReadsConfigurationAndStatuses) {
  // Capturing starts before Init so that the message about the absent configuration is caught.
  engine::LogCapture log;
  Library::Get().Configure(Settings());
  MakeManager();
  ASSERT_TRUE(Run(vm->Init()));
  // Nothing installed yet: no configuration to read, but the scripts are told the statuses are ready.
  EXPECT_TRUE(log.Contains("GroupInfoConfig.asset not found"));
  EXPECT_TRUE(VM::groupMap.empty());
  EXPECT_EQ(events, std::vector<std::string>{"DownloadInitFinish"});
  EXPECT_EQ(VM::appName, "poker");
  EXPECT_EQ(vm->downloadStatusFile, (root / "data/Bundles").string() + "/DownloadStatus.txt");
  EXPECT_EQ(VM::GetDownloadURL(), (root / "data/Bundles").string());

  // The version lists come first, then the configuration they describe; after these two steps
  // groupMap is filled without running Init again.
  ASSERT_TRUE(Run(vm->CheckUpdateVersion()));
  ASSERT_TRUE(Run(vm->CheckUpdateGroupConfig()));
  std::vector<std::string> names;
  for (auto& [n, c] : VM::groupMap) names.push_back(n);
  // The groups keep the order of the configuration. Sorted by name, Empty would come second
  // instead of last.
  EXPECT_EQ(names, (std::vector<std::string>{"Base", "Fruit", "Gems", "Empty"}));
  EXPECT_TRUE(VM::IsAutoDownloadGroup("Fruit"));
  EXPECT_FALSE(VM::IsAutoDownloadGroup("Gems"));
  // An unknown group answers false like a group without automatic download, but it also logs the
  // error checked below.
  EXPECT_FALSE(VM::IsAutoDownloadGroup("Nope"));
  EXPECT_TRUE(log.Has(engine::LogType::Error, "read GroupInfoConfig.asset error. not found group = Nope"));
  EXPECT_TRUE(VM::IsPackageInnerGroup("Base"));
  EXPECT_FALSE(VM::IsPackageInnerGroup("Fruit"));
  EXPECT_TRUE(VM::HasGroup(std::vector<std::string>{"Base", "Gems"}));
  EXPECT_FALSE(VM::HasGroup(std::vector<std::string>{"Base", "Nope"}));
  // Each configured group starts with a retry count of 0; the failure test follows this count up
  // to its limit.
  EXPECT_EQ(VM::groupRetryTimes.at("Gems"), 0);

  // The configuration bundle came down with the group refresh; the rest of Base did not.
  VM::InitDownloadStatus();
  // A status is -1 when files are missing and no download is queued, 0 to 1 while queued or
  // running, and 100 when complete.
  EXPECT_EQ(VM::GetDownloadProgress("Base"), -1);
  EXPECT_EQ(VM::GetDownloadProgress("Empty"), 100) << "a group without bundles is complete";
}

TEST_F(VersionManagerTest, VersionCheckWithProgressShowsItsLinesAndRunsOneAtATime) {
  InitAll();
  // A changed file gives version 3 something new, so the check has an update to find.
  content.Write("Assets/Slots/Gems/reel.txt", std::string(20000, 'g'));
  ASSERT_TRUE(bundletest::Publish(content.path(), cdn(), {"--version", "3"}));
  // Drops earlier lines so that the loop below judges this check's output alone.
  lines.clear();
  // Counted before either check starts: the first request can reach the server at once.
  int before = ServerRequests("versions.json");
  auto first = vm->StartTask(vm->CheckUpdateVersionWithProgress());
  auto second = VM::UpdateVersionAsync();
  // Looked at on every pumped round: while the first check is unfinished, the log may hold at most
  // one new request for versions.json. A second one would mean that the checks ran side by side.
  bool overlapped = false;
  ASSERT_TRUE(PumpUntil([&] {
    if (!first.done() && ServerRequests("versions.json") - before > 1) overlapped = true;
    return first.done() && second.done();
  }));
  EXPECT_FALSE(overlapped) << "the second check waits for the first";
  EXPECT_EQ(ServerRequests("versions.json") - before, 2);
  // The flag that holds back the second check must be down again, or later checks would wait for
  // one that has already ended.
  EXPECT_FALSE(VM::isChecking);
  EXPECT_EQ(Library::Get().version(), 3);
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    EXPECT_EQ(l.info, Localizable::GetGameStateStr(0));
    EXPECT_TRUE(l.isDownload);
    EXPECT_NE(l.sizeStr.find("MB/"), std::string::npos) << l.sizeStr;
    EXPECT_NE(l.speedStr.find("B/s"), std::string::npos) << l.speedStr;
  }
  EXPECT_FLOAT_EQ(lines.back().progress, 1);
}

TEST_F(VersionManagerTest, ConfigurationErrors) {
  // The first text is not JSON at all; the second parses, but its GroupName is a number instead of
  // a string. Both must end in the same message and an empty groupMap.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"not json", "GroupInfoConfig.asset is not a correct text format"},
      {R"({"allGroup": [{"GroupName": 5}]})", "GroupInfoConfig.asset is not a correct text format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The publisher refuses such a file, so the development mode serves it from the content folder.
    content.Write(VM::GroupConfigPath, c.text);
    auto s = Settings();
    s.simulationDir = content.path();
    Library::Get().Configure(s);
    // Clears the static state left by the previous case, so an empty groupMap below is this case's
    // own result.
    VM::ResetStatics();
    MakeManager();
    engine::LogCapture log;
    ASSERT_TRUE(Run(vm->CheckUpdateVersion()));
    ASSERT_TRUE(Run(vm->CheckUpdateGroupConfig()));
    EXPECT_TRUE(log.Contains(c.error)) << log.All();
    EXPECT_TRUE(VM::groupMap.empty());
    EXPECT_TRUE(VM::IsDownloaded("Gems")) << "everything counts as present in development mode";
    // Removes this case's manager at once, so the next round starts with a single new one.
    engine::DestroyImmediate(vm->gameObject());
  }
}

TEST_F(VersionManagerTest, ShippedGroupIsCompleteRightAfterInit) {
  std::string shipped = (root / "app/StreamingAssets/Android/zip/ab").string();
  // The --ship option also places the shipped content in the app's folder. No version check
  // follows, so what the test sees after Init comes from the package.
  ASSERT_TRUE(bundletest::Publish(content.path(), (root / "pub").string(), {"--version", "2", "--ship", shipped}));
  auto s = Settings();
  s.shippedPath = shipped;
  Library::Get().Configure(s);
  MakeManager();
  ASSERT_TRUE(Run(vm->Init()));
  EXPECT_EQ(VM::GetDownloadProgress("Base"), 100);
  EXPECT_EQ(VM::GetDownloadProgress("Fruit"), -1);
  EXPECT_TRUE(VM::IsDownloaded("Base"));
  // The list form needs every group to be complete, so the missing Fruit outweighs the shipped
  // Base.
  EXPECT_FALSE(VM::IsDownloaded(std::vector<std::string>{"Base", "Fruit"}));
  // With true as second argument the string is taken as an asset path rather than a group name.
  EXPECT_TRUE(VM::IsDownloaded("Assets/Scripts_lua/Main.lua", true));
  // Contains asks whether the lists know the asset, not whether it is on disk: this one still has
  // bytes to download, as measured below.
  EXPECT_TRUE(VM::Contains("Assets/Slots/Gems/reel.txt"));
  EXPECT_FALSE(VM::Contains("Assets/Slots/None.txt"));
  // The preload content is shipped, except the single asset listed beside the groups.
  ASSERT_TRUE(PumpUntil([&] { return VM::GetPreloadResDownloadSize().done(); }));
  // The library's own measurement of that single asset gives the expected number, so the test
  // holds no fixed byte count.
  auto gems = Library::Get().MeasureAssets({"Assets/Slots/Gems/reel.txt"});
  EXPECT_GT(gems.bytesToDownload, 0u);
  EXPECT_EQ(vm->preloadResDownloadSize->bytesToDownload, gems.bytesToDownload);
  // A package marked as complete reports nothing to download, although the same asset still
  // measured above zero a moment ago.
  vm->groupInfo->isCompletePkg = true;
  ASSERT_TRUE(PumpUntil([&] { return VM::GetPreloadResDownloadSize().done(); }));
  EXPECT_EQ(vm->preloadResDownloadSize->bytesToDownload, 0u);
}

TEST_F(VersionManagerTest, QueueingRules) {
  InitAll();
  VM::Download("Empty");  // no assets: nothing recorded
  VM::Download("Nope");
  EXPECT_EQ(VM::GetDownloadProgress("Empty"), 100) << "complete since the status pass, not queued again";
  EXPECT_TRUE(VM::PreparedGroup.empty());
  // A name given twice is queued once. No frame is pumped in this test, so the group stays in the
  // queue with status 0, which already counts as downloading.
  VM::Download(std::vector<std::string>{"Gems", "Gems"});
  EXPECT_EQ(VM::PreparedGroup, std::vector<std::string>{"Gems"});
  EXPECT_EQ(VM::GetDownloadProgress("Gems"), 0);
  EXPECT_TRUE(VM::IsDownloading("Gems"));
  // Queued but not started: no transfer yet, so nothing to stop.
  VM::StopDownload("Gems");
  EXPECT_EQ(VM::PreparedGroup, std::vector<std::string>{"Gems"});
}

TEST_F(VersionManagerTest, ProgressOfSeveralGroups) {
  MakeManager();
  // A complete group weighs 1 in the average, so 100 and 0.5 give (1 + 0.5) / 2 = 0.75. A group
  // without a status adds 0, giving 0.5 beside a complete one. Any recorded -1 makes the whole
  // answer -1, all complete gives 100 rather than 1, and no statuses at all or an empty list give
  // -1.
  struct Case {
    std::map<std::string, float> statuses;
    std::vector<std::string> groups;
    float expected;
  } cases[] = {
      {{{"A", 100}, {"B", 0.5f}}, {"A", "B"}, 0.75f},
      {{{"A", 100}}, {"A", "B"}, 0.5f},
      {{{"A", 100}, {"B", -1}}, {"A", "B"}, -1},
      {{{"A", 100}, {"B", 100}}, {"A", "B"}, 100},
      {{{"A", 0.2f}}, {"A"}, 0.2f},
      {{}, {"A", "B"}, -1},
      {{{"A", 100}}, {}, -1},
  };
  for (const auto& c : cases) {
    // Statuses are set directly, so this test needs neither a configured library nor any download.
    vm->downloadGroup = c.statuses;
    EXPECT_FLOAT_EQ(VM::GetDownloadProgress(c.groups), c.expected) << c.groups.size() << " groups";
  }
  // For a single group, no entry and a recorded -1 give the same answer.
  vm->downloadGroup = {{"B", -1}};
  EXPECT_EQ(VM::GetDownloadProgress("A"), -1);
  EXPECT_EQ(VM::GetDownloadProgress("B"), -1);
}

TEST_F(VersionManagerTest, GroupsDownloadOneAtATimeAndPersist) {
  InitAll();
  // The starting values can't be mistaken for answers: -1 is a valid progress, so gemsProgress
  // starts at -2 to show that the callback ran.
  float fruitSize = -1, gemsProgress = -2;
  VM::GetDownloadSize({"Fruit"}, [&](float b) { fruitSize = b; });
  VM::GetRealDownloadProgress({"Gems"}, [&](float p) { gemsProgress = p; });
  // One frame is enough for both queries to deliver their answers.
  Frame();
  EXPECT_EQ(fruitSize, static_cast<float>(Library::Get().MeasureGroups({"Fruit"}).bytesToDownload));
  EXPECT_GT(fruitSize, 0);
  EXPECT_EQ(gemsProgress, -1) << "no status yet";

  VM::HandleAutoDownload();  // Fruit (Empty is already complete)
  VM::Download("Gems");
  EXPECT_EQ(VM::PreparedGroup, (std::vector<std::string>{"Fruit", "Gems"}));
  // Samples of both statuses per round, checked after the loop for any step backwards.
  std::map<std::string, std::vector<float>> seen;
  bool overlap = false;
  ASSERT_TRUE(PumpUntil([&] {
    if (VM::ProgressingGroup.size() > 1) overlap = true;
    // Gems may stand at 0 while it waits, but anything above 0 while Fruit is still downloading
    // means that both were transferring.
    if (VM::IsDownloading("Fruit") && VM::GetDownloadProgress("Gems") > 0) overlap = true;
    for (auto g : {"Fruit", "Gems"}) seen[g].push_back(VM::GetDownloadProgress(g));
    return VM::IsDownloaded(std::vector<std::string>{"Fruit", "Gems"});
  }));
  EXPECT_FALSE(overlap);
  // Comparison begins once a status has left -1. From then on it may only rise, the last step
  // being the jump from a fraction to 100; falling back to -1 would fail here.
  for (auto& [g, values] : seen)
    for (std::size_t i = 1; i < values.size(); ++i)
      if (values[i - 1] >= 0) {
        EXPECT_GE(values[i], values[i - 1]) << g;
      }
  // The statuses may read complete before the scheduler has tidied its queues, so it gets one more
  // frame.
  Frame();
  EXPECT_TRUE(VM::ProgressingGroup.empty());
  EXPECT_TRUE(VM::PreparedGroup.empty());
  EXPECT_TRUE(vm->startGroup.empty());
  EXPECT_TRUE(vm->downloadTasks.empty());
  gemsProgress = -2;
  VM::GetRealDownloadProgress({"Gems"}, [&](float p) { gemsProgress = p; });
  Frame();
  // This query reports completion as 1, unlike the status value, which is 100.
  EXPECT_EQ(gemsProgress, 1);

  // A restart finds both groups complete.
  engine::Destroy(vm->gameObject());
  Frame();
  VM::ResetStatics();
  VM::callBackToLua = [](const auto&) {};
  InitAll();
  EXPECT_TRUE(VM::IsDownloaded(std::vector<std::string>{"Fruit", "Gems"}));
  // Base was not downloaded in the first run, so the restart must not report it as complete.
  EXPECT_EQ(VM::GetDownloadProgress("Base"), -1);

  // Clearing one group drops its files and its complete status, and tells the scripts.
  events.clear();
  VM::callBackToLua = [this](const auto& e) { events.push_back(e.at("Method")); };
  // The frame after the call lets the clearing finish. It must touch the named group alone: Gems
  // stays complete, and the scripts are told once.
  VM::ClearResByGroupNames({"Fruit"});
  Frame();
  EXPECT_EQ(VM::GetDownloadProgress("Fruit"), -1);
  EXPECT_FALSE(VM::IsDownloaded("Assets/Slots/Fruit/reel.txt", true));
  EXPECT_TRUE(VM::IsDownloaded("Gems"));
  EXPECT_EQ(events, std::vector<std::string>{"DownloadInitFinish"});
}

TEST_F(VersionManagerTest, FailingGroupIsRetriedThenMarkedFailed) {
  std::string gems = BundleOnServer("slots/gems.zip");
  ASSERT_FALSE(gems.empty());
  // Moving the bundle away makes its requests fail while the published lists still name it.
  fs::rename(gems, gems + ".away");
  for (int maxRetries : {0, 2}) {
    SCOPED_TRACE(maxRetries);
    VM::ResetStatics();
    VM::callBackToLua = [](const auto&) {};
    // The first round has no manager yet; the second must remove the one from the round before.
    if (vm) engine::DestroyImmediate(vm->gameObject());
    InitAll(maxRetries);
    EXPECT_EQ(vm->maxRetryTimes, maxRetries);
    int before = ServerRequests("/bundles/slots/gems.zip");
    engine::LogCapture log;
    VM::Download("Gems");
    ASSERT_TRUE(PumpUntil([&] { return VM::GetDownloadProgress("Gems") == -1; }));
    // One first attempt plus the retries: a limit of 0 gives 1 request, a limit of 2 gives 3. In
    // the second round the log already holds 1 line from the first, so the wait is for 1 + 1 + 2 =
    // 4 and the difference is 3.
    EXPECT_EQ(ServerRequestsReaching("/bundles/slots/gems.zip", before + 1 + maxRetries) - before, 1 + maxRetries);
    EXPECT_EQ(VM::groupRetryTimes["Gems"], maxRetries);
    EXPECT_TRUE(log.Contains("Group Download Error. group=Gems"));
    EXPECT_TRUE(VM::ProgressingGroup.empty());
    EXPECT_TRUE(vm->startGroup.empty());
    EXPECT_TRUE(vm->downloadTasks.empty());
    float real = 0;
    VM::GetRealDownloadProgress({"Gems"}, [&](float p) { real = p; });
    Frame();
    EXPECT_EQ(real, -1);
  }
  // The scripts may queue it again once the server is right.
  fs::rename(gems + ".away", gems);
  // The retry count stands at its limit of 2 here, yet a new request from the scripts must be
  // accepted and succeed.
  VM::Download("Gems");
  ASSERT_TRUE(PumpUntil([&] { return VM::IsDownloaded("Gems"); }));
}

TEST_F(VersionManagerTest, PausedGroupWaitsAndResumes) {
  InitAll();
  VM::Download("Gems");
  // Pausing acts on a running transfer, so the test waits until the group has its task; at() below
  // would throw without one.
  ASSERT_TRUE(PumpUntil([&] { return vm->downloadTasks.count("Gems") == 1; }));
  VM::PauseDownload(std::vector<std::string>{"Gems"});
  EXPECT_TRUE(vm->downloadTasks.at("Gems")->paused());
  // Twenty frames give a transfer that ignored the pause a chance to finish.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(VM::IsDownloaded("Gems"));
  VM::ResumeDownload("Gems");
  ASSERT_TRUE(PumpUntil([&] { return VM::IsDownloaded("Gems"); }));
}

TEST_F(VersionManagerTest, StatusFileAndClearingTheDownloadFolder) {
  InitAll();
  EXPECT_EQ(VM::GetDownloadData(), "");
  VM::SaveDownloadData("{\"seen\": [1, 2]}");
  // Saving replaces the earlier text instead of adding to it.
  VM::SaveDownloadData("{\"seen\": [3]}");
  EXPECT_EQ(VM::GetDownloadData(), "{\"seen\": [3]}");
  std::ifstream in(vm->downloadStatusFile);
  EXPECT_TRUE(in.good());

  // The folder itself must exist afterwards, but the status file inside is gone, and reading it
  // gives an empty string, just as before the first save.
  VM::ClearDownloadData();
  EXPECT_TRUE(fs::is_directory(root / "data/Bundles"));
  EXPECT_FALSE(fs::exists(root / "data/Bundles/DownloadStatus.txt"));
  EXPECT_EQ(VM::GetDownloadData(), "");
  EXPECT_FALSE(VM::Contains("Assets/Slots/Gems/reel.txt")) << "the library forgot the deleted lists";
}

TEST_F(VersionManagerTest, LoadingAndBatchedRelease) {
  InitAll();
  VM::Download("Base");
  ASSERT_TRUE(PumpUntil([&] { return VM::IsDownloaded("Base"); }));

  std::vector<std::pair<std::string, engine::Object*>> calls;
  // The callback receives the object wrapped in std::any; the cast throws unless it holds exactly
  // an engine::Object pointer.
  VM::InitCallBack.Add([&](const std::string& path, const std::any& obj) {
    calls.emplace_back(path, std::any_cast<engine::Object*>(obj));
  });
  EXPECT_EQ(VM::LoadTextAsset("Assets/Scripts_lua/Main.lua"), "function Main() return 'v1' end\n");
  auto* parent = engine::GameObject::Create("Parent");
  // The scaled parent shows how the instance is attached: it keeps its local scale of 1. Keeping
  // its world size instead would give 0.5.
  parent->transform()->set_localScale({2, 2, 2});
  const std::string lobby = "Assets/Arts/Lobby/Lobby.tpl.json";
  engine::GameObject* go = VM::LoadAndInstance(lobby, parent->transform());
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "Lobby");
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  EXPECT_EQ(go->transform()->localScale().x, 1);
  ASSERT_EQ(calls.size(), 2u) << "told once when made and once when placed";
  EXPECT_EQ(calls[0], calls[1]);
  EXPECT_EQ(calls[0].second, go);
  engine::GameObject* named = VM::LoadAndInstance(lobby, std::string("MyLobby"));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->name(), "MyLobby");
  EXPECT_EQ(VM::LoadAndInstance("Assets/Arts/Lobby/none.tpl.json"), nullptr);
  // Asserted rather than expected because the first entry is read right after.
  ASSERT_EQ(vm->cached.size(), 3u);
  // A handle kept outside the cache, so that the entry's released flag can still be read once the
  // cache is empty.
  auto first = vm->cached[0];

  // An animation clip is loaded once per key, through the cache.
  VM::PlayAnimation(go, "glow", "Assets/Arts/Lobby/glow.anim.json", true);
  auto* anim = go->GetComponent<engine::anim::Animation>();
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->IsPlaying("glow"));
  auto* realTime = go->GetComponent<engine::anim::RealTimeAnimation>();
  ASSERT_NE(realTime, nullptr);
  EXPECT_TRUE(realTime->enabled());
  ASSERT_EQ(vm->cached.size(), 4u);
  // Same key on the same object: the clip is already there, so the cache must not grow.
  VM::PlayAnimation(go, "glow", "Assets/Arts/Lobby/glow.anim.json", false);
  EXPECT_EQ(vm->cached.size(), 4u);
  {
    engine::LogCapture log;
    // A missing clip is logged and nothing plays, but the object still ends up with an Animation
    // component, which the last check reads.
    VM::PlayAnimation(named, "fade", "Assets/Arts/Lobby/none.anim.json", false);
    EXPECT_TRUE(log.Contains("[VersionManager.PlayAnimation] no animation clip at Assets/Arts/Lobby/none.anim.json"));
    EXPECT_FALSE(named->GetComponent<engine::anim::Animation>()->IsPlaying());
  }
  first = vm->cached[0];

  // Two batches in one frame get two keys and are both released at once.
  VM::UnloadAll(0);
  VM::LoadTextAsset("Assets/Scripts_lua/UI/Login.lua");
  VM::UnloadAll(0);
  // No frame has been pumped since the calls, so a delay of 0 must release within UnloadAll
  // itself.
  EXPECT_TRUE(vm->cachedRelease.empty());
  EXPECT_TRUE(vm->cached.empty());
  EXPECT_TRUE(first->released);
  VM::UnloadAll(0);  // nothing cached: nothing happens

  // A delayed batch waits for game time.
  VM::LoadTextAsset("Assets/Scripts_lua/Main.lua");
  auto delayed = vm->cached[0];
  VM::UnloadAll(1.0f);
  EXPECT_EQ(vm->cachedRelease.size(), 1u);
  // Twenty frames of 0.04 make 0.8 of game time, short of the 1.0 delay; six more make 1.04 and
  // pass it.
  for (int i = 0; i < 20; ++i) Frame(0.04);
  EXPECT_FALSE(delayed->released);
  for (int i = 0; i < 6; ++i) Frame(0.04);
  EXPECT_TRUE(delayed->released);
  EXPECT_TRUE(vm->cachedRelease.empty());
}

// LoadUITexture gives a texture widget: that of a new instance of a template whose root carries
// one; an image or a template without the widget gives none.
TEST_F(VersionManagerTest, LoadUITextureGivesTheWidgetOfANewInstance) {
  // The template is stored inactive, so the active state checked below must come from the loading.
  content.Write("Assets/Arts/Icons/Badge.tpl.json",
                R"({"name": "Badge", "active": false, "components": [{"type": "UITexture", "fields": {"width": 32, "height": 16}}]})");
  content.Write("Assets/Arts/Icons/Frame.tpl.json", R"({"name": "Frame"})");
  // A real encoded image, so it is refused for its kind and not for unreadable data.
  content.Write("Assets/Arts/Icons/badge.png", engine::Texture2D(2, 2).EncodeToPNG());
  auto s = Settings();
  s.simulationDir = content.path();
  Library::Get().Configure(s);
  MakeManager();
  std::vector<engine::Object*> made;
  VM::InitCallBack.Add([&](const std::string&, const std::any& obj) { made.push_back(std::any_cast<engine::Object*>(obj)); });

  engine::ui::TextureWidget* widget = VM::LoadUITexture("Assets/Arts/Icons/Badge.tpl.json");
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->gameObject()->name(), "Badge");
  EXPECT_TRUE(widget->gameObject()->activeSelf());
  EXPECT_EQ(widget->width(), 32);
  // The listener hears of the new instance once; unlike the load with a parent above, there is no
  // second call for placing it.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], widget->gameObject());
  EXPECT_NE(VM::LoadUITexture("Assets/Arts/Icons/Badge.tpl.json"), widget) << "each call makes its own instance";

  engine::LogCapture log;
  EXPECT_EQ(VM::LoadUITexture("Assets/Arts/Icons/badge.png"), nullptr);
  EXPECT_EQ(VM::LoadUITexture("Assets/Arts/Icons/Frame.tpl.json"), nullptr);
  EXPECT_EQ(log.Count("is not a texture widget"), 2);
  // Frame exists as a template but lacks the widget, so an instance made while looking for it must
  // be gone again.
  EXPECT_EQ(engine::GameObject::Find("Frame"), nullptr) << "nothing is left behind";
}

// Stands in for the script module: records the script calls.
class ScriptRecorder : public Brennic::IGameModule, public Brennic::IScriptCaller {
 public:
  std::string Name() const override { return "LuaModule"; }
  bool Initialize(Brennic::IGameModuleManager*) override { return true; }
  void OnRelease() override {}
  void OnUpdate(float, float) override {}
  // Writes one line per call: the function name, then each std::string argument after a space.
  // Arguments of other types are skipped, since the pointer form of any_cast gives null for them:
  // "Show" with a string "a" and an int 3 becomes "Show a".
  void CallScriptFunction(const std::string& f, const std::vector<std::any>& args) override {
    std::string line = f;
    for (auto& a : args)
      if (auto* s = std::any_cast<std::string>(&a)) line += " " + *s;
    calls->push_back(line);
  }
  // Not owned. It must be set before the first script call, and the vector must outlive the calls.
  std::vector<std::string>* calls = nullptr;
};

// "DownloadInitFinish" travels only through the native bridge the host installs (the scripts'
// registered ids then get the message as their one argument); the content library never calls the
// script module by event name itself.
TEST_F(VersionManagerTest, StatusesReadyGoOnlyThroughTheInstalledNativeBridge) {
  // Removes the bridge that SetUp installed, so the first part runs without one.
  VM::callBackToLua = nullptr;
  PokerClient* host = MakeHost();
  std::vector<std::string> calls;
  auto recorder = std::make_unique<ScriptRecorder>();
  // Set before the move, because ownership of the recorder then passes to the host.
  recorder->calls = &calls;
  ASSERT_TRUE(host->AddModule(std::move(recorder)));
  MakeManager();
  {
    engine::LogCapture log;
    VM::DownloadInitFinishCallBackToLua();
    EXPECT_TRUE(log.Contains("DownloadInitFinish: no native bridge installed"));
  }
  // Without a bridge the event is logged and dropped; it must not reach the script module by
  // another way.
  EXPECT_TRUE(calls.empty());
  std::vector<std::map<std::string, std::string>> raised;
  // Keeps the whole map, so the comparison below also proves that the message has no entries
  // besides "Method".
  VM::callBackToLua = [&](const std::map<std::string, std::string>& e) { raised.push_back(e); };
  VM::DownloadInitFinishCallBackToLua();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0], (std::map<std::string, std::string>{{"Method", "DownloadInitFinish"}}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(VersionManagerTest, RunTimeCheckRefreshesAndQueuesAutoGroups) {
  InitAll();
  int requests = 0;
  bool must = false;
  // The coroutine reaches its captures through the lambda object, which the static function holds;
  // it must not be replaced while a request is running.
  VM::requestHotUpdateData = [&]() -> engine::Task {
    ++requests;
    AppData::HotUpdateData = std::make_shared<HotUpdateData>();
    co_return;
  };
  // Captured by reference, so changing `must` later alters the answer without installing the
  // function again.
  VM::mustHotUpdateData = [&] { return must; };
  // Drops the event from InitAll, so whatever appears below comes from the check.
  events.clear();
  VM::CheckHotUpdateStateInRunTime(true);
  // The request count shows that the check did run; with no update demanded it must neither raise
  // an event nor queue a group.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(VM::PreparedGroup.empty());

  must = true;
  VM::CheckHotUpdateStateInRunTime(false);
  // The event marks the statuses as ready after the refresh. Of the automatic groups Fruit is
  // queued, while Empty needs nothing.
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(VM::PreparedGroup, std::vector<std::string>{"Fruit"});
  // This data is global, so it is cleared to keep it from reaching the tests that follow.
  AppData::HotUpdateData.reset();
}

}  // namespace
