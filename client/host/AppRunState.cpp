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
#include "client/scripthost/NativeModule.h"
#include "client/scripthost/NetModule.h"
#include "client/ui/TipsManager.h"
#include "engine/core/Scene.h"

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

void AppRunState::Update(float deltaTime, float unscaledDeltaTime) {
  if (!isInited) return;
  auto* host = PokerClient::Instance();
  for (const auto& name : host->ModuleOrder())
    if (IGameModule* module = host->FindModule(name)) module->OnUpdate(deltaTime, unscaledDeltaTime);
  TCP::TcpClient::getInstance().TickClient();
  Net::KelvoraHttpClient::getInstance()->releaseMessage();
}

void AppRunState::OnLeave(KelvoraFSMState*) {
  PokerClient::Instance()->RemoveAllModules();
  isInited = false;
}

}  // namespace Brennic
