// Pools of inactive instances per template, so often used objects are reused instead of made and
// destroyed. A template is a live scene object or a template asset (engine::Template); the pool's
// own object is the parent of every pooled instance. Pooled instances are inactive and far away.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

class GameObjectPool final : public engine::Behaviour {
 public:
  struct PoolItem {
    engine::Ref<engine::Object> prefab;
    int size = 0;
  };

  std::string TypeName() const override { return "GameObjectPool"; }
  bool WantsUpdate() const override { return false; }

  void AddPoolItem(engine::Object* _prefab, int _size);
  void CreateStartupPools();
  void CreatePool(engine::Object* prefab, int initialPoolSize);
  engine::GameObject* Spawn(engine::Object* prefab, engine::Transform* parent = nullptr,
                            engine::Vector3 position = engine::Vector3::zero(),
                            engine::Quaternion rotation = engine::Quaternion::identity());
  void Unspawn(engine::GameObject* obj);
  void Unspawn(engine::GameObject* obj, engine::Object* prefab);

  bool HasPool(const engine::Object* prefab) const;
  // Pooled instances of a template that are still alive.
  int CountPooled(const engine::Object* prefab) const;
  bool IsSpawned(const engine::GameObject* obj) const;

  std::vector<PoolItem> Pools;

  static void RegisterType();

 private:
  struct Pool {
    engine::Ref<engine::Object> prefab;
    std::vector<engine::Ref<engine::GameObject>> items;
  };
  struct Spawned {
    engine::Ref<engine::GameObject> instance;
    engine::Ref<engine::Object> prefab;
  };
  // Keys are instance ids (of templates and of spawned instances).
  std::map<int, Pool> pooledObjects;
  std::map<int, Spawned> spawnedObjects;
};
