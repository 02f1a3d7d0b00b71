// The engine's bookkeeping of live objects: ownership, update order, activation, destruction.
// Engine code (the frame loop, the scene manager, the asset and UI layers) uses it; game code
// uses GameObject, Component, Destroy and the scene manager instead.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class World {
 public:
  static constexpr int kDontDestroyScene = -1;

  static int NextInstanceId();
  static void Adopt(std::unique_ptr<GameObject> go);
  static void RegisterBehaviour(Behaviour* b);

  // Roots in creation order (all scenes, survivors included).
  static const std::vector<GameObject*>& Roots();
  static std::vector<GameObject*> RootsOfScene(int sceneHandle);
  static int liveObjectCount();
  static GameObject* FindObject(int instanceId);  // a live scene object by id, or none
  static int activeSceneHandle();
  static void SetActiveSceneHandle(int handle);

  static void Activate(GameObject* go);    // Awake/OnEnable down the active part of the tree
  static void Deactivate(GameObject* go);  // OnDisable down the tree, tasks stopped

  static void QueueDestroy(Object* o);
  static void DestroyNow(Object* o);
  static void ProcessDestroys();
  static bool destroyPending(const GameObject* go);

  static void UpdatePass();
  static void LateUpdatePass();
  static void ForEachBehaviour(const std::function<void(Behaviour*)>& fn);
  static void Compact();
  static void DestroyAll();  // every root, now
};

}  // namespace engine
