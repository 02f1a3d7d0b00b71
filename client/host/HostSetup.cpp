/*
 * Wires the shell together before the game runs: it registers component types, fills the function
 * slots through which lower libraries call upper ones, and passes the build settings on to the
 * libraries that use them. RegisterHostComponents ends by installing the services, so its callers
 * need not do that separately. ConfigureContentLibrary reads BuildSettings::Current() and the
 * persistent data path, so both have to be in place before it is called. It also chooses where
 * AppRunState's scripts come from.
 */
#include "client/host/HostSetup.h"

#include <optional>

#include "bundlekit/Library.h"
#include "client/content/GameObjectPool.h"
#include "client/content/UpdateManager.h"
#include "client/content/VersionManager.h"
#include "client/host/AppRunState.h"
#include "client/host/PokerClient.h"
#include "client/base/AppData.h"
#include "client/base/BuildSettings.h"
#include "client/base/HostServices.h"
#include "client/base/Util.h"
#include "client/content/ResourceManager.h"
#include "client/native/NativeUtils.h"
#include "client/net/http/NetWorkUtils.h"
#include "client/ui/GuideMask.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/services/SocialSdk.h"
#include "client/ui/IMO.h"
#include "client/ui/UIButtonOffset.h"
#include "client/ui/UIPointer.h"
#include "engine/media/AudioSource.h"
#include "engine/assets/ComponentRegistry.h"
#include "client/scripthost/LuaGameObjectBridge.h"
#include "client/scripthost/LuaModule.h"
#include "client/services/Components.h"
#include "client/services/ServiceKits.h"
#include "client/services/WWWFileUtil.h"
#include "client/scripthost/ScriptAssets.h"
#include "client/slots/SlotsComponents.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/lua/State.h"
#include "client/host/StartGame.h"
#include "client/localization/MultiLanguageChildUtil.h"
#include "client/localization/MultiLanguageUtil.h"
#include "client/ui/NetWorkDetectionView.h"
#include "client/ui/ListsComponents.h"
#include "client/ui/LoadingView.h"
#include "client/ui/TipsManager.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/assets/MediaComponents.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Render.h"

void RegisterHostComponents() {
  engine::anim::RegisterComponents();
  engine::RegisterMediaComponents();
  engine::render::RegisterComponents();
  engine::RegisterPhysicsComponents();
  PokerClient::RegisterType();
  StartGame::RegisterType();
  GameObjectPool::RegisterType();
  VersionManager::RegisterType();
  TipsView::RegisterType();
  LoadingView::RegisterType();
  Brennic::Net::NetWorkDetectionView::RegisterType();
  MultiLanguageChildUtil::RegisterType();
  LuaGameObjectBridge::RegisterType();
  Brennic::Services::RegisterComponents();
  RegisterSlotsComponents();
  GuideMask::RegisterType();
  // Files only: scripts reach neither class.
  engine::ComponentRegistry::Register<UIButtonOffset>("UIButtonOffset")
      .Field("clickOffset", &UIButtonOffset::clickOffset).TemplateOnly()
      .Field("duration", &UIButtonOffset::duration).TemplateOnly();
  engine::ComponentRegistry::Register<UIPointer>("UIPointer")
      .Field("wheel", &UIPointer::wheel).TemplateOnly()
      .Field("ColliderRange", &UIPointer::ColliderRange).TemplateOnly()
      .Field("upDirection", &UIPointer::upDirection).TemplateOnly()
      .Field("revert", &UIPointer::revert).TemplateOnly()
      .Field("wheelPointClickSound", &UIPointer::wheelPointClickSound).TemplateOnly();
  RegisterListsComponents();
  InstallHostServices();
}

// Each slot is a static function member of a library that does not know the class serving it. The
// lambdas look up their managers when called, not when installed, so those managers need not exist
// yet at this point.
void InstallHostServices() {
  using Brennic::HostServices;
  HostServices::showTips = [](const std::string& id, const std::string& content, std::function<void()> confirmEvent,
                              std::function<void()> cancelEvent, const std::string& confirmBtnText,
                              const std::string& cancelBtnText) {
    // The two callbacks arrive by value and are moved on, which spares a second copy of whatever
    // they capture.
    TipsManager::Instance()->Push(id, content, std::move(confirmEvent), std::move(cancelEvent), confirmBtnText,
                                  cancelBtnText);
  };
  HostServices::openNetworkDetection = [](bool canSkip) { return Brennic::Net::NetWorkDetectionView::Open(canSkip); };
  AppData::readTextAsset = [](const std::string& path) { return Brennic::ResourceManager::LoadTextAsset(path); };
  MultiLanguageUtil::realAssetPath = [](const std::string& path) {
    return Brennic::ResourceManager::GetRealAssetPath(path);
  };
  // Reads the current object on each call, so a root that is replaced later is picked up. The
  // plain pointer carries no ownership.
  MultiLanguageUtil::uiRootObject = []() -> const engine::GameObject* { return IMO::_uiRoot.get(); };
  MultiLanguageUtil::uiCameraObject = []() -> const engine::GameObject* { return IMO::_guiCamera.get(); };
  // The run-time content check asks the hot-update flow (which itself drives the version manager).
  // The web file cache reports to the scripts through the script module.
  WWWFileUtil::onTextDownload = [](const std::string& url, int result, const std::string& text) {
    LuaModule::HandleTextDownload(url, result, text);
  };
  WWWFileUtil::onTextureDownload = [](const std::string& url, int result, std::shared_ptr<engine::Texture> texture) {
    LuaModule::HandleTextureDownload(url, result, std::move(texture));
  };
  VersionManager::requestHotUpdateData = [] { return UpdateManager::RequestHotUpdateDataStatic(); };
  // Narrows the version state to yes or no: only MustHotUpdateData gives true, and every other
  // state counts as no forced update.
  VersionManager::mustHotUpdateData = [] {
    return UpdateManager::CheckDataVersionStatic() == AppVersionState::MustHotUpdateData;
  };
  // Native events raised below the bridge, and the detection view's settings button, go through it.
  engine::native::DesktopPlugins::Install();
  // Events come in two shapes, a string map from the version manager and ordered JSON from the
  // services; both end in NativeUtils::CallBackToLua.
  VersionManager::callBackToLua = [](const std::map<std::string, std::string>& e) { NativeUtils::CallBackToLua(e); };
  Brennic::Services::NativeEvents::callBackToLua = [](const nlohmann::ordered_json& e) { NativeUtils::CallBackToLua(e); };
  Brennic::Net::NetWorkDetectionView::openSysSetting = [] { NativeUtils::OpenSysSetting(); };
  Brennic::Net::NetWorkDetectionView::openAppDetailsSetting = [] { NativeUtils::OpenAppDetailsSetting(); };
}

void ApplyBuildSettings(const BuildSettings& settings) {
  settings.Apply();
  Brennic::Net::NetWorkUtils::PublicReachabilityHost = settings.reachabilityHost;
  // Megabytes to bytes: 64 becomes 67108864. The cast comes before the shift so that the
  // arithmetic is done in size_t; 4096 MB would not fit in a 32-bit int.
  engine::lua::State::defaultMemoryLimit = static_cast<std::size_t>(settings.scriptMemoryLimitMB) << 20;
  engine::native::DesktopPlugins::answers().apiLevel = settings.androidApiLevel;
  // The settings are const, and operator[] on const JSON must not be given a missing key, so
  // contains has to be tested first. If the entry is absent or not a string, the social library
  // keeps the address it has.
  if (settings.raw.is_object() && settings.raw.contains("graphBaseUrl") && settings.raw["graphBaseUrl"].is_string())
    engine::services::SocialSdk::set_graphBaseUrl(settings.raw["graphBaseUrl"].get<std::string>());
}

// Start-up and update report their failures through HostServices::StartFailed, while the fatal
// dialog has its own flag in PokerClient, so both sources are asked.
bool HostHitFatalError() { return PokerClient::fatalErrorShown || Brennic::HostServices::startFailed(); }

void ConfigureContentLibrary(const std::string& developmentDir) {
  // Starts from the library's present settings, so fields that are not set below keep their
  // values.
  bundlekit::Settings s = bundlekit::Library::Get().settings();
  s.dataPath = engine::Application::persistentDataPath() + "/Bundles";
  s.shippedPath = Orrinet::Util::StreamingBundleDirectory();
  s.simulationDir = developmentDir;
  s.publicKeys = BuildSettings::Current().contentPublicKeys;
  // The warning is for ordinary runs only: a development folder or debug mode silences it, and the
  // configuration goes ahead either way.
  if (s.publicKeys.empty() && developmentDir.empty() && !BuildSettings::Current().debugMode)
    engine::Log::Warning("content: player.json sets no contentPublicKeys: downloaded content is checked by its "
                         "server's own hashes only, not by the operator's signature");
  bundlekit::Library::Get().Configure(s);
  // Label files are content: read through the library (installed bundles, or the development folder).
  MultiLanguageUtil::readContentText = [](const std::string& path) -> std::optional<std::string> {
    bundlekit::AssetHandle h = bundlekit::Library::Get().Load(path, bundlekit::AssetType::Text);
    // An asset that cannot be loaded gives nullopt, which callers can tell apart from a file that
    // is present but empty. The text is copied into the result before the local handle is
    // released.
    if (!h) return std::nullopt;
    return h->text();
  };
  // Both branches assign the slot, so a later call without a folder undoes an earlier one that had
  // one.
  if (developmentDir.empty()) {
    Brennic::AppRunState::scriptAssets = nullptr;
  } else {
    // The folder name is captured by copy because the reference parameter may be bound to a
    // temporary that is gone when the lambda runs. Each call builds a new ContentFolderScripts.
    Brennic::AppRunState::scriptAssets = [dir = developmentDir] {
      return std::make_shared<const ContentFolderScripts>(dir);
    };
  }
}
