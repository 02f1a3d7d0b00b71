// Assets for the host and the scripts from two places: the built-in store (templates, texts and
// textures compiled into the app) and the legacy bundles of the app's own bundle configuration.
// Templates are instantiated, get the player's language and are announced through InitCallBack.
//
// Bundles are opened from the download folder (data folder + "/Bundles/" + name) or, when no file
// is there, from the app's shipped content (streaming folder + "/" + platform word + "/zip/ab/" + name).
// A bundle name that would leave those folders ("..", a leading "/") is refused with a log line.
// Base bundles (and the dependencies they pull in) stay open; any other bundle is closed at the
// next per-frame step (Update, driven by the host's frame), its assets kept in loadedAssets.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/base/KelvoraDelegates.h"
#include "engine/anim/AnimationClip.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"

namespace Brennic {

class ResourceManager {
 public:
  static ResourceManager& getInstance();
  static void OnRelease();

  // ---- built-in store
  std::shared_ptr<engine::Template> Load(const std::string& path);
  static std::string LoadTextAsset(const std::string& path);
  std::string LoadTexture2D(const std::string& path);  // JPEG bytes at quality 100; "" when none
  static std::string LoadTextAssetBundle(const std::string& filePath, const std::string& textassetName);
  static engine::GameObject* LoadAndInstance(const std::string& path);
  static engine::GameObject* LoadAndInstance(const std::string& path, const std::string& name,
                                             engine::GameObject* parentObject);
  static engine::GameObject* LoadAndInstance(const std::string& path, const std::string& name,
                                             engine::Transform* parentTransform);
  static engine::GameObject* InstanceGameObject(const engine::Template& prefab, const std::string& name,
                                                engine::Transform* parentTransform);
  static std::string GetRealAssetPath(const std::string& path);

  // ---- legacy bundles. Results are engine objects: a new scene object for a template, else the
  // asset itself (kept in loadedAssets).
  static engine::Object* LoadAsync(const std::string& name, const std::string& typeStr);
  engine::AudioClip* LoadAudio(const std::string& path, bool isAB);
  static engine::GameObject* LoadAndInstanceInBundle(const std::string& path);
  static engine::GameObject* LoadAndInstanceInBundle(const std::string& path, const std::string& name);
  static engine::GameObject* LoadAndInstanceInBundle(const std::string& path, const std::string& name,
                                                     engine::Transform* parentTransform);
  static engine::Texture2D* LoadTexture(const std::string& path);
  static engine::anim::AnimationClip* LoadAnimation(const std::string& path);
  // Plays the clip animationKey on obj's Animation (added when missing); the clip is taken from
  // LoadAnimation(animationPath) when the animation has none of that name. ignoreTimeScale also
  // enables a RealTimeAnimation (added when missing, else rewound to 0) so the clip runs while the
  // game is paused. A missing object or clip is logged and nothing plays.
  static void PlayAnimation(engine::GameObject* obj, const std::string& animationKey, const std::string& animationPath,
                            bool ignoreTimeScale);

  // ---- memory
  static void GCPrefab();
  static void GCPrefab(const std::string& name);
  static void Update();
  static void UnloadAssetbundles();

  // ---- the steps behind LoadAsync
  static std::shared_ptr<engine::Object> ResourcesLoad(const std::string& path);
  // ResourcesLoad for the paths that hand the asset out as it is: the one kept in deliveredAssets.
  static std::shared_ptr<engine::Object> BuiltInAsset(const std::string& path);
  static engine::Object* LoadAssetFinish(const std::string& path, std::shared_ptr<engine::Object> obj);
  static bool AsyncLoadCoroutine(const std::string& assetbundleName);
  static void LoadBase(const std::string& assetbundleName);
  static void UnloadBase(const std::string& assetbundleName);
  static void LoadABAssets(const std::string& assetbundleName, engine::AssetBundle& bundle);
  // The bundle file for a name (download folder first, shipped content second); none (logged) when
  // the name would leave the folder or neither file exists.
  static std::shared_ptr<engine::AssetBundle> OpenBundle(const std::string& assetbundleName);

  // Told about every asset delivered by the bundle path: (path, engine::Object*).
  static inline KelvoraDelegates::ObjectDelegate InitCallBack;
  static inline std::string appName;
  static inline std::map<std::string, std::shared_ptr<engine::Object>> loadedAssets;
  static inline std::map<std::string, std::shared_ptr<engine::AssetBundle>> loadedAssetbundles;
  static inline std::vector<std::shared_ptr<engine::AssetBundle>> unloadAssetbundles;
  // Built-in store assets handed out by LoadAssetFinish as they are (not templates), one per path,
  // so the pointers it returns stay valid; emptied by OnRelease, an entry dropped by GCPrefab(name).
  static inline std::map<std::string, std::shared_ptr<engine::Object>> deliveredAssets;

  // Gives a new instance of the template at `path` the player's language: by default the
  // localization layer's relabelling (MultiLanguageUtil::ChangeGameObjectLanuage); a replacement set
  // here is called instead.
  static inline std::function<void(const std::string& path, engine::GameObject*, const std::string& language)>
      changeGameObjectLanguage;
  static void ApplyPlayerLanguage(const std::string& path, engine::GameObject* go);

  // Forgets everything, the one-time set-up included (tests; a player that starts over).
  static void Reset();

 private:
  static void ClassSetUp();
  static inline bool setUp_ = false;
  static inline std::unique_ptr<ResourceManager> instance_;
  static inline std::set<std::string> basesLoading_;
};

}  // namespace Brennic
