// Content for the scripts: the resource manager (table Brennic), the global access point, scene
// loading and the language helpers (global table).
#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/content/IMO.h"
#include "client/content/ResourceManager.h"
#include "client/content/SceneUtils.h"
#include "client/localization/KelvoraLabelLanguageData.h"
#include "client/localization/MultiLanguageUtil.h"
#include "client/ui/PanelManager.h"
#include "client/scripthost/LuaBinds.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"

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
