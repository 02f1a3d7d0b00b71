// Content for the scripts: the resource manager (table Brennic), the global access point, scene
// loading and the language helpers (global table).
#include <any>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/IMO.h"
#include "client/content/LoadManager.h"
#include "client/content/ResourceManager.h"
#include "client/content/SceneUtils.h"
#include "client/content/VersionManager.h"
#include "client/localization/KelvoraLabelLanguageData.h"
#include "client/localization/MultiLanguageUtil.h"
#include "client/ui/PanelManager.h"
#include "client/scripthost/LuaBinds.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"
#include "engine/ui/TextureWidget.h"

namespace luabind {

void RegisterContentGlobals(engine::lua::Binder& b) {
  using engine::GameObject;
  b.Class<IMO>("IMO")
      // IMO.New()
      .Constructor<>()
      // IMO.OnRelease(): forgets the held root and cameras
      .Static("OnRelease", &IMO::OnRelease)
      // IMO._3dCamera: GameObject or nil
      .StaticField("_3dCamera", &IMO::_3dCamera)
      // IMO.ResourcesManager: Brennic.ResourceManager (read-only)
      .StaticGetter("ResourcesManager", []() -> Brennic::ResourceManager& { return IMO::ResourcesManager(); })
      // IMO.PanelManager: PanelManager (read-only)
      .StaticGetter("PanelManager", []() -> ::PanelManager& { return IMO::PanelManager(); })
      // IMO.LoadsManager: LoadManager (read-only)
      .StaticGetter("LoadsManager", []() -> ::LoadManager& { return IMO::LoadsManager(); })
      // IMO.UIRoot, guiCamera, ChildCamera, EFCamera, SceneCamera, GlobalGenerateGameObject:
      // GameObject or nil (read-only)
      .StaticGetter("UIRoot", &IMO::UIRoot)
      .StaticGetter("guiCamera", &IMO::guiCamera)
      .StaticGetter("ChildCamera", &IMO::ChildCamera)
      .StaticGetter("EFCamera", &IMO::EFCamera)
      .StaticGetter("SceneCamera", &IMO::SceneCamera)
      .StaticGetter("GlobalGenerateGameObject", &IMO::GlobalGenerateGameObject)
      // IMO.pixelSize: number (read-only)
      .StaticGetter("pixelSize", &IMO::pixelSize);

  b.Class<PanelManager>("PanelManager")
      // PanelManager.New(): the one registry
      .Factory([]() -> PanelManager* { return &PanelManager::getInstance(); })
      // PanelManager.getInstance() -> the one registry; PanelManager.OnRelease()
      .Static("getInstance", []() -> PanelManager* { return &PanelManager::getInstance(); })
      .Static("OnRelease", &PanelManager::OnRelease)
      // pm:CreatePanel(templatePath, name, isScene) -> GameObject (raises when the template cannot be loaded)
      .Method("CreatePanel", &PanelManager::CreatePanel)
      // pm:OnDestroy(templatePath): closes that panel
      .Method("OnDestroy", &PanelManager::OnDestroy)
      // pm:OnRequestResource(name, bundle, asset): nothing to do for the built-in store
      .Method("OnRequestResource", [](PanelManager& pm, const std::string& a, const std::any&, const std::string& c) {
        pm.OnRequestResource(a, nullptr, c);
      });

  RegisterVersionManager(b);

  b.Class<SceneUtils>("SceneUtils")
      // SceneUtils.New()
      .Constructor<>()
      // SceneUtils.LoadScene(name): at the start of the next frame
      .Static("LoadScene", &SceneUtils::LoadScene);

  b.Class<KelvoraLabelLanguageData>("KelvoraLabelLanguageData")
      // data.language: text (read-only)
      .Getter("language", [](const KelvoraLabelLanguageData& d) { return d.language; })
      // data:FindAllLabelDataByPath(templatePath) -> {labelPath = text}
      .Method("FindAllLabelDataByPath", &KelvoraLabelLanguageData::FindAllLabelDataByPath);

  using M = MultiLanguageUtil;
  b.Class<M>("MultiLanguageUtil")
      // MultiLanguageUtil.New()
      .Constructor<>()
      // MultiLanguageUtil.ChangeGameObjectLanuage(templatePath, go, language) -> go, relabelled
      .Static("ChangeGameObjectLanuage", &M::ChangeGameObjectLanuage)
      // MultiLanguageUtil.FindLableInfoByPath(templatePath, language) -> {labelPath = text}
      .Static("FindLableInfoByPath", &M::FindLableInfoByPath)
      // MultiLanguageUtil.ReadLanguageLabelInfo(language, usedCache) -> KelvoraLabelLanguageData
      .Static("ReadLanguageLabelInfo",
              [](const std::string& language, bool cached) -> KelvoraLabelLanguageData& {
                return M::ReadLanguageLabelInfo(language, cached);
              })
      // MultiLanguageUtil.ReadLanguageLabelInfo_Theme(language, themeId)
      .Static("ReadLanguageLabelInfo_Theme", &M::ReadLanguageLabelInfo_Theme)
      // MultiLanguageUtil.GetCSLocalizableText(language, key, usedCache) -> text
      .Static("GetCSLocalizableText", &M::GetCSLocalizableText)
      // MultiLanguageUtil.GetPlayerLanguageShort(), GetSystemLanguageShort(), FindLanguageShort() -> code
      .Static("GetPlayerLanguageShort", &M::GetPlayerLanguageShort)
      .Static("GetSystemLanguageShort", &M::GetSystemLanguageShort)
      .Static("FindLanguageShort", &M::FindLanguageShort)
      // MultiLanguageUtil.GetSupportLanguage(), GetCommonLanguage() -> {code, ...}
      .Static("GetSupportLanguage", &M::GetSupportLanguage)
      .Static("GetCommonLanguage", &M::GetCommonLanguage);
}

namespace {

// Script type names of what VersionManager.Load and LoadAsync bring.
bundlekit::AssetType AssetTypeByName(const std::string& name) {
  if (name.empty() || name == "Object" || name == "Any") return bundlekit::AssetType::Any;
  if (name == "GameObject" || name == "Template") return bundlekit::AssetType::Template;
  if (name == "TextAsset" || name == "Text") return bundlekit::AssetType::Text;
  if (name == "Texture2D" || name == "Texture" || name == "UITexture") return bundlekit::AssetType::Texture;
  if (name == "AudioClip" || name == "Audio") return bundlekit::AssetType::Audio;
  throw std::invalid_argument("no asset type named " + name);
}

}  // namespace

void RegisterVersionManager(engine::lua::Binder& b) {
  using VM = VersionManager;
  using Groups = std::vector<std::string>;
  using engine::GameObject;
  using engine::Transform;
  b.Class<VM, engine::Behaviour>("VersionManager")
      // VersionManager.Instance: the manager of the host, or nil (read-only)
      .StaticGetter("Instance", &VM::Instance)
      // VersionManager.GroupConfigPath: text (read-only)
      .StaticGetter("GroupConfigPath", [] { return VM::GroupConfigPath; })
      // VersionManager.InitCallBack: KelvoraDelegates.ObjectDelegate (path, asset)
      .StaticField("InitCallBack", &VM::InitCallBack)
      // vm.preloadResDownloadSize: VersionManager.DownloadSize or nil (measured by GetPreloadResDownloadSize)
      .Property(
          "preloadResDownloadSize",
          [](VM& vm) -> bundlekit::DownloadSize* {
            return vm.preloadResDownloadSize ? &*vm.preloadResDownloadSize : nullptr;
          },
          [](VM& vm, const bundlekit::DownloadSize* size) {
            if (size)
              vm.preloadResDownloadSize = *size;
            else
              vm.preloadResDownloadSize.reset();
          })
      // vm:Init(), vm:CheckUpdateVersionWithProgress(), vm:CheckUpdateGroupConfig(): started as tasks
      // of the manager
      .Method("Init", [](VM& vm) { vm.StartTask(vm.Init()); })
      .Method("CheckUpdateVersionWithProgress", [](VM& vm) { vm.StartTask(vm.CheckUpdateVersionWithProgress()); })
      .Method("CheckUpdateGroupConfig", [](VM& vm) { vm.StartTask(vm.CheckUpdateGroupConfig()); })
      // VersionManager.SetDownloadURL(url), GetDownloadURL() -> url; SetOfflineMode(on)
      .Static("SetDownloadURL", &VM::SetDownloadURL)
      .Static("GetDownloadURL", &VM::GetDownloadURL)
      .Static("SetOfflineMode", &VM::SetOfflineMode)
      // VersionManager.GetDownloadData() -> text; SaveDownloadData(text); ClearDownloadData()
      .Static("GetDownloadData", &VM::GetDownloadData)
      .Static("SaveDownloadData", &VM::SaveDownloadData)
      .Static("ClearDownloadData", &VM::ClearDownloadData)
      // VersionManager.UpdateVersionAsync(), GetPreloadResDownloadSize(): started on the manager
      .Static("UpdateVersionAsync", [] { VM::UpdateVersionAsync(); })
      .Static("GetPreloadResDownloadSize", [] { VM::GetPreloadResDownloadSize(); })
      // VersionManager.InitDownloadStatusAndCallBack(), InitDownloadStatus(), RefreshDownloadStatus({group, ...}),
      // HandleAutoDownload(), CheckHotUpdateStateInRunTime([considerSvn])
      .Static("InitDownloadStatusAndCallBack", &VM::InitDownloadStatusAndCallBack)
      .Static("InitDownloadStatus", &VM::InitDownloadStatus)
      .Static("RefreshDownloadStatus", &VM::RefreshDownloadStatus)
      .Static("HandleAutoDownload", &VM::HandleAutoDownload)
      .Static("CheckHotUpdateStateInRunTime", [](bool svn) { VM::CheckHotUpdateStateInRunTime(svn); })
      .Static("CheckHotUpdateStateInRunTime", [] { VM::CheckHotUpdateStateInRunTime(); })
      // VersionManager.HasGroup, Download, StopDownload, PauseDownload, ResumeDownload, IsDownloading,
      // IsDownloaded, GetDownloadProgress: a group name or a list of them
      .Static("HasGroup", [](const std::string& g) { return VM::HasGroup(g); })
      .Static("HasGroup", [](const Groups& g) { return VM::HasGroup(g); })
      .Static("Download", [](const std::string& g) { VM::Download(g); })
      .Static("Download", [](const Groups& g) { VM::Download(g); })
      .Static("StopDownload", [](const std::string& g) { VM::StopDownload(g); })
      .Static("StopDownload", [](const Groups& g) { VM::StopDownload(g); })
      .Static("PauseDownload", [](const std::string& g) { VM::PauseDownload(g); })
      .Static("PauseDownload", [](const Groups& g) { VM::PauseDownload(g); })
      .Static("ResumeDownload", [](const std::string& g) { VM::ResumeDownload(g); })
      .Static("ResumeDownload", [](const Groups& g) { VM::ResumeDownload(g); })
      .Static("IsDownloading", [](const std::string& g) { return VM::IsDownloading(g); })
      .Static("IsDownloading", [](const Groups& g) { return VM::IsDownloading(g); })
      // VersionManager.IsDownloaded(assetPath, checkStreamingAssets) asks for one asset
      .Static("IsDownloaded", [](const std::string& p, bool streaming) { return VM::IsDownloaded(p, streaming); })
      .Static("IsDownloaded", [](const std::string& g) { return VM::IsDownloaded(g); })
      .Static("IsDownloaded", [](const Groups& g) { return VM::IsDownloaded(g); })
      .Static("GetDownloadProgress", [](const std::string& g) { return VM::GetDownloadProgress(g); })
      .Static("GetDownloadProgress", [](const Groups& g) { return VM::GetDownloadProgress(g); })
      // VersionManager.GetRealDownloadProgress({group, ...}, fn(progress)), GetDownloadSize({group, ...}, fn(bytes))
      .Static("GetRealDownloadProgress", &VM::GetRealDownloadProgress)
      .Static("GetDownloadSize", &VM::GetDownloadSize)
      // VersionManager.Contains(assetPath), IsAutoDownloadGroup(group), IsPackageInnerGroup(group) -> boolean
      .Static("Contains", &VM::Contains)
      .Static("IsAutoDownloadGroup", &VM::IsAutoDownloadGroup)
      .Static("IsPackageInnerGroup", &VM::IsPackageInnerGroup)
      // VersionManager.ClearResByGroupNames({group, ...}); UnloadAll(waitSeconds)
      .Static("ClearResByGroupNames", &VM::ClearResByGroupNames)
      .Static("UnloadAll", &VM::UnloadAll)
      // VersionManager.Load(path, typeName) -> the asset or nil; typeName: "GameObject", "TextAsset",
      // "Texture2D", "AudioClip" or "Object"
      .Static("Load",
              [](const std::string& path, const std::string& type) -> std::shared_ptr<engine::Object> {
                bundlekit::AssetHandle h = VM::Load(path, AssetTypeByName(type));
                return h ? h->object : nullptr;
              })
      // VersionManager.LoadAsync(path, typeName): the instance reaches ResourceManager.InitCallBack
      .Static("LoadAsync", [](const std::string& path, const std::string& type) { VM::LoadAsync(path, AssetTypeByName(type)); })
      // VersionManager.LoadTextAsset(path), LoadBytes(path) -> text
      .Static("LoadTextAsset", &VM::LoadTextAsset)
      .Static("LoadBytes", &VM::LoadBytes)
      // VersionManager.LoadAudioClip(path) -> engine.AudioClip or nil; LoadUITexture(path) -> UITexture (of a new
      // instance of the template at path) or nil
      .Static("LoadAudioClip", &VM::LoadAudioClip)
      .Static("LoadUITexture", &VM::LoadUITexture)
      // VersionManager.LoadAudioClipAsync(path), LoadUITextureAsync(path), LoadAndInstanceAsync(path)
      .Static("LoadAudioClipAsync", &VM::LoadAudioClipAsync)
      .Static("LoadUITextureAsync", &VM::LoadUITextureAsync)
      .Static("LoadAndInstanceAsync", &VM::LoadAndInstanceAsync)
      // VersionManager.LoadAndInstance(path[, name][, parent Transform]) -> GameObject or nil
      .Static("LoadAndInstance",
              [](const std::string& p, const std::string& n, Transform* parent) { return VM::LoadAndInstance(p, n, parent); })
      .Static("LoadAndInstance", [](const std::string& p, Transform* parent) { return VM::LoadAndInstance(p, parent); })
      .Static("LoadAndInstance", [](const std::string& p, const std::string& n) { return VM::LoadAndInstance(p, n); })
      .Static("LoadAndInstance", [](const std::string& p) { return VM::LoadAndInstance(p); })
      // VersionManager.PlayAnimation(go, key, clipPath, ignoreTimeScale)
      .Static("PlayAnimation", &VM::PlayAnimation)
      // VersionManager.VersionManager_DownloadHandler(fn) -> VersionManager.DownloadHandler
      .Static("VersionManager_DownloadHandler", [](VM::DownloadHandler h) { return h; });

  b.Class<LoadManager>("LoadManager")
      // LoadManager.TransformNetSpeedStr(megabytes, seconds) -> text
      .Static("TransformNetSpeedStr", &LoadManager::TransformNetSpeedStr);

  b.BeginNamespace("VersionManager");
  b.Class<bundlekit::DownloadSize>("DownloadSize")
      // size.bytesToDownload, size.totalBytes: bytes; size.files: {{name = bundle, size = bytes}, ...} (read-only)
      .Getter("bytesToDownload", [](const bundlekit::DownloadSize& d) { return static_cast<double>(d.bytesToDownload); })
      .Getter("totalBytes", [](const bundlekit::DownloadSize& d) { return static_cast<double>(d.totalBytes); })
      .Getter("files", [](const bundlekit::DownloadSize& d) {
        std::map<std::string, double> out;
        for (const auto& i : d.items) out[i.name] = static_cast<double>(i.size);
        return out;
      });
  b.EndNamespace();
}

void RegisterVersionManagerCallbacks(engine::lua::Binder& b) {
  // VersionManager.DownloadHandler(fn(value))
  b.BeginNamespace("VersionManager");
  b.Callback<VersionManager::DownloadHandler>("DownloadHandler");
  b.EndNamespace();
}

void RegisterResourceManager(engine::lua::Binder& b) {
  using Brennic::ResourceManager;
  using engine::GameObject;
  using engine::Transform;
  b.Class<ResourceManager>("ResourceManager")
      // ResourceManager.New(): the one manager
      .Factory([]() -> ResourceManager* { return &ResourceManager::getInstance(); })
      // ResourceManager.getInstance() -> the one manager
      .Static("getInstance", []() -> ResourceManager* { return &ResourceManager::getInstance(); })
      // ResourceManager.OnRelease()
      .Static("OnRelease", &ResourceManager::OnRelease)
      // rm:Load(path) -> engine.Template or nil (built-in store)
      .Method("Load", &ResourceManager::Load)
      // ResourceManager.LoadTextAsset(path) -> text; LoadTextAssetBundle(bundle, name) -> text
      .Static("LoadTextAsset", &ResourceManager::LoadTextAsset)
      .Static("LoadTextAssetBundle", &ResourceManager::LoadTextAssetBundle)
      // rm:LoadTexture2D(path) -> JPEG byte string ("" when none)
      .Method("LoadTexture2D", &ResourceManager::LoadTexture2D)
      // ResourceManager.LoadAndInstance(path[, name, parent GameObject or Transform]) -> GameObject or nil
      .Static("LoadAndInstance", [](const std::string& p) { return ResourceManager::LoadAndInstance(p); })
      .Static("LoadAndInstance",
              [](const std::string& p, const std::string& n, GameObject* parent) {
                return ResourceManager::LoadAndInstance(p, n, parent);
              })
      .Static("LoadAndInstance",
              [](const std::string& p, const std::string& n, Transform* parent) {
                return ResourceManager::LoadAndInstance(p, n, parent);
              })
      // ResourceManager.InstanceGameObject(template, name, parent) -> GameObject
      .Static("InstanceGameObject", &ResourceManager::InstanceGameObject)
      // ResourceManager.GetRealAssetPath(path) -> text
      .Static("GetRealAssetPath", &ResourceManager::GetRealAssetPath)
      // ResourceManager.LoadAsync(name, typeName) -> engine object or nil (legacy bundles)
      .Static("LoadAsync", &ResourceManager::LoadAsync)
      // rm:LoadAudio(path, fromBundle) -> engine.AudioClip or nil
      .Method("LoadAudio", &ResourceManager::LoadAudio)
      // ResourceManager.LoadAndInstanceInBundle(path[, name[, parent]]) -> GameObject or nil
      .Static("LoadAndInstanceInBundle",
              [](const std::string& p) { return ResourceManager::LoadAndInstanceInBundle(p); })
      .Static("LoadAndInstanceInBundle",
              [](const std::string& p, const std::string& n) { return ResourceManager::LoadAndInstanceInBundle(p, n); })
      .Static("LoadAndInstanceInBundle",
              [](const std::string& p, const std::string& n, Transform* parent) {
                return ResourceManager::LoadAndInstanceInBundle(p, n, parent);
              })
      // ResourceManager.LoadTexture(path) -> engine.Texture2D or nil
      .Static("LoadTexture", &ResourceManager::LoadTexture)
      // ResourceManager.LoadAnimation(path) -> AnimationClip or nil
      .Static("LoadAnimation", &ResourceManager::LoadAnimation)
      // ResourceManager.PlayAnimation(go, key, clipPath, ignoreTimeScale)
      .Static("PlayAnimation", &ResourceManager::PlayAnimation)
      // ResourceManager.GCPrefab([name])
      .Static("GCPrefab", [](const std::string& name) { ResourceManager::GCPrefab(name); })
      .Static("GCPrefab", [] { ResourceManager::GCPrefab(); })
      // ResourceManager.Update(), UnloadAssetbundles()
      .Static("Update", &ResourceManager::Update)
      .Static("UnloadAssetbundles", &ResourceManager::UnloadAssetbundles)
      // ResourceManager.InitCallBack: KelvoraDelegates.ObjectDelegate (path, asset)
      .StaticField("InitCallBack", &ResourceManager::InitCallBack);
}

}  // namespace luabind
