/*
 * Starts the host up, drives it while it runs and takes it down again. Awake publishes the object
 * as host and module registry before Initialize starts the services and builds the state machine,
 * so code reached from there can already find both. Update then advances the machine and the
 * resource manager. Modules sit in a vector in order of addition, and changes to it raise a
 * generation counter, which tells callers that pointers they looked up may be stale.
 */
#include "client/host/PokerClient.h"

#include <charconv>

#include "client/content/ResourceManager.h"
#include "client/base/AppConst.h"
#include "client/host/AppStates.h"
#include "client/base/BuildSettings.h"
#include "client/base/IScriptCaller.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/base/TaskRunner.h"
#include "client/net/TcpClient.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "client/native/FBToolKit.h"
#include "engine/services/Services.h"
#include "client/services/ADLocalLog.h"
#include "client/services/GameLogUtil.h"
#include "client/services/LogManager.h"
#include "client/services/ServiceKits.h"

namespace {

// Shortest decimal text of a float that reads back as the same value ("12.5", "0.0333").
std::string FloatText(float v) {
  // 32 characters hold the shortest form of any float, so the result's error code needs no check.
  // No terminator is written, hence the string is built from the end pointer.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

const char* BoolText(bool b) { return b ? "True" : "False"; }

// Runs the workaround hook, waiting a second after each false answer, until it returns true or
// throws; with no hook set it counts as done at once.
engine::Task FixAndroidO() {
  for (;;) {
    try {
      bool ok = PokerClient::fixAndroidOCrash ? PokerClient::fixAndroidOCrash() : true;
      if (ok) {
        Logger::Log("FixAndroidOCrash Suceecss");
        co_return;
      }
    } catch (const std::exception& e) {
      Logger::Log(std::string("FixAndroidOCrash Error ! ") + e.what());
      co_return;
    }
    co_await engine::WaitForSecondsRealtime(1.0);
  }
}

}  // namespace

PokerClient::PokerClient() = default;
PokerClient::~PokerClient() = default;

void PokerClient::Awake() {
  _instance = this;
  // Lend the host's object and module registry to the libraries below.
  Brennic::HostServices::host = this;
  Brennic::HostServices::modules = this;
  Initialize();
}

void PokerClient::Initialize() {
  // The field starts out true. Clearing it makes an early resume no change, while the first pause
  // still counts as one.
  mIsPause = false;
  engine::Log::SetEnabled(Orrinet::AppConst::DebugMode || LocalHotfix::isLocalHotfix);
  engine::Application::set_targetFrameRate(30);
  engine::Application::set_sleepTimeout(-1);  // never dim or sleep
  StartOutsideServices();
  fsm_ = std::make_unique<Brennic::KelvoraFSMStateMachine>();
  if (buildStates)
    buildStates(*fsm_);
  else
    Brennic::AddAppStates(*fsm_);
  int level = apiLevel ? apiLevel() : BuildSettings::Current().androidApiLevel;
  // Needs both a stored flag of at least 1 and API level 26 (Android 8.0) or higher; an unset flag
  // reads as 0 and leaves the workaround off.
  if (PersistentDataMgr::GetInt("fixAndroidO", 0) >= 1 && level >= 26) Brennic::TaskRunner::AddTask(FixAndroidO());
}

void PokerClient::StartOutsideServices() {
  namespace svc = engine::services;
  const ServiceSettings& s = BuildSettings::Current().services;
  if (!gameObject()->GetComponent<ADLocalLog>()) gameObject()->AddComponent<ADLocalLog>();
  FBToolKit::FacebookInit();  // its init answer waits in SDKMgr until the scripts run
  OnesignalUtil::Init();
  svc::CrashReports::SetDebugMode(Orrinet::AppConst::DebugMode);
  svc::CrashReports::Init(s.buglyAppId);
  svc::CrashReports::EnableExceptionHandler();
  if ((Orrinet::AppConst::DebugMode || LocalHotfix::isLocalHotfix) && errorWindow) {
    engine::GameObject* go = engine::GameObject::Create("LogManager");
    engine::DontDestroyOnLoad(go);
    logM = go->AddComponent<LogManager>();
  }
  FirebaseUtils::Instance();
  TalkingDataToolKit::Instance()->Init("");
  UmengToolKit::Instance()->Init();
  if (!s.amplitudeApiKey.empty()) {
    svc::Analytics::SetLogging("amplitude", true);
    svc::Analytics::Init("amplitude", {{"apiKey", s.amplitudeApiKey}});
  }
  AdjustToolKit::Instance()->Init();
}

// Call after Initialize, which creates the machine.
void PokerClient::ChangeState(uint32_t state) { fsm_->ChangeState(state); }

// Takes ownership. A module refused for its duplicate name is destroyed on return, without a call
// to OnRelease.
bool PokerClient::AddModule(std::unique_ptr<Brennic::IGameModule> module) {
  if (!module) return false;
  std::string name = module->Name();
  if (FindModule(name)) {
    Logger::Error("PokerClient.AddModule Failed ," + name + " always added");
    return false;
  }
  modules_.emplace_back(name, std::move(module));
  ++moduleGeneration_;
  return true;
}

void PokerClient::RemoveModule(const std::string& name) {
  for (auto it = modules_.begin(); it != modules_.end(); ++it) {
    if (it->first == name) {
      // The entry leaves the registry before OnRelease runs, so a callback that searches or
      // changes the registry neither finds this module nor disturbs the loop.
      auto module = std::move(it->second);
      modules_.erase(it);
      ++moduleGeneration_;
      module->OnRelease();
      return;
    }
  }
}

void PokerClient::RemoveAllModules() {
  // OnRelease runs in order of addition while all the removed modules are still alive; they are
  // destroyed when this local goes. A module added by a callback lands in the emptied registry and
  // stays.
  auto all = std::move(modules_);
  modules_.clear();
  ++moduleGeneration_;
  for (auto& [name, module] : all) module->OnRelease();
}

Brennic::IGameModule* PokerClient::FindModule(const std::string& name) const {
  for (auto& [n, m] : modules_)
    if (n == name) return m.get();
  return nullptr;
}

std::vector<Brennic::IGameModule*> PokerClient::Modules() const {
  std::vector<Brennic::IGameModule*> out;
  for (auto& [n, m] : modules_) out.push_back(m.get());
  return out;
}

void PokerClient::ApplicationStateChange(bool isPause) {
  Logger::Warning(std::string("ApplicationStateChange:") + BoolText(isPause) + BoolText(isPause != mIsPause));
  if (isPause != mIsPause) {
    mIsPause = isPause;
    float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    // Null when the module is absent or is no script caller; the state is then still tracked, but
    // no script is told.
    auto* lua = dynamic_cast<Brennic::IScriptCaller*>(FindModule("LuaModule"));
    if (isPause) {
      mPauseTime = now;
      Logger::Log("暂停" + FloatText(now));
      if (lua) lua->CallScriptFunction("LuaAPI.Tcp.OnSocket", {60004, 0, FloatText(mPauseTime)});
    } else {
      Logger::Log("运行" + FloatText(now));
      float away = now - mPauseTime;
      // Pausing sends the clock reading, resuming the seconds away: paused at 100.5 and resumed at
      // 130 sends "29.5". The initial -1 fails the first test, so a resume without an earlier
      // pause sends nothing.
      if (mPauseTime > 0 && away > 0 && lua) lua->CallScriptFunction("LuaAPI.Tcp.OnSocket", {60003, 0, FloatText(away)});
    }
  }
  if (!isPause) engine::services::Social::ActivateApp();
}

void PokerClient::Update() {
  if (fsm_) fsm_->Update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
  Brennic::ResourceManager::Update();
}

void PokerClient::OnDestroy() {
  Logger::Infor("------OnDestroy------");
  RemoveAllModules();
  if (fsm_) fsm_->Release();
  Brennic::TCP::TcpClient::getInstance().disConnect();
  GameLogUtil::CloseLogFile();
  // Withdraws the registration only if it is still this object's, so a host that has since taken
  // over keeps its own.
  if (Brennic::HostServices::modules == this) {
    Brennic::HostServices::modules = nullptr;
    Brennic::HostServices::host.reset();
  }
}

void PokerClient::RegisterType() { engine::ComponentRegistry::Register<PokerClient>("PokerClient"); }
