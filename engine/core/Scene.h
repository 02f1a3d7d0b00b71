// Scenes and their loading. A scene is a named set of root objects. Loading a scene replaces
// every loaded scene (objects marked DontDestroyOnLoad survive). Scene content comes from a
// source set by the asset layer (scene files) or from builders registered in code.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"

namespace engine {

class GameObject;

class Scene {
 public:
  int handle() const { return handle_; }
  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

 private:
  friend class SceneManager;
  friend class World;
  friend struct SceneAccess;
  int handle_ = 0;
  std::string name_;
  bool loaded_ = false;
};

// A scene read and checked but not yet turned into objects (the slow part of a load).
class PreparedScene {
 public:
  virtual ~PreparedScene() = default;
  virtual void Instantiate(Scene& into) = 0;
};

class AsyncOperation {
 public:
  float progress() const { return progress_; }  // 0..0.9 while loading; 0.9 when waiting for activation; 1 when done
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  const std::string& error() const { return error_; }
  Delegate<AsyncOperation*> completed;

 private:
  friend class SceneManager;
  friend struct SceneAccess;
  float progress_ = 0;
  bool done_ = false;
  std::string error_;
};

class SceneManager {
 public:
  using Source = std::function<std::unique_ptr<PreparedScene>(const std::string& name, std::string& error)>;

  // The fallback source (the asset layer's scene files).
  static void SetSource(Source source);
  // A scene made by code; takes precedence over the source.
  static void Register(const std::string& name, std::function<void(Scene&)> build);

  static Scene* GetActiveScene();
  static Scene* GetSceneByName(const std::string& name);
  static Scene* GetSceneByHandle(int handle);  // the survivors' scene for DontDestroyOnLoad objects
  static int sceneCount();

  // Replaces the loaded scenes at the start of the next frame. False when no scene has that name.
  static bool LoadScene(const std::string& name);
  // Reads the scene during the following frames; when ready (progress 0.9) and activation is
  // allowed, the next frame replaces the loaded scenes with it.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  // An empty scene loaded beside the others; it becomes active when none is.
  static Scene* CreateScene(const std::string& name);

  // Raised after a scene's objects exist and have been woken.
  static inline Delegate<Scene*> sceneLoaded;

  // The frame loop's step: advances pending loads.
  static void ProcessLoads();
  static bool HasPendingLoads();
  static void Reset();  // forget scenes and pending loads (the objects are the world's to free)
};

}  // namespace engine
