/*
 * Resolves asset paths to engine objects, from the built-in store or from the bundles that
 * KelvoraAssetbundleConfig lists. LoadAsync picks the source: debug mode without a local hotfix
 * goes to BuiltInAsset, other cases to loadedAssets, which AsyncLoadCoroutine fills after opening
 * the dependencies and then the bundle. Both ways end in LoadAssetFinish, which turns a template
 * into a scene object and reports the result. The maps are static and own the assets behind the
 * raw pointers handed out, so clearing them ends that guarantee. Set-up has to run before a path
 * is resolved, because debug mode needs appName to find variants.
 */
#include "client/content/ResourceManager.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "client/content/KelvoraAssetbundleConfig.h"
#include "client/content/PlayAnimation.h"
#include "client/base/AppConst.h"
#include "client/base/AppData.h"
#include "client/base/Logger.h"
#include "client/base/HostServices.h"
#include "client/base/TaskRunner.h"
#include "client/base/Util.h"
#include "client/localization/Localizable.h"
#include "client/localization/MultiLanguageUtil.h"
#include "engine/anim/Animation.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/core/Transform.h"
#include "engine/ui/Widget.h"

namespace Brennic {

namespace {

// An entry that is not an object, or whose type is not a string, is passed over, so the read of
// the type name is reached only when there is one to read.
bool HasComponent(const engine::Json& object, const std::function<bool(const std::string&)>& match) {
  if (auto it = object.find("components"); it != object.end() && it->is_array())
    for (const auto& c : *it)
      if (c.is_object() && c.contains("type") && c["type"].is_string() && match(c["type"].get<std::string>()))
        return true;
  return false;
}

// Whether components registered under this type name are UI widgets; an unregistered name is not.
bool IsWidgetType(const std::string& typeName) {
  const engine::ComponentType* type = engine::ComponentRegistry::Find(typeName);
  // The answer comes from a throwaway instance: one component is built through the registered
  // factory, cast, and destroyed on return, so its constructor runs on each check.
  if (!type || !type->make) return false;
  std::unique_ptr<engine::Component> probe = type->make();
  return dynamic_cast<engine::ui::Widget*>(probe.get()) != nullptr;
}

// Searches all levels below the object but not the object itself: a widget on the root alone gives
// false, one on a grandchild gives true.
bool ChildHasWidget(const engine::Json& object) {
  if (auto it = object.find("children"); it != object.end() && it->is_array())
    for (const auto& child : *it)
      if (HasComponent(child, IsWidgetType) || ChildHasWidget(child)) return true;
  return false;
}

// A template object carrying a canvas renderer, or with at least one UI widget among its children.
bool IsScreenTemplate(const engine::Object* o) {
  auto* tpl = dynamic_cast<const engine::Template*>(o);
  if (!tpl) return false;
  return HasComponent(tpl->root(), [](const std::string& t) { return t == "CanvasRenderer"; }) ||
         ChildHasWidget(tpl->root());
}

// The folder part is cut before the dot is looked for, so dots in folder names do no harm:
// "UI/v1.2/Login.prefab" gives "Login". Only the last dot counts: "a/b.c.txt" gives "b.c".
std::string FileStem(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

void RunOnHost(engine::Task task) { HostServices::RunTask(std::move(task)); }

// The name is taken by value because the coroutine is still waiting when GCPrefab has returned; a
// reference could point at a dead string by the time it resumes.
engine::Task DropAfter(std::string name) {
  co_await engine::WaitForSeconds(2.0);
  // Both maps hold owning pointers, so the entries must go before the sweep or the asset would
  // still count as used. Raw pointers handed out earlier for this path lose this owner here.
  ResourceManager::loadedAssets.erase(name);
  ResourceManager::deliveredAssets.erase(name);
  engine::Resources::UnloadUnusedAssets();
}

engine::Task CollectAtEndOfFrame() {
  co_await engine::EndOfFrame();
  // The script collection comes first so that assets held only by script garbage are already
  // released when the sweep looks for unused ones.
  if (Orrinet::Util::scriptFullCollect) Orrinet::Util::scriptFullCollect();
  engine::Resources::UnloadUnusedAssets();  // synchronous here: done when it returns
}

// Position and scale are reset after the parent is set, so they end as zero and one relative to
// it. The rotation is not reset.
void PlaceUnder(engine::GameObject* go, engine::Transform* parent) {
  go->transform()->SetParent(parent, false);
  go->transform()->set_localPosition(engine::Vector3::zero());
  go->transform()->set_localScale(engine::Vector3::one());
}

}  // namespace

void ResourceManager::ClassSetUp() {
  if (setUp_) return;
  // Marked before the work is done, so a nested call that comes back through getInstance returns
  // at once instead of recursing. A set-up that fails is therefore not tried again until Reset.
  setUp_ = true;
  engine::anim::RegisterAssetKinds();  // clips in bundles and the built-in store
  // Outside debug mode appName stays empty here, and GetRealAssetPath returns paths unchanged.
  if (!Orrinet::AppConst::DebugMode) return;
  // The app name picks the app's variants, the channel record's own among them (AppData reads
  // the record through this class): it comes from the built-in record as it is.
  std::optional<LocalChannelData> channel;
  try {
    if (auto text = engine::Resources::LoadText("Data/Channel")) channel = AppData::Parse(text->text());
  } catch (const std::exception& e) {
    Logger::Error(std::string("ResourceManager: ") + e.what());
  }
  // Reached both when the built-in record is absent and when parsing it threw. Either dialog
  // button quits, and appName stays empty meanwhile, so no variants are looked for.
  if (!channel) {
    Brennic::HostServices::ShowTips("VFileNotFound", Localizable::VFileNotFound, Brennic::HostServices::QuitApplication,
                                  Brennic::HostServices::QuitApplication);
    return;
  }
  std::string name;
  // "My App" becomes "myapp". The casts to unsigned char are needed because isspace and tolower
  // are undefined for the negative values a plain char can have.
  for (char c : channel->AppName)
    if (!std::isspace(static_cast<unsigned char>(c))) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  appName = name;
}

ResourceManager& ResourceManager::getInstance() {
  ClassSetUp();
  if (!instance_) instance_ = std::make_unique<ResourceManager>();
  return *instance_;
}

// The maps are static, so dropping the instance alone would leave them filled. Bundles waiting in
// the queue are closed first, then those still open. setUp_ and appName survive, so the next
// getInstance does not repeat the set-up; Reset clears these as well.
void ResourceManager::OnRelease() {
  UnloadAssetbundles();
  instance_.reset();
  loadedAssets.clear();
  deliveredAssets.clear();
  for (auto& [name, bundle] : loadedAssetbundles) bundle->Unload(false);
  loadedAssetbundles.clear();
}

void ResourceManager::Reset() {
  OnRelease();
  InitCallBack.Clear();
  appName.clear();
  setUp_ = false;
  basesLoading_.clear();
}

void ResourceManager::ApplyPlayerLanguage(const std::string& path, engine::GameObject* go) {
  if (!go) return;
  const std::string language = MultiLanguageUtil::GetPlayerLanguageShort();
  if (changeGameObjectLanguage)
    changeGameObjectLanguage(path, go, language);
  else
    MultiLanguageUtil::ChangeGameObjectLanuage(path, go, language);
}

// ---------------------------------------------------------------- built-in store

std::string ResourceManager::GetRealAssetPath(const std::string& path) {
  ClassSetUp();
  if (!Orrinet::AppConst::DebugMode) return path;
  // Depends on the ClassSetUp call above, which is what fills appName in debug mode.
  if (appName.empty()) return path;  // no app name (yet): there is no variant to look for
  std::string variant = Orrinet::Util::AppVariantPath(path, appName);
  return engine::Resources::Exists(variant) ? variant : path;
}

std::shared_ptr<engine::Object> ResourceManager::ResourcesLoad(const std::string& path) {
  return engine::Resources::Load(GetRealAssetPath(path));
}

std::shared_ptr<engine::Template> ResourceManager::Load(const std::string& path) {
  return std::dynamic_pointer_cast<engine::Template>(ResourcesLoad(path));
}

std::string ResourceManager::LoadTextAsset(const std::string& path) {
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(ResourcesLoad(path));
  return text ? text->text() : std::string();
}

std::string ResourceManager::LoadTexture2D(const std::string& path) {
  auto tex = std::dynamic_pointer_cast<engine::Texture2D>(ResourcesLoad(path));
  return tex ? tex->EncodeToJPG(100) : std::string();
}

// Opens a bundle for one text, copies the text out and closes the bundle again; nothing enters the
// shared maps. A bundle that cannot be opened, a missing text and an exception all give "", so the
// caller cannot tell them from an empty text except by the log.
std::string ResourceManager::LoadTextAssetBundle(const std::string& filePath, const std::string& textassetName) {
  std::shared_ptr<engine::AssetBundle> bundle;
  std::string result;
  try {
    std::string error;
    bundle = engine::AssetBundle::LoadFromFile(filePath, &error);
    if (!bundle) throw std::runtime_error("cannot open " + filePath + ": " + error);
    std::shared_ptr<engine::TextAsset> text = bundle->LoadText(textassetName);
    if (!text)
      for (auto& o : bundle->LoadAssetWithSubAssets(textassetName))
        if ((text = std::dynamic_pointer_cast<engine::TextAsset>(o))) break;
    if (text)
      result = text->text();
    else
      Logger::Warning("在当前assetbundle（" + filePath + "）找不到文本资源" + textassetName + "!");
  } catch (const std::exception& e) {
    Logger::Error(e.what());
    result.clear();
  }
  // Declared outside the try so that it is closed on the failure path too. Unloading with true is
  // possible because result already holds its own copy of the text.
  if (bundle) bundle->Unload(true);
  return result;
}

engine::GameObject* ResourceManager::InstanceGameObject(const engine::Template& prefab, const std::string& name,
                                                        engine::Transform* parentTransform) {
  engine::GameObject* go = engine::Instantiate(prefab, nullptr);
  if (!go) return nullptr;
  if (!name.empty()) go->set_name(name);
  if (parentTransform) PlaceUnder(go, parentTransform);
  // Comes last, so an instance of a template stored inactive already has its name and place when
  // it is activated.
  go->SetActive(true);
  return go;
}

engine::GameObject* ResourceManager::LoadAndInstance(const std::string& path) {
  auto tpl = getInstance().Load(path);
  if (!tpl) {
    Logger::Error("[ResourceManager.LoadAndInstance] the game(path =  " + path + ") is null! ");
    return nullptr;
  }
  engine::GameObject* go = InstanceGameObject(*tpl, "", nullptr);
  ApplyPlayerLanguage(path, go);
  return go;
}

engine::GameObject* ResourceManager::LoadAndInstance(const std::string& path, const std::string& name,
                                                     engine::Transform* parentTransform) {
  auto tpl = getInstance().Load(path);
  if (!tpl) {
    Logger::Error("[ResourceManager.LoadAndInstance] the game(path = " + path + ") is null! ");
    return nullptr;
  }
  engine::GameObject* go = InstanceGameObject(*tpl, name, parentTransform);
  // The path goes on as it was asked for, not as the variant that GetRealAssetPath may have
  // picked. A null go is accepted, since InstanceGameObject can return one.
  ApplyPlayerLanguage(path, go);
  return go;
}

engine::GameObject* ResourceManager::LoadAndInstance(const std::string& path, const std::string& name,
                                                     engine::GameObject* parentObject) {
  // The conditional has the type engine::Transform*, so even a null parent selects the Transform
  // overload and this one does not call itself.
  return LoadAndInstance(path, name, parentObject ? parentObject->transform() : nullptr);
}

// ---------------------------------------------------------------- legacy bundles

engine::Object* ResourceManager::LoadAsync(const std::string& name, const std::string& /*typeStr*/) {
  // Works synchronously in spite of its name: the object is complete on return, and the type
  // argument has no effect.
  if (Orrinet::AppConst::DebugMode && !LocalHotfix::isLocalHotfix) return LoadAssetFinish(name, BuiltInAsset(name));
  if (!loadedAssets.count(name)) {
    std::string bundle = KelvoraAssetbundleConfig::getInstance().GetAssetBundleName(name);
    if (!bundle.empty()) AsyncLoadCoroutine(bundle);  // no bundle lists it: nothing to open
  }
  // Looked up again because opening the bundle is no proof that this asset was found in it.
  if (auto it = loadedAssets.find(name); it != loadedAssets.end()) return LoadAssetFinish(name, it->second);
  Logger::Error("LoadAsync error: no found =" + name);
  return nullptr;
}

std::shared_ptr<engine::Object> ResourceManager::BuiltInAsset(const std::string& path) {
  if (auto it = deliveredAssets.find(path); it != deliveredAssets.end()) return it->second;
  std::shared_ptr<engine::Object> obj = ResourcesLoad(path);
  // Templates are left out because LoadAssetFinish hands out an instance, not the template. A
  // failed load is not remembered, so the next call asks the store again.
  if (obj && !dynamic_cast<engine::Template*>(obj.get())) deliveredAssets[path] = obj;
  return obj;
}

// The shared pointer passed in ends with this call while a raw pointer is returned. For anything
// but a template the caller must therefore keep an owner elsewhere, as loadedAssets and
// deliveredAssets do.
engine::Object* ResourceManager::LoadAssetFinish(const std::string& path, std::shared_ptr<engine::Object> obj) {
  engine::Object* result = obj.get();
  if (auto* tpl = dynamic_cast<engine::Template*>(obj.get())) {
    engine::GameObject* go = InstanceGameObject(*tpl, tpl->name(), nullptr);
    ApplyPlayerLanguage(path, go);
    result = go;
  }
  // The any holds exactly an engine::Object*, even for a new scene object, so a handler has to
  // cast to that type. A null result from the built-in store is announced too.
  if (InitCallBack) InitCallBack.Invoke(path, std::any(result));
  return result;
}

std::shared_ptr<engine::AssetBundle> ResourceManager::OpenBundle(const std::string& assetbundleName) {
  if (!engine::Resources::IsSafeRelativePath(assetbundleName)) {
    Logger::Error("ResourceManager: bundle name \"" + assetbundleName + "\" would leave the bundle folder; refused");
    return nullptr;
  }
  std::string local = Orrinet::Util::GetVexmoorBundleLocalPath(assetbundleName);
  // With the error_code overload a path that cannot be examined reads as "no file" and leads to
  // the shipped copy instead of throwing.
  std::error_code ec;
  std::string file = std::filesystem::is_regular_file(local, ec)
                         ? local
                         : Orrinet::Util::GetVexmoorBundleStreamingPath(assetbundleName);
  return engine::AssetBundle::LoadFromFile(file);
}

bool ResourceManager::AsyncLoadCoroutine(const std::string& assetbundleName) {
  if (loadedAssetbundles.count(assetbundleName)) return true;
  auto& config = KelvoraAssetbundleConfig::getInstance();
  std::vector<std::string> deps = config.GetAllDependencies(assetbundleName);
  // Dependencies are opened before the bundle so that what its assets refer to is there when they
  // load.
  for (const auto& dep : deps) LoadBase(dep);
  std::shared_ptr<engine::AssetBundle> bundle = OpenBundle(assetbundleName);
  // An exception from loading the assets is held back until the bundle has been queued for closing
  // and the dependencies checked, then thrown on to the caller.
  std::exception_ptr held;
  if (bundle) {
    loadedAssetbundles[assetbundleName] = bundle;
    try {
      LoadABAssets(assetbundleName, *bundle);
    } catch (...) {
      held = std::current_exception();
    }
    // A bundle outside the base set leaves the map at once but is closed only when the queue is
    // emptied. A later request for one of its assets is answered from loadedAssets without opening
    // it again.
    if (!config.IsBaseBundle(assetbundleName)) {
      loadedAssetbundles.erase(assetbundleName);
      unloadAssetbundles.push_back(bundle);
    }
  }
  for (const auto& dep : deps) UnloadBase(dep);
  if (held) std::rethrow_exception(held);
  return bundle != nullptr;
}

void ResourceManager::LoadBase(const std::string& assetbundleName) {
  // The second test breaks cycles: if A needs B and B needs A, LoadBase(A) marks A and starts B,
  // whose call for A returns here instead of recursing without end.
  if (loadedAssetbundles.count(assetbundleName) || basesLoading_.count(assetbundleName)) return;
  basesLoading_.insert(assetbundleName);
  for (const auto& dep : KelvoraAssetbundleConfig::getInstance().GetAllDependencies(assetbundleName)) LoadBase(dep);
  std::shared_ptr<engine::AssetBundle> bundle = OpenBundle(assetbundleName);
  if (bundle) {
    bundle->LoadAllAssets();
    LoadABAssets(assetbundleName, *bundle);
    loadedAssetbundles[assetbundleName] = bundle;
  }
  basesLoading_.erase(assetbundleName);
}

// Closes nothing: it only reports a dependency that is not open, as when LoadBase found no file
// for it.
void ResourceManager::UnloadBase(const std::string& assetbundleName) {
  if (!loadedAssetbundles.count(assetbundleName)) Logger::Error("UnloadBase error:" + assetbundleName + " not found.");
}

void ResourceManager::LoadABAssets(const std::string& assetbundleName, engine::AssetBundle& bundle) {
  for (const auto& path : KelvoraAssetbundleConfig::getInstance().GetAssetsList(assetbundleName)) {
    // The first bundle to supply a path wins; a later one that lists the same path does not
    // replace the asset.
    if (loadedAssets.count(path)) continue;
    // The bundle is asked by file stem while the result is stored under the full path:
    // "UI/Shop/Main.prefab" looks for "Main".
    std::vector<std::shared_ptr<engine::Object>> named = bundle.LoadAssetWithSubAssets(FileStem(path));
    std::shared_ptr<engine::Object> found;
    // A single hit is taken whatever its type. Among several, the first screen template wins; with
    // none among them the path stays out of loadedAssets and LoadAsync logs it as not found.
    if (named.size() == 1) {
      found = named.front();
    } else {
      for (auto& o : named)
        if (IsScreenTemplate(o.get())) {
          found = o;
          break;
        }
    }
    if (found) loadedAssets[path] = found;
  }
}

engine::AudioClip* ResourceManager::LoadAudio(const std::string& path, bool isAB) {
  // Without isAB the built-in store is used in every mode, while LoadAsync chooses by debug mode
  // and local hotfix. An asset of another type gives null.
  engine::Object* o = isAB ? LoadAsync(path, "AudioClip") : LoadAssetFinish(path, BuiltInAsset(path));
  return dynamic_cast<engine::AudioClip*>(o);
}

engine::Texture2D* ResourceManager::LoadTexture(const std::string& path) {
  return dynamic_cast<engine::Texture2D*>(LoadAsync(path, "Texture2D"));
}

engine::anim::AnimationClip* ResourceManager::LoadAnimation(const std::string& path) {
  return dynamic_cast<engine::anim::AnimationClip*>(LoadAsync(path, "AnimationClip"));
}

void ResourceManager::PlayAnimation(engine::GameObject* obj, const std::string& animationKey,
                                    const std::string& animationPath, bool ignoreTimeScale) {
  PlayAnimationClip("[ResourceManager.PlayAnimation]", obj, animationKey, animationPath, ignoreTimeScale,
                    [&](std::string*) -> std::shared_ptr<engine::anim::AnimationClip> {
                      engine::anim::AnimationClip* clip = LoadAnimation(animationPath);
                      // LoadAnimation returns a raw pointer whose owner is one of the maps; this
                      // joins that ownership so the Animation can share the clip. Locking the weak
                      // pointer gives null where shared_from_this would throw.
                      return clip ? clip->weak_from_this().lock() : nullptr;
                    });
}

engine::GameObject* ResourceManager::LoadAndInstanceInBundle(const std::string& path) {
  return dynamic_cast<engine::GameObject*>(LoadAsync(path, "GameObject"));
}

engine::GameObject* ResourceManager::LoadAndInstanceInBundle(const std::string& path, const std::string& name) {
  engine::GameObject* go = LoadAndInstanceInBundle(path);
  if (go) go->set_name(name);
  return go;
}

engine::GameObject* ResourceManager::LoadAndInstanceInBundle(const std::string& path, const std::string& name,
                                                             engine::Transform* parentTransform) {
  engine::GameObject* go = LoadAndInstanceInBundle(path);
  if (!go) return nullptr;
  if (!name.empty()) go->set_name(name);
  // Unlike InstanceGameObject, this runs for a null parent as well, so position and scale are
  // reset in that case too.
  PlaceUnder(go, parentTransform);
  go->SetActive(true);
  return go;
}

// ---------------------------------------------------------------- memory

void ResourceManager::GCPrefab(const std::string& name) { RunOnHost(DropAfter(name)); }

void ResourceManager::GCPrefab() { RunOnHost(CollectAtEndOfFrame()); }

void ResourceManager::Update() { UnloadAssetbundles(); }

void ResourceManager::UnloadAssetbundles() {
  // The queue is moved to a local first, so a bundle queued while these are being closed cannot
  // disturb the loop. The clear is needed because a moved-from vector has no guaranteed content.
  // Unloading with false leaves the assets in loadedAssets usable.
  auto queued = std::move(unloadAssetbundles);
  unloadAssetbundles.clear();
  for (auto& bundle : queued) bundle->Unload(false);
}

}  // namespace Brennic
