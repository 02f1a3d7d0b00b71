/*
 * Runs the client host on the fixture's manual clock and checks its life from creation to
 * destruction: modules, states, service start-up, pause and resume, progress, fatal errors,
 * dialogs, singletons, the splash and the services lent to lower libraries. Fake modules and
 * states write their callbacks to one shared journal, so a test can compare a whole sequence at
 * once; log captures and the service journal show the rest. Statics that the host reads at
 * creation have to be set before MakeHost, after which a test moves time on and looks at the
 * effects.
 */
#include <any>
#include <set>

#include "HostFixture.h"
#include "client/base/AppConst.h"
#include "client/base/BuildSettings.h"
#include "client/services/ADLocalLog.h"
#include "client/services/ServiceKits.h"
#include "client/base/HostServices.h"
#include "client/host/AppStates.h"
#include "client/base/Logger.h"
#include "client/base/IScriptCaller.h"
#include "client/host/StartGame.h"
#include "client/base/TaskRunner.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Task.h"

using namespace engine;
using hosttest::HostFixture;

namespace {

// The list lives for the whole run and is not emptied by the fixture, so a test that compares it
// must clear it first. Modules and states share it, which keeps their callbacks in one order.
std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

class FakeModule : public Brennic::IGameModule {
 public:
  // The tag is there to tell apart two modules registered under the same name.
  explicit FakeModule(std::string name, int tag = 0) : tag_(tag), name_(std::move(name)) {}
  std::string Name() const override { return name_; }
  bool Initialize(Brennic::IGameModuleManager*) override { return true; }
  void OnRelease() override { Journal().push_back("release " + name_); }
  void OnUpdate(float, float) override { Journal().push_back("update " + name_); }
  int tag_;

 private:
  std::string name_;
};

// Stands in for the script module: records the script calls the host makes.
class ScriptRecorder : public FakeModule, public Brennic::IScriptCaller {
 public:
  ScriptRecorder() : FakeModule("LuaModule") {}
  // Builds one line per call, with a space before each argument. Only int and std::string
  // arguments are written; another type leaves just its space. The time in "60003 0 12.5"
  // therefore has to arrive as a string, since a float would vanish from the line.
  void CallScriptFunction(const std::string& f, const std::vector<std::any>& args) override {
    std::string line = f;
    for (auto& a : args) {
      line += " ";
      if (auto* i = std::any_cast<int>(&a)) line += std::to_string(*i);
      if (auto* s = std::any_cast<std::string>(&a)) line += *s;
    }
    calls.push_back(line);
  }
  std::vector<std::string> calls;
};

class Host : public HostFixture {};

TEST_F(Host, ModulesRegisterOnceAndReleaseInTheOrderAdded) {
  PokerClient* host = MakeHost();
  // Cleared once the host exists, so that only what happens to the modules below is compared.
  Journal().clear();
  LogCapture log;
  EXPECT_TRUE(host->AddModule(std::make_unique<FakeModule>("A", 1)));
  EXPECT_TRUE(host->AddModule(std::make_unique<FakeModule>("B")));
  // The name is the key: a second "A" is refused and reported, although it is a different object
  // with another tag.
  EXPECT_FALSE(host->AddModule(std::make_unique<FakeModule>("A", 2)));
  EXPECT_TRUE(log.Has(LogType::Error, "PokerClient.AddModule Failed ,A always added"));
  EXPECT_EQ(host->ModuleCount(), 2);
  EXPECT_EQ(host->FindModule<FakeModule>("A")->tag_, 1) << "the first module stays registered";
  EXPECT_EQ(host->FindModule<ScriptRecorder>("A"), nullptr) << "typed lookup checks the type";
  // An unknown name is ignored: the journal compared below holds no entry for it.
  host->RemoveModule("missing");
  host->RemoveAllModules();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"release A", "release B"}));
  EXPECT_FALSE(host->HasModule("A"));
}

// Writes each callback with the neighbouring state's name. A null neighbour becomes "none", which
// marks entering the first state and leaving on release.
class Probe : public Brennic::KelvoraFSMState {
 public:
  Probe(uint32_t id, std::string n) : KelvoraFSMState(id, std::move(n)) {}
  void Update(float, float) override { Journal().push_back(Name() + ".Update"); }
  void OnEnter(KelvoraFSMState* pre) override { Journal().push_back(Name() + ".Enter<" + (pre ? pre->Name() : "none") + ">"); }
  void OnLeave(KelvoraFSMState* next) override { Journal().push_back(Name() + ".Leave>" + (next ? next->Name() : "none")); }
};

TEST_F(Host, StateMachineEntersOnTheFirstUpdateAndRefusesMisuse) {
  Journal().clear();
  LogCapture log;
  Brennic::KelvoraFSMStateMachine fsm;
  EXPECT_TRUE(fsm.AddState(std::make_unique<Probe>(0, "S"), true));
  EXPECT_TRUE(fsm.AddState(std::make_unique<Probe>(1, "U"), false));
  EXPECT_FALSE(fsm.AddState(std::make_unique<Probe>(1, "dup"), false));
  EXPECT_TRUE(log.Has(LogType::Error, "FSMStateMachine:AddState Already have state id=1"));
  EXPECT_TRUE(Journal().empty()) << "adding the start state does not enter it";
  // The first Update both enters the start state, with no previous state, and updates it in the
  // same call.
  fsm.Update(0.1f, 0.1f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"S.Enter<none>", "S.Update"}));
  Journal().clear();
  // Changing to the current state and to an unknown id both return false and call no state, so a
  // refused change leaves the machine as it was.
  EXPECT_FALSE(fsm.ChangeState(0));
  EXPECT_FALSE(fsm.ChangeState(9));
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(log.Has(LogType::Error, "FSMStateMachine:ChangeState error. the state is same CurState=0"));
  EXPECT_TRUE(log.Has(LogType::Error, "FSMStateMachine:ChangeState error. next state is null =9"));
  EXPECT_TRUE(fsm.ChangeState(1));
  EXPECT_TRUE(log.Has(LogType::Warning, "FSMState change S --> U"));
  EXPECT_EQ(fsm.PreState()->Name(), "S");
  // The journal is read only after Release, so it holds the change and the release together. No
  // Update ran in between, which shows that ChangeState leaves and enters at once, unlike adding
  // the start state.
  fsm.Release();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"S.Leave>U", "U.Enter<S>", "U.Leave>none"}));
  EXPECT_EQ(fsm.CurState(), nullptr);
}

TEST_F(Host, CreationBuildsTheStatesAndStartsTheServicesInOrder) {
  LogCapture log;
  // A reference to the live settings: the assignments below change what the host will read, and so
  // they must come before MakeHost. The copy in saved puts them back at the end.
  ServiceSettings& settings = BuildSettings::Current().services;
  const ServiceSettings saved = settings;
  settings.talkingDataAppId = "0123456789ABCDEF0123456789ABCDEF";
  settings.talkingDataChannel = "desktop";
  settings.adjustAppToken = "abc123def456";
  PokerClient* host = MakeHost();
  EXPECT_EQ(PokerClient::Instance(), host);
  EXPECT_FALSE(host->mIsPause);
  EXPECT_EQ(Application::targetFrameRate(), 30);
  EXPECT_EQ(host->FSM()->StateMap().size(), 3u);
  EXPECT_NE(host->gameObject()->GetComponent<ADLocalLog>(), nullptr) << "the log-upload component is on the host";
  EXPECT_NE(host->logM.get(), nullptr) << "debug runs have the error window's manager";
  EXPECT_FALSE(log.Contains("Enter state")) << "nothing is entered before the first frame";
  Frame();
  EXPECT_TRUE(log.Contains("Enter state AppStartup"));
  std::vector<std::string> order;
  for (auto& c : services::ServiceJournal::Calls()) order.push_back(c.service + "." + c.method);
  // Creation starts them in this order; on the first frame the analytics SDK's dependency check
  // runs (before its component's first frame) and the social SDK's init answer activates the app.
  std::vector<std::string> expected = {"social.Init",    "push.Init",        "push.SetLogLevel",
                                       "crash.SetDebugMode", "crash.Init",   "crash.EnableExceptionHandler",
                                       "analytics.Init", "attribution.Init"};
  // An assertion rather than an expectation, because the iterators below step over the first eight
  // entries and would run past the end of a shorter list.
  ASSERT_EQ(order.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(expected.size())), expected);
  // The two calls of the first frame have no fixed order between them, so they are compared as a
  // multiset, which still notices a missing or doubled call.
  std::multiset<std::string> firstFrame(order.begin() + static_cast<long>(expected.size()), order.end());
  EXPECT_EQ(firstFrame, (std::multiset<std::string>{"analytics.Init", "social.ActivateApp"}));
  EXPECT_TRUE(FirebaseUtils::isSuccess);
  settings = saved;
  DestroyImmediate(host->gameObject());
  EXPECT_TRUE(log.Contains("------OnDestroy------"));
}

TEST_F(Host, ReleaseBuildsSwitchTheEngineLogOff) {
  // Set after SetUp has applied its debug settings and before the host is created, because the
  // host decides at creation whether the log stays on.
  Orrinet::AppConst::DebugMode = false;
  LocalHotfix::isLocalHotfix = false;
  LogCapture log;
  MakeHost();
  Logger::Error("hidden");
  EXPECT_FALSE(Log::Enabled());
  EXPECT_FALSE(log.Contains("hidden"));
  // Removes the first host, so that the second one decides about the log by itself.
  Player::ResetWorld();
  LocalHotfix::isLocalHotfix = true;
  MakeHost();
  EXPECT_TRUE(Log::Enabled()) << "a local hot-fix build logs";
  // The flag is static and would otherwise stay set after this test.
  LocalHotfix::isLocalHotfix = false;
}

TEST_F(Host, PauseAndResumeReachTheScriptsWithTheTimes) {
  PokerClient* host = MakeHost();
  auto rec = std::make_unique<ScriptRecorder>();
  // Taken before the move below hands the module to the host; afterwards rec is empty.
  ScriptRecorder* scripts = rec.get();
  clock->Advance(3.0);
  LogCapture log;
  // The log line shows the requested state followed by the current one: the first call gives
  // TrueFalse, the repeated one TrueTrue.
  host->ApplicationStateChange(true);
  host->ApplicationStateChange(true);
  EXPECT_TRUE(log.Has(LogType::Warning, "ApplicationStateChange:TrueTrue"));
  EXPECT_TRUE(log.Has(LogType::Warning, "ApplicationStateChange:TrueFalse"));
  EXPECT_TRUE(log.Contains("暂停3"));
  // Paused before the script module exists: only the time is kept.
  host->AddModule(std::move(rec));
  // The clock goes from 3 to 15.5. A resume tells the scripts how long the pause lasted, 15.5 - 3
  // = 12.5, whereas the next pause sends the time at which it began, 15.5.
  clock->Advance(12.5);
  host->ApplicationStateChange(false);
  EXPECT_EQ(scripts->calls, (std::vector<std::string>{"LuaAPI.Tcp.OnSocket 60003 0 12.5"}));
  host->ApplicationStateChange(true);
  EXPECT_EQ(scripts->calls.back(), "LuaAPI.Tcp.OnSocket 60004 0 15.5");
  // No frame runs in this test, so the activation that follows the social SDK's init has not
  // happened yet. The one counted here comes from the resume.
  EXPECT_EQ(services::ServiceJournal::CallsOf("social").size(), 2u) << "Init and one activation";
}

TEST_F(Host, ResumeWithoutAnEarlierPauseOnlyReportsActivation) {
  PokerClient* host = MakeHost();
  auto rec = std::make_unique<ScriptRecorder>();
  ScriptRecorder* scripts = rec.get();
  host->AddModule(std::move(rec));
  // There is no pause time to measure from, so the scripts hear nothing, yet the social service is
  // still told.
  host->ApplicationStateChange(false);
  EXPECT_TRUE(scripts->calls.empty());
  EXPECT_TRUE(services::ServiceJournal::Has("social", "ActivateApp"));
}

TEST_F(Host, ProgressBroadcastKeepsTheLastText) {
  std::vector<std::string> seen;
  auto h = PokerClient::updateProgress.Add(
      [&](const std::string& info, float p, bool dl, const std::string& size, const std::string& speed) {
        seen.push_back(info + "|" + std::to_string(static_cast<int>(p * 100)) + "|" + (dl ? "dl" : "-") + "|" + size +
                       "|" + speed);
      });
  // The form without a text repeats the last one, which is empty at first because SetUp clears it.
  // The form with a text leaves the download flag off and both size and speed empty. The fractions
  // are exact in binary, so the cast to whole percent loses nothing.
  PokerClient::UpdateProgress(0.5f, true, "1.00MB", "2KB/s");
  PokerClient::UpdateProgress("Checking", 0.25f);
  PokerClient::UpdateProgress(0.75f, true, "3.00MB", "1.5MB/s");
  EXPECT_EQ(seen, (std::vector<std::string>{"|50|dl|1.00MB|2KB/s", "Checking|25|-||", "Checking|75|dl|3.00MB|1.5MB/s"}));
  PokerClient::updateProgress.RemoveHandle(h);
  // With the handler removed nothing is added to seen, but the text is remembered all the same.
  PokerClient::UpdateProgress("Alone", 1);
  EXPECT_EQ(PokerClient::lastInfo, "Alone");
  EXPECT_EQ(seen.size(), 3u);
}

// Counts the frames it has been resumed in and never ends by itself. The coroutine keeps a
// reference, so the counter must live for as long as frames are run.
Task Forever(int& n) {
  for (;;) {
    ++n;
    co_await NextFrame{};
  }
}

TEST_F(Host, FatalErrorShowsOneQuitDialogAndStopsTheRunnersTasks) {
  int runner = 0, other = 0;
  // One task runs on the shared TaskRunner and one on an unrelated component, to show how far the
  // fatal error reaches: it ends the first and leaves the second.
  auto a = Brennic::TaskRunner::AddTask(Forever(runner));
  auto* elsewhere = engine::GameObject::Create("else")->AddComponent<StartGame>();
  auto b = elsewhere->StartTask(Forever(other));
  PokerClient::AbortErrorHandler("boom");
  EXPECT_TRUE(a.done());
  EXPECT_FALSE(b.done()) << "tasks on other objects go on";
  auto dialog = TipsManager::Instance()->Current();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->id, "AError");
  EXPECT_EQ(dialog->content, "boom");
  EXPECT_EQ(dialog->confirmBtnText, "Confirm");
  EXPECT_EQ(dialog->cancenlBtnText, "Cancel");
  EXPECT_EQ(TipsManager::Instance()->tipsList().size(), 1u);
  dialog->CancelHandler();
  EXPECT_TRUE(Application::isQuitting()) << "either button quits";
  EXPECT_TRUE(PokerClient::fatalErrorShown);
}

TEST_F(Host, DialogsShowOneAtATimeAndHeadlessRunsAnswerThem) {
  TipsManager::autoAnswer = TipsManager::AutoAnswer::Confirm;
  std::vector<std::string> answers;
  auto* tips = TipsManager::Instance();
  // The second dialog waits in the queue until the first is answered. Automatic answering deals
  // with one dialog per frame, so two frames empty the queue.
  tips->Push("one", "first", [&] { answers.push_back("one ok"); }, [&] { answers.push_back("one cancel"); });
  tips->Push("two", "second", [&] { answers.push_back("two ok"); }, nullptr, "Yes", "");
  EXPECT_EQ(tips->Current()->id, "one");
  Frame();
  EXPECT_EQ(answers, (std::vector<std::string>{"one ok"}));
  EXPECT_EQ(tips->Current()->id, "two");
  EXPECT_EQ(tips->Current()->confirmBtnText, "Yes");
  Frame();
  EXPECT_EQ(answers.back(), "two ok");
  EXPECT_EQ(tips->Current(), nullptr);
}

class Single : public SingletonComponent<Single> {
 public:
  // Also the name of the object that Instance makes when none has been placed, as the on-demand
  // test checks.
  static constexpr const char* kTypeName = "Single";
  void Initialize() override { ++inits; }
  int inits = 0;
};

TEST_F(Host, SingletonComponentFindsThePlacedOneAndAnExtraRemovesItself) {
  GameObject* placed = GameObject::Create("placed");
  Single* first = placed->AddComponent<Single>();
  // Instance returns the placed component and does not initialize it a second time.
  EXPECT_EQ(Single::Instance(), first);
  EXPECT_EQ(first->inits, 1);
  GameObject* extra = GameObject::Create("extra");
  extra->AddComponent<Single>();
  // A Ref turns false once its object is destroyed, whereas the raw pointer would be left dangling
  // after the frame.
  Ref<GameObject> extraRef(extra);
  Frame();
  EXPECT_FALSE(extraRef) << "a second one destroys its own object";
  EXPECT_EQ(Single::Instance(), first);
  EXPECT_EQ(placed->scene()->name(), "DontDestroyOnLoad");
}

TEST_F(Host, SingletonComponentIsMadeOnDemand) {
  Single* made = Single::Instance();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->gameObject()->name(), "Single");
  EXPECT_TRUE(Single::IsValid());
  DestroyImmediate(made->gameObject());
  // IsValid only looks: had it made a new instance as Instance does, this would be true again.
  EXPECT_FALSE(Single::IsValid());
}

class Splash : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    SceneManager::Register("Game", [](Scene&) { GameObject::Create("game-root"); });
  }
  StartGame* MakeSplash(bool withAnimation) {
    GameObject* go = GameObject::Create("Splash");
    // The entry has the same name as animationName below, so the splash finds something to play.
    if (withAnimation) go->AddComponent<anim::SkeletonAnimation>()->animations = {{"splash", 1.0f}};
    auto* s = go->AddComponent<StartGame>();
    s->animationName = "splash";
    return s;
  }
};

TEST_F(Splash, AQuickLoadStillShowsTheSplashForTwoSeconds) {
  StartGame* s = MakeSplash(true);
  Ref<StartGame> ref(s);
  double switchedAt = -1;
  // Steps of 0.1 s for at most 12 s. If the switch never comes, switchedAt stays at -1 and the
  // lower bound fails.
  for (int i = 0; i < 120 && switchedAt < 0; ++i) {
    Frame(0.1);
    if (GameObject::Find("game-root")) switchedAt = Time::realtimeSinceStartup();
  }
  EXPECT_GE(switchedAt, 2.0);
  EXPECT_LT(switchedAt, 2.4);
  EXPECT_FALSE(ref) << "switching to the game scene destroys the splash";
}

TEST_F(Splash, WithoutItsAnimationTheSplashStays) {
  MakeSplash(false);
  // 6 s is three times the shortest showing time, so a splash that was merely slow would have
  // switched by now.
  for (int i = 0; i < 60; ++i) Frame(0.1);
  EXPECT_EQ(GameObject::Find("game-root"), nullptr);
  EXPECT_NE(GameObject::Find("Splash"), nullptr);
}

TEST_F(Host, AndroidWorkaroundRetriesEverySecondUntilItWorks) {
  // The preference and both hooks must be in place before MakeHost, since the first attempt is
  // made during creation.
  PersistentDataMgr::SetInt("fixAndroidO", 1);
  PokerClient::apiLevel = [] { return 26; };
  int tries = 0;
  PokerClient::fixAndroidOCrash = [&] { return ++tries >= 3; };
  LogCapture log;
  MakeHost();
  EXPECT_EQ(tries, 1);
  // 20 frames of 0.25 s make 5 s. The second and third tries fall in the first two seconds, and
  // the rest of the time shows that success ends the retries.
  for (int i = 0; i < 20; ++i) Frame(0.25);
  EXPECT_EQ(tries, 3);
  EXPECT_TRUE(log.Contains("FixAndroidOCrash Suceecss"));
}

TEST_F(Host, AndroidWorkaroundEndsOnAnExceptionAndSkipsOldDevices) {
  PersistentDataMgr::SetInt("fixAndroidO", 1);
  PokerClient::apiLevel = [] { return 25; };
  int calls = 0;
  PokerClient::fixAndroidOCrash = [&]() -> bool {
    ++calls;
    throw std::runtime_error("native side gone");
  };
  MakeHost();
  EXPECT_EQ(calls, 0) << "API level below 26";
  // The host built for level 25 is removed before the next one, which at level 30 does call the
  // hook; the exception ends up in the log instead of reaching the test.
  Player::ResetWorld();
  PokerClient::apiLevel = [] { return 30; };
  LogCapture log;
  MakeHost();
  EXPECT_TRUE(log.Contains("FixAndroidOCrash Error ! native side gone"));
  EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// What the host lends to the libraries below it: its object and module registry only while it
// lives, and the set-up's dialog service; without services every call has a defined result.
class HostServicesTest : public HostFixture {
 protected:
  // Lent services are dropped before the base class destroys the world.
  void TearDown() override {
    Brennic::HostServices::Reset();
    HostFixture::TearDown();
  }
};

TEST_F(HostServicesTest, TheHostLendsItsObjectAndModulesOnlyWhileItLives) {
  using Brennic::HostServices;
  EXPECT_EQ(HostServices::HostObject(), nullptr);
  EXPECT_EQ(HostServices::FindModule("A"), nullptr);
  PokerClient* host = MakeHost();
  ASSERT_TRUE(host->AddModule(std::make_unique<FakeModule>("A", 7)));
  EXPECT_EQ(HostServices::HostObject(), host->gameObject());
  auto* found = HostServices::FindModule<FakeModule>("A");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->tag_, 7);
  // A task lent through the host stops with it.
  int steps = 0;
  // The lambda captures nothing and takes the counter as a parameter. Captures would live in the
  // temporary lambda, which is gone after this statement, while parameters are kept in the
  // coroutine's own frame.
  HostServices::RunTask([](int& n) -> engine::Task {
    for (;;) {
      ++n;
      co_await engine::NextFrame{};
    }
  }(steps));
  Frame();
  // Only a lower bound is checked, since the exact count depends on whether the task starts at
  // once or on the frame. What matters is that it stays the same after the host is destroyed.
  int before = steps;
  EXPECT_GE(before, 1);
  engine::DestroyImmediate(host->gameObject());
  EXPECT_EQ(HostServices::HostObject(), nullptr);
  EXPECT_EQ(HostServices::modules, nullptr) << "no registry of a destroyed host is left behind";
  EXPECT_EQ(HostServices::FindModule("A"), nullptr);
  Frame();
  EXPECT_EQ(steps, before) << "the host's task ended with it";
}

TEST_F(HostServicesTest, WithoutServicesCallsAreLoggedAndHarmless) {
  using Brennic::HostServices;
  // SetUp has already lent the dialog service, so it has to be taken away first.
  HostServices::Reset();
  LogCapture log;
  HostServices::ShowTips("X1", "some text", nullptr, nullptr);
  EXPECT_TRUE(log.Contains("no dialog service for X1: some text")) << log.All();
  EXPECT_FALSE(HostServices::OpenNetworkDetection(true));
  EXPECT_TRUE(log.Contains("HostServices.OpenNetworkDetection: no view service")) << log.All();
  // The flag is set even though no dialog can be shown, and the tips list stays empty.
  HostServices::AbortErrorHandler("fatal");
  EXPECT_TRUE(HostServices::fatalErrorShown);
  EXPECT_TRUE(PokerClient::fatalErrorShown) << "the host's flag is the lent one";
  EXPECT_TRUE(TipsManager::Instance()->tipsList().empty());

  // The host's set-up lends the UI library's dialogs again.
  RegisterHostComponents();
  HostServices::ShowTips("X2", "shown", nullptr, nullptr);
  ASSERT_EQ(TipsManager::Instance()->tipsList().size(), 1u);
  EXPECT_EQ(TipsManager::Instance()->tipsList()[0]->id, "X2");
}

}  // namespace
