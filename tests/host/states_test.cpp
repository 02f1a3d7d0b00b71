// The update and run states with the real hot-update flow, script module and net module: the
// update endpoint is a closed loopback port, the scripts come from a development folder.
#include <chrono>
#include <thread>

#include "HostFixture.h"
#include "client/base/AppConst.h"
#include "client/host/AppRunState.h"
#include "client/host/AppUpdateState.h"
#include "client/host/HostSetup.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/scripthost/LuaModule.h"
#include "client/scripthost/ScriptAssets.h"
#include "engine/core/Scene.h"
#include "tests/support/NginxServer.h"

namespace hosttest {
namespace {

// Gives the host a development content folder to load scripts from. The log is captured from
// construction on, before the host exists, because the tests count dialogs and update requests by
// their log lines.
class StatesTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    content = root / "content";
    fs::create_directories(content / "Assets/Scripts_lua");
    ConfigureContentLibrary(content.string());
  }
  void TearDown() override {
    // The state builders in some tests capture local variables by reference, which are gone once
    // the test body returns. The static hook is therefore cleared before the base class tears the
    // host down.
    PokerClient::buildStates = nullptr;
    Brennic::AppRunState::scriptAssets = nullptr;
    HostFixture::TearDown();
  }
  void WriteMain(const std::string& body) { std::ofstream(content / "Assets/Scripts_lua/Main.lua") << body; }
  // Frames until the predicate holds, bounded by frame count and real time (the I/O thread answers).
  // The count bound is far above what a quiet machine needs: on a loaded one the I/O thread's
  // answer may take many fast frames, and the time bound rules.
  template <class P>
  bool RunUntil(P done, int maxFrames = 5'000'000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < until; ++i) {
      // Tested before the frame, so a condition that already holds costs no frame.
      if (done()) return true;
      Frame();
      std::this_thread::yield();
    }
    // The last frame may have met the condition just as a bound ran out, so it is asked once more.
    return done();
  }
  // The trailing space ends the id, so a longer id that starts the same way is not counted.
  int Dialogs(const std::string& id) { return log.Count("Tips dialog: id=" + id + " "); }

  fs::path content;
  engine::LogCapture log;
};

// The smallest script side the modules can run against. The empty functions are there to be
// called, while the two counters let a test see from outside, through Frames and Started, that the
// script and net modules did their work.
constexpr const char* kScripts = R"(
  LuaAPI = {Tcp = {}, Http = {}, Native = {}}
  frames, started = 0, 0
  function Main() end
  function LuaAPI.GameUpdate(dt, ut) frames = frames + 1 end
  function LuaAPI.Tcp.OnStart() started = started + 1 end
  function LuaAPI.Tcp.OnSocket(id, a, b) end
  function Frames() return frames end
  function Started() return started end
)";

TEST_F(StatesTest, RunStateAddsTheFourModulesInOrderAndUpdatesThemEveryFrame) {
  WriteMain(kScripts);
  // The run state is the only state and the starting one, so the start-up and update steps are
  // skipped.
  PokerClient::buildStates = [](Brennic::KelvoraFSMStateMachine& fsm) {
    fsm.AddState(std::make_unique<Brennic::AppRunState>(), true);
  };
  PokerClient* host = MakeHost();
  // The modules appear while frames run, not when MakeHost returns, so the count has to be waited
  // for.
  ASSERT_TRUE(RunUntil([&] { return host->ModuleCount() == 4; }));
  EXPECT_EQ(host->ModuleOrder(), (std::vector<std::string>{"NativeModule", "InputModule", "LuaModule", "NetModule"}));
  EXPECT_EQ(PersistentDataMgr::GetInt(PokerConst::RunningKey), 1);
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_NE(LuaModule::instance, nullptr);
  EXPECT_EQ(LuaModule::instance->CallFunction("Started", {}).at(0).number(), 1) << "the net module started the scripts' TCP side";
  // At least 5, not exactly 5: frames that ran while waiting for the modules may have been counted
  // too.
  EXPECT_GE(LuaModule::instance->CallFunction("Frames", {}).at(0).number(), 5);
  EXPECT_EQ(Dialogs("InitFaild"), 0);
}

// A module that answers false to Initialize is logged; the others start and everything is
// updated every frame; no dialog.
class Refusing final : public Brennic::IGameModule {
 public:
  std::string Name() const override { return "Refusing"; }
  bool Initialize(Brennic::IGameModuleManager*) override { return false; }
  void OnRelease() override {}
  void OnUpdate(float, float) override { ++updates; }
  // Public so that the test can read it through the plain pointer it keeps.
  int updates = 0;
};

TEST_F(StatesTest, AModuleThatCannotInitializeIsLoggedAndTheOthersRun) {
  WriteMain(kScripts);
  // Ownership of the module moves to the host, so this pointer only observes it and is usable as
  // long as the host keeps the module. The builder runs inside MakeHost, which is why the pointer
  // can be checked straight afterwards.
  Refusing* r = nullptr;
  PokerClient::buildStates = [&r](Brennic::KelvoraFSMStateMachine& fsm) {
    auto refusing = std::make_unique<Refusing>();
    r = refusing.get();
    PokerClient::Instance()->AddModule(std::move(refusing));  // there before the run state's own
    fsm.AddState(std::make_unique<Brennic::AppRunState>(), true);
  };
  PokerClient* host = MakeHost();
  ASSERT_NE(r, nullptr);
  // The refusing module plus the run state's four: a failed Initialize does not take a module out
  // of the list.
  ASSERT_TRUE(RunUntil([&] { return host->ModuleCount() == 5; }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(log.Has(engine::LogType::Error, "Error : GameModule(Refusing) Initialize false.")) << log.All();
  ASSERT_NE(LuaModule::instance, nullptr);
  EXPECT_EQ(LuaModule::instance->CallFunction("Started", {}).at(0).number(), 1) << "the net module after it started";
  EXPECT_GE(LuaModule::instance->CallFunction("Frames", {}).at(0).number(), 5);
  EXPECT_GE(r->updates, 5) << "it is updated with the others";
  EXPECT_EQ(Dialogs("InitFaild"), 0);
}

TEST_F(StatesTest, RunStateThatCannotStartTheScriptsOffersAResetThatWipesEverything) {
  // No Main.lua: the script module cannot start.
  PersistentDataMgr::SetString(PersistentDataMgr::accountKey, "alice");
  PersistentDataMgr::SetString("volume", "8");
  engine::SceneManager::Register("Game", [](engine::Scene&) {});
  PokerClient::buildStates = [](Brennic::KelvoraFSMStateMachine& fsm) {
    fsm.AddState(std::make_unique<Brennic::AppRunState>(), true);
  };
  PokerClient* host = MakeHost();
  ASSERT_TRUE(RunUntil([&] { return Dialogs("InitFaild") == 1; }));
  // The run state stays current after the failure; it does not move on or leave, it only stays
  // uninitialized behind the dialog.
  auto* run = dynamic_cast<Brennic::AppRunState*>(host->FSM()->CurState());
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(run->isInited) << "no module, TCP or HTTP dispatch runs after a failed start";
  EXPECT_TRUE(log.Contains("confirm=ResetData"));
  // Calls the handler directly, as the dialog's confirm button would. This wipe goes further than
  // the one on a first launch, which carries the login over.
  TipsManager::Instance()->Current()->ConfirmHandler();
  EXPECT_FALSE(PersistentDataMgr::HasKey(PersistentDataMgr::accountKey)) << "the reset wipes the saved login too";
  EXPECT_FALSE(PersistentDataMgr::HasKey("volume"));
}

TEST_F(StatesTest, UpdateStateAnswersTheDetectionViewRetryCloseAndSkip) {
  // The update endpoint is a loopback port nobody listens on: the flow ends in the "netError" dialog.
  LocalHotfix::isLocalHotfix = true;
  // The connection fails on the local machine, so the result does not depend on any outside
  // network.
  LocalHotfix::HotUpdateURLProtocol = "http";
  LocalHotfix::HotUpdateURLHost = "127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  // Makes the revision fall back to 0. The expectation on Svn below shows that the flow puts this
  // into the channel record in place of the value read from the file.
  PersistentDataMgr::DeleteKey(PokerConst::SvnVersionKey);
  int run = 0;
  PokerClient::buildStates = [&run](Brennic::KelvoraFSMStateMachine& fsm) {
    fsm.AddState(std::make_unique<Brennic::AppUpdateState>(), true);
    fsm.AddState(std::make_unique<Marker>(2, "AppRun", &run), false);
  };
  MakeHost();
  // The address is logged when it is built, once per run of the flow, so this counts how often the
  // flow started.
  auto requests = [&] { return log.Count("hotUpdateInfoUrl = "); };
  // No dialog is dismissed in this test, so the list grows by one with each failed run: 1, then 2
  // after close and 3 after retry.
  auto queued = [] { return TipsManager::Instance()->tipsList().size(); };
  ASSERT_TRUE(RunUntil([&] { return Dialogs("netError") == 1; }));
  EXPECT_EQ(AppData::ChannelData()->Svn, 0) << "with no stored revision the flow compares with 0";
  EXPECT_EQ(requests(), 1);
  auto* http = Brennic::Net::KelvoraHttpClient::getInstance();
  http->ReceiveNetDetectionHandler.Invoke(R"({"network":"0","btn":"close"})");
  ASSERT_TRUE(RunUntil([&] { return queued() == 2; })) << "close restarts the flow like retry";
  EXPECT_EQ(requests(), 2);
  http->ReceiveNetDetectionHandler.Invoke(R"({"btn":"retry"})");
  ASSERT_TRUE(RunUntil([&] { return queued() == 3; }));
  EXPECT_EQ(requests(), 3);
  // An empty text and an unknown button are both ignored: neither may throw or move on to the run
  // state.
  http->ReceiveNetDetectionHandler.Invoke("");
  http->ReceiveNetDetectionHandler.Invoke(R"({"btn":"other"})");
  EXPECT_EQ(run, 0);
  // Skip leaves the update state without any answer from the server. The record is still created,
  // so code that runs later finds an object with revision 0 and not a null pointer.
  http->ReceiveNetDetectionHandler.Invoke(R"({"btn":"skip"})");
  ASSERT_TRUE(RunUntil([&] { return run == 1; }));
  ASSERT_NE(AppData::HotUpdateData, nullptr);
  EXPECT_EQ(AppData::HotUpdateData->SvnVersion, 0) << "a skip leaves an empty record";
}

}  // namespace
}  // namespace hosttest
