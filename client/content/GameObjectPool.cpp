/*
 * Hands out instances of templates and takes them back for reuse, using two maps keyed by instance
 * id. CreatePool fills a template's list of idle instances, Spawn takes one out and records which
 * template it came from, and Unspawn uses that record to put it back. A template without a pool
 * can still be spawned, but the instance is not recorded, so the one-argument Unspawn destroys it
 * instead of keeping it.
 */
#include "client/content/GameObjectPool.h"

#include "client/base/Logger.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Transform.h"

namespace {

// A new instance of a template under parent; inactive when asked, else as active as the template.
engine::GameObject* MakeInstance(engine::Object* prefab, engine::Transform* parent, bool inactive) {
  if (auto* go = dynamic_cast<engine::GameObject*>(prefab)) {
    bool wasActive = go->activeSelf();
    // The template is switched off while it is copied so that the copy starts out inactive, then
    // gets back the state it had, which may itself have been inactive.
    if (inactive) go->SetActive(false);
    engine::GameObject* copy = engine::Instantiate(go, parent);
    if (inactive) go->SetActive(wasActive);
    return copy;
  }
  if (auto* tpl = dynamic_cast<engine::Template*>(prefab)) {
    if (!inactive) return engine::Instantiate(*tpl, parent);
    // The flag is set in a local copy of the JSON, so the template keeps its own value for later
    // active instances.
    engine::Json form = tpl->root();
    form["active"] = false;
    return engine::InstantiateJson(form, parent, tpl->path());
  }
  // Neither kind of template: CreatePool stops filling and Spawn returns null.
  return nullptr;
}

const std::string& NameOf(engine::Object* prefab) {
  static const std::string none;
  return prefab ? prefab->name() : none;
}

}  // namespace

void GameObjectPool::AddPoolItem(engine::Object* _prefab, int _size) {
  // A template is listed once; adding it again with another size changes nothing.
  for (const auto& item : Pools)
    if (item.prefab.get() == _prefab) return;
  Pools.push_back({_prefab, _size});
  CreatePool(_prefab, _size);
}

void GameObjectPool::CreateStartupPools() {
  for (const auto& item : Pools) CreatePool(item.prefab.get(), item.size);
}

void GameObjectPool::CreatePool(engine::Object* prefab, int initialPoolSize) {
  // An existing pool is not topped up: asking for 10 when a pool of 5 exists leaves 5. This also
  // lets CreateStartupPools run after AddPoolItem without doubling the instances.
  if (!prefab || pooledObjects.count(prefab->GetInstanceID())) return;
  Pool& pool = pooledObjects[prefab->GetInstanceID()];
  pool.prefab = prefab;
  while (static_cast<int>(pool.items.size()) < initialPoolSize) {
    engine::GameObject* made = MakeInstance(prefab, transform(), true);
    // Without this exit the loop would not end, since the list does not grow when no instance can
    // be made.
    if (!made) break;
    pool.items.emplace_back(made);
  }
}

engine::GameObject* GameObjectPool::Spawn(engine::Object* prefab, engine::Transform* parent, engine::Vector3 position,
                                          engine::Quaternion rotation) {
  if (!prefab) return nullptr;
  auto found = pooledObjects.find(prefab->GetInstanceID());
  // The id alone is not enough: the entry must still refer to this very template.
  if (found != pooledObjects.end() && found->second.prefab.get() == prefab) {
    auto& items = found->second.items;
    while (!items.empty()) {
      engine::Ref<engine::GameObject> ref = items.front();
      // The entry leaves the list before it is checked, so instances destroyed while pooled are
      // dropped here and the search goes on with the next oldest.
      items.erase(items.begin());
      engine::GameObject* obj = ref.get();
      if (!obj || obj->destroyPending()) continue;
      // Undoes the parking done by Unspawn. Activation comes last, so the object is already in
      // place when it becomes active.
      obj->transform()->SetParent(parent, false);
      obj->transform()->set_localPosition(position);
      obj->transform()->set_localRotation(rotation);
      obj->transform()->set_localScale(engine::Vector3::one());
      obj->SetActive(true);
      spawnedObjects[obj->GetInstanceID()] = {obj, prefab};
      return obj;
    }
    // The pool has run dry, so it grows: the new instance is recorded like a reused one and joins
    // the pool when returned. A pool of 2 with 3 instances out holds 3 once all are back.
    engine::GameObject* obj = MakeInstance(prefab, parent, false);
    if (!obj) return nullptr;
    obj->transform()->set_localPosition(position);
    obj->transform()->set_localRotation(rotation);
    spawnedObjects[obj->GetInstanceID()] = {obj, prefab};
    Logger::Log("SpawnInstantiate:" + NameOf(prefab));
    return obj;
  }
  engine::GameObject* obj = MakeInstance(prefab, parent, false);
  if (!obj) return nullptr;
  obj->transform()->set_localPosition(position);
  obj->transform()->set_localRotation(rotation);
  Logger::Log("SpawnInstantiate2:" + NameOf(prefab));
  return obj;
}

void GameObjectPool::Unspawn(engine::GameObject* obj) {
  if (!obj) return;
  auto it = spawnedObjects.find(obj->GetInstanceID());
  // The reference is compared too, so a record left by another object under the same id is not
  // used.
  if (it != spawnedObjects.end() && it->second.instance.get() == obj) {
    if (engine::Object* prefab = it->second.prefab.get()) {
      Unspawn(obj, prefab);
      return;
    }
    spawnedObjects.erase(it);  // its template is gone: nothing to pool it for
  }
  engine::Destroy(obj);
}

void GameObjectPool::Unspawn(engine::GameObject* obj, engine::Object* prefab) {
  if (!obj || !prefab) return;
  // Creates the pool if there is none, so returning an object with an explicit template makes
  // later spawns of that template use a pool.
  Pool& pool = pooledObjects[prefab->GetInstanceID()];
  pool.prefab = prefab;
  pool.items.emplace_back(obj);
  spawnedObjects.erase(obj->GetInstanceID());
  obj->transform()->SetParent(transform(), false);
  obj->transform()->set_position({10000, 10000, 10000});
  obj->SetActive(false);
}

bool GameObjectPool::HasPool(const engine::Object* prefab) const {
  return prefab && pooledObjects.count(prefab->GetInstanceID());
}

int GameObjectPool::CountPooled(const engine::Object* prefab) const {
  if (!prefab) return 0;
  auto it = pooledObjects.find(prefab->GetInstanceID());
  if (it == pooledObjects.end()) return 0;
  int n = 0;
  // Dead references stay in the list until Spawn reaches them, so the list's size may exceed this
  // count.
  for (const auto& r : it->second.items)
    if (r.alive()) ++n;
  return n;
}

bool GameObjectPool::IsSpawned(const engine::GameObject* obj) const {
  if (!obj) return false;
  auto it = spawnedObjects.find(obj->GetInstanceID());
  return it != spawnedObjects.end() && it->second.instance.get() == obj;
}

void GameObjectPool::RegisterType() { engine::ComponentRegistry::Register<GameObjectPool>("GameObjectPool"); }
