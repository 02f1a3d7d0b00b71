/*
 * Holds the loaded scenes and a queue of loads, so that scenes are swapped at one fixed point of
 * the frame. LoadScene prepares its scene at once and queues it, while LoadSceneAsync queues the
 * name alone. ProcessLoads, which the player calls each frame, works on the head of the queue and
 * passes a prepared scene to SceneAccess::Activate, which unloads the old scenes and builds the
 * new one. The functions share one SceneState and take no lock.
 */
#include "engine/core/Scene.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// Lets a registered build function stand in for a source's PreparedScene; the function runs at
// Instantiate, not when the load is prepared.
class BuiltScene final : public PreparedScene {
 public:
  explicit BuiltScene(std::function<void(Scene&)> b) : build_(std::move(b)) {}
  void Instantiate(Scene& into) override { build_(into); }

 private:
  std::function<void(Scene&)> build_;
};

struct PendingLoad {
  std::string name;
  // Null for LoadScene, which reports through its return value instead.
  std::shared_ptr<AsyncOperation> op;
  std::unique_ptr<PreparedScene> prepared;
  bool prepareTried = false;
};

struct SceneState {
  SceneManager::Source source;
  std::map<std::string, std::function<void(Scene&)>> builders;
  std::vector<std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene> survivors;
  std::vector<PendingLoad> pending;
  // Raised before use, so the first scene gets 1 and 0 matches no loaded scene. Reset leaves it
  // alone, so handles from before do not match later scenes.
  int nextHandle = 0;
};

SceneState& S() {
  static SceneState s;
  return s;
}

std::unique_ptr<PreparedScene> Prepare(const std::string& name, std::string& error) {
  auto& s = S();
  auto it = s.builders.find(name);
  // A registered builder wins over the source for the same name.
  if (it != s.builders.end()) return std::make_unique<BuiltScene>(it->second);
  if (s.source) return s.source(name, error);
  error = "no scene source";
  return nullptr;
}

}  // namespace

struct SceneAccess {
static void Activate(PendingLoad& load) {
  auto& s = S();
  // Unload every loaded scene; survivors stay.
  for (auto& sc : s.scenes) {
    for (GameObject* root : World::RootsOfScene(sc->handle_)) World::DestroyNow(root);
    sc->loaded_ = false;
  }
  s.scenes.clear();
  auto scene = std::make_unique<Scene>();
  scene->handle_ = ++s.nextHandle;
  scene->name_ = load.name;
  Scene* raw = scene.get();
  s.scenes.push_back(std::move(scene));
  // Made active before the build, so a builder that calls GetActiveScene gets the new scene.
  World::SetActiveSceneHandle(raw->handle_);
  load.prepared->Instantiate(*raw);
  raw->loaded_ = true;
  Log::Info("Scene loaded: " + load.name);
  if (load.op) {
    load.op->progress_ = 1;
    load.op->done_ = true;
    load.op->completed.Invoke(load.op.get());
  }
  SceneManager::sceneLoaded.Invoke(raw);
}
};

std::vector<GameObject*> Scene::GetRootGameObjects() const { return World::RootsOfScene(handle_); }

void SceneManager::SetSource(Source source) { S().source = std::move(source); }

void SceneManager::Register(const std::string& name, std::function<void(Scene&)> build) {
  S().builders[name] = std::move(build);
}

Scene* SceneManager::GetActiveScene() {
  auto& s = S();
  for (auto& sc : s.scenes)
    if (sc->handle_ == World::activeSceneHandle()) return sc.get();
  // The active handle matches no loaded scene: the first one becomes active, or an empty one is
  // created, so the caller gets a scene either way.
  if (!s.scenes.empty()) {
    World::SetActiveSceneHandle(s.scenes.front()->handle_);
    return s.scenes.front().get();
  }
  return CreateScene("Untitled");
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
  for (auto& sc : S().scenes)
    if (sc->name_ == name) return sc.get();
  return nullptr;
}

Scene* SceneManager::GetSceneByHandle(int handle) {
  auto& s = S();
  if (handle == World::kDontDestroyScene) {
    if (!s.survivors) {
      s.survivors = std::make_unique<Scene>();
      s.survivors->handle_ = World::kDontDestroyScene;
      s.survivors->name_ = "DontDestroyOnLoad";
      s.survivors->loaded_ = true;
    }
    return s.survivors.get();
  }
  for (auto& sc : s.scenes)
    if (sc->handle_ == handle) return sc.get();
  return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(S().scenes.size()); }

bool SceneManager::LoadScene(const std::string& name) {
  std::string error;
  // Prepared now so the caller learns of a failure at once; true means queued, and the swap waits
  // for ProcessLoads.
  auto prepared = Prepare(name, error);
  if (!prepared) {
    Log::Error("Scene '" + name + "' couldn't be loaded: " + error);
    return false;
  }
  PendingLoad load;
  load.name = name;
  load.prepared = std::move(prepared);
  load.prepareTried = true;
  S().pending.push_back(std::move(load));
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  PendingLoad load;
  load.name = name;
  load.op = std::make_shared<AsyncOperation>();
  auto op = load.op;
  S().pending.push_back(std::move(load));
  return op;
}

Scene* SceneManager::CreateScene(const std::string& name) {
  auto& s = S();
  auto scene = std::make_unique<Scene>();
  scene->handle_ = ++s.nextHandle;
  scene->name_ = name;
  scene->loaded_ = true;
  Scene* raw = scene.get();
  s.scenes.push_back(std::move(scene));
  bool activeExists = false;
  for (auto& sc : s.scenes)
    if (sc->handle_ == World::activeSceneHandle()) activeExists = true;
  if (!activeExists) World::SetActiveSceneHandle(raw->handle_);
  return raw;
}

void SceneManager::ProcessLoads() {
  auto& s = S();
  if (s.pending.empty()) return;
  // One step per frame for the head of the queue: read it, then (when allowed) activate it.
  PendingLoad& head = s.pending.front();
  // An async load takes at least two calls: the first prepares it and sets progress to 0.9, a
  // later one activates it. A LoadScene entry arrives prepared and skips this block.
  if (!head.prepareTried) {
    head.prepareTried = true;
    std::string error;
    head.prepared = Prepare(head.name, error);
    if (!head.prepared) {
      Log::Error("Scene '" + head.name + "' couldn't be loaded: " + error);
      if (head.op) {
        head.op->error_ = error;
        head.op->done_ = true;
        head.op->completed.Invoke(head.op.get());
      }
      s.pending.erase(s.pending.begin());
      return;
    }
    if (head.op) {
      head.op->progress_ = 0.9f;
      return;  // activation waits at least until the next frame
    }
  }
  // A load held back here also holds up those queued behind it.
  if (head.op && !head.op->allowSceneActivation) return;
  // Taken off the queue before activation, because a handler run by Activate may queue another
  // load, and growing the vector would invalidate head.
  PendingLoad load = std::move(head);
  s.pending.erase(s.pending.begin());
  SceneAccess::Activate(load);
}

bool SceneManager::HasPendingLoads() { return !S().pending.empty(); }

void SceneManager::Reset() {
  auto& s = S();
  // Drops the scene records without destroying their objects; the player calls World::DestroyAll
  // first. Builders and the source stay registered.
  s.scenes.clear();
  s.survivors.reset();
  s.pending.clear();
  World::SetActiveSceneHandle(0);
}

}  // namespace engine
