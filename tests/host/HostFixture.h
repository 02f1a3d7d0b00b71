// A fresh engine on a manual clock with the app's folders in a temporary directory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/base/AppData.h"
#include "client/base/BuildSettings.h"
#include "client/host/HostSetup.h"
#include "client/host/KelvoraFSM.h"
#include "client/base/PersistentDataMgr.h"
#include "client/host/PokerClient.h"
#include "client/base/PokerConst.h"
#include "client/ui/TipsManager.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/services/Services.h"
#include "engine/ui/UI.h"

namespace hosttest {

namespace fs = std::filesystem;

// Stands in for a state: records that it was entered.
class Marker final : public Brennic::KelvoraFSMState {
 public:
  Marker(uint32_t id, const char* name, int* entered) : KelvoraFSMState(id, name), entered_(entered) {}
  void Update(float, float) override {}
  void OnEnter(KelvoraFSMState*) override { ++*entered_; }
  void OnLeave(KelvoraFSMState*) override {}

 private:
  // Not owned: the counter belongs to the test and must outlive the machine that holds this state.
  int* entered_;
};

// Time moves only when a test advances the clock, so timing results do not depend on the machine.
// Statics outlive a test, hence SetUp puts the ones below back to known values before a host is
// built. A derived SetUp calls this one first, and a derived TearDown calls this one last.
class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    // Process id and test name keep parallel runs apart. A folder left behind by an aborted run is
    // removed before use.
    root = fs::temp_directory_path() /
           ("host-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "app/Resources/Data");
    // The shell's own screens (UI root, dialogs, loading view) as the app package ships them.
    fs::copy(fs::path(PC_SOURCE_DIR) / "package/Resources/UI", root / "app/Resources/UI", fs::copy_options::recursive);
    fs::create_directories(root / "data");
    engine::ApplicationConfig cfg;
    cfg.dataPath = (root / "app").string();
    cfg.streamingAssetsPath = (root / "app/StreamingAssets").string();
    cfg.persistentDataPath = (root / "data").string();
    cfg.temporaryCachePath = (root / "cache").string();
    cfg.systemLanguage = "en";
    engine::Application::Configure(cfg);
    engine::Prefs::Reset();
    engine::Prefs::Load((root / "data/prefs.json").string());
    engine::Resources::SetRoot((root / "app/Resources").string());
    // Needs the Data folder made above, since an output stream creates files but not folders.
    WriteChannel("2001", "");
    engine::services::ServiceJournal::Clear();
    PersistentDataMgr::Version.clear();
    PersistentDataMgr::SetKeyFile("");
    PokerConst::ResetForTests();
    PokerClient::updateProgress.Clear();
    PokerClient::lastInfo.clear();
    PokerClient::fatalErrorShown = false;
    // Hooks can hold lambdas that refer to an earlier test's locals, so they are emptied before a
    // new host could call them.
    PokerClient::apiLevel = nullptr;
    PokerClient::fixAndroidOCrash = nullptr;
    TipsManager::autoAnswer = TipsManager::AutoAnswer::None;
    BuildSettings::Current() = BuildSettings();
    BuildSettings::Current().debugMode = true;  // the host keeps the engine log on only in debug builds
    ApplyBuildSettings(BuildSettings::Current());
    engine::Log::SetEnabled(true);
    // Reset comes first because RegisterHostComponents lends the dialog service; the other order
    // would take it away again.
    Brennic::HostServices::Reset();
    RegisterHostComponents();
    engine::ui::RegisterComponents();
  }
  void TearDown() override {
    // Objects are destroyed while their settings and folders still exist.
    engine::Player::ResetWorld();
    engine::Prefs::Reset();
    AppData::SetChannelData(nullptr);
    fs::remove_all(root);
  }
  // Both values are pasted into the JSON unescaped, so they must hold no quotes or backslashes.
  // The temporary stream closes at the end of its statement, so the file is complete before the
  // held channel data is dropped.
  void WriteChannel(const std::string& id, const std::string& branch) {
    std::ofstream(root / "app/Resources/Data/Channel.txt")
        << R"({"ChannelID":")" << id << R"(","Version":"1.2.3","Branch":")" << branch
        << R"(","Svn":7,"LuaVersion":1.5,"LuaSvnVersion":3,"ModuleCtl":1,"AppName":"Poker"})";
    AppData::SetChannelData(nullptr);
  }
  void Frame(double dt = 1.0 / 30) {
    // The clock moves before the frame runs, so the frame sees the new time.
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  PokerClient* MakeHost() { return engine::GameObject::Create("PokerClient")->AddComponent<PokerClient>(); }

  std::shared_ptr<engine::ManualClock> clock;
  fs::path root;
};

}  // namespace hosttest
