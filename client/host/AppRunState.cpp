#include "client/host/AppRunState.h"

#include "client/content/VersionManager.h"
#include "client/base/AppData.h"
#include "client/base/CommonUtils.h"
#include "client/base/DateUtils.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/host/PokerClient.h"
#include "client/base/PokerConst.h"
#include "client/localization/Localizable.h"
#include "client/net/TcpClient.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/scripthost/InputModule.h"
#include "client/scripthost/LuaModule.h"
#include "client/native/SDKMgr.h"
#include "client/scripthost/NativeModule.h"
#include "client/scripthost/NetModule.h"
#include "client/ui/TipsManager.h"
#include "engine/core/Scene.h"
#include "engine/lua/ScriptError.h"

namespace Brennic {

namespace {
// Scripts out of the content library: the asset paths it holds, read as text assets.
class VersionScripts final : public IScriptAssets {
 public:
  bool Contains(const std::string& assetPath) const override { return VersionManager::Contains(assetPath); }
  std::optional<std::string> LoadBytes(const std::string& assetPath) const override {
    if (!VersionManager::Contains(assetPath)) return std::nullopt;
    return VersionManager::LoadBytes(assetPath);
  }
};
}  // namespace

AppRunState::AppRunState() : KelvoraFSMState(static_cast<uint32_t>(GameStateType::AppRun), "AppRun") {}

void AppRunState::OnEnter(KelvoraFSMState*) {
  auto* host = PokerClient::Instance();
  try {
    PokerClient::UpdateProgress(Localizable::GetGameStateStr(2), 1);
    VersionManager::HandleAutoDownload();
    PersistentDataMgr::SetInt(PokerConst::RunningKey, 1);
    Logger::Log("\xE6\xB8\xB8\xE6\x88\x8F\xE5\xBC\x80\xE5\xA7\x8B\xE8\xBF\x90\xE8\xA1\x8C");  // the game starts running
    auto assets = scriptAssets ? scriptAssets() : std::make_shared<VersionScripts>();
    host->AddModule(std::make_unique<NativeModule>());
    host->AddModule(std::make_unique<InputModule>());
    host->AddModule(std::make_unique<LuaModule>(std::move(assets)));
    host->AddModule(std::make_unique<NetModule>(host));
    for (const auto& name : host->ModuleOrder()) {
      IGameModule* module = host->FindModule(name);
      if (module && !module->Initialize(host)) Logger::Error("Error : GameModule(" + module->Name() + ") Initialize false.");
    }
    SDKMgr::Instance();  // made on first use; native messages kept until now go to the scripts from here
    isInited = true;
    HostServices::GameStarted();
  } catch (const std::exception& e) {
    std::string when = "Run:" + DateUtils::NowText();
    auto reset = [] {
      PersistentDataMgr::DeleteAll();
      PersistentDataMgr::Save();
      AppData::SetChannelData(nullptr);
      engine::SceneManager::LoadScene("Game");
    };
    HostServices::StartFailed();
    TipsManager::Instance()->Push("InitFaild", when + Localizable::InitFaild, reset,
                                  [] { PokerClient::QuitApplication(); }, "ResetData", "");
    CommonUtils::ReportException("InitFaild", when + e.what(), "AppRunState.OnEnter");
    Logger::Error(e.what());
  }
}

namespace {
// Runs one step of the frame's pass; a failure is logged (a script error with its traceback, and
// reported) and false is returned.
template <class F>
bool PassStep(const char* what, F&& step) {
  try {
    step();
    return true;
  } catch (const engine::lua::ScriptError& e) {
    engine::lua::ReportScriptError(e, what);
  } catch (const std::exception& e) {
    Logger::Error(std::string("[AppRunState] ") + what + " failed: " + e.what());
  }
  return false;
}
}  // namespace

void AppRunState::Update(float deltaTime, float unscaledDeltaTime) {
  if (!isInited) return;
  auto* host = PokerClient::Instance();
  // A failure in a module (a script error in "LuaAPI.GameUpdate", in a host event the net module
  // passes on) ends this frame's pass; everything runs again on the next frame.
  // The order is taken at the start of the pass: a module added during it waits for the next
  // frame, one removed during it is not called, one replaced during it is called as the new one.
  if (generation_ != host->moduleGeneration()) {
    generation_ = host->moduleGeneration();
    names_ = host->ModuleOrder();
    modules_.clear();
    for (const auto& name : names_) modules_.push_back(host->FindModule(name));
  }
  bool passed = PassStep("the game modules' update", [&] {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      IGameModule* module = generation_ == host->moduleGeneration() ? modules_[i] : host->FindModule(names_[i]);
      if (module) module->OnUpdate(deltaTime, unscaledDeltaTime);
    }
  });
  if (!passed) return;
  PassStep("the game server pump", [] { TCP::TcpClient::getInstance().TickClient(); });
  PassStep("the HTTP pump", [] { Net::KelvoraHttpClient::getInstance()->releaseMessage(); });
}

void AppRunState::OnLeave(KelvoraFSMState*) {
  PokerClient::Instance()->RemoveAllModules();
  isInited = false;
}

}  // namespace Brennic
