/*
 * Holds the object graph and drives its lifecycle: one process-wide state owns the game objects,
 * each object owns its components, and transforms link objects into trees through plain pointers.
 * Changes of parent or active state compare activity in the hierarchy before and after, and call
 * Activate or Deactivate only when it flipped. Destroy requests wait in a queue until
 * ProcessDestroys hands them to DestroyNow, which runs the callbacks before it frees anything.
 * Callbacks may create, disable or destroy objects, so loops here work on copies, on Ref handles
 * or by index, and recheck state after a call.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Task.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// A lifecycle call made by the frame loop is a boundary: an exception escaping it is an engine
// fault of that component, which is logged and disabled; the frame goes on.
template <class F>
void FrameLoopCall(Behaviour* b, const char* what, F&& call) {
  std::string error;
  try {
    call();
    return;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "an exception that is not a std::exception";
  }
  Ref<Behaviour> r(b);
  std::string owner = r && b->gameObject() ? b->gameObject()->name() : std::string("?");
  Log::Error("Engine fault: " + (r ? b->TypeName() : std::string("a component")) + "." + what + " on '" + owner +
             "' threw: " + error + "; the component is disabled");
  if (!r) return;
  // Disabling runs OnDisable, which can throw as well; catching that here keeps the frame loop
  // going.
  try {
    b->set_enabled(false);
  } catch (const std::exception& e) {
    Log::Error(std::string("Engine fault: OnDisable after that fault threw too: ") + e.what());
  } catch (...) {
    Log::Error("Engine fault: OnDisable after that fault threw too");
  }
}

// OnDisable and OnDestroy on the way out: an exception is logged as an engine fault of that
// component and the object is still taken down completely.
template <class F>
void TeardownCall(Behaviour* b, const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    Log::Error("Engine fault: " + b->TypeName() + "." + what + " threw: " + e.what());
  } catch (...) {
    Log::Error("Engine fault: " + b->TypeName() + "." + what + " threw an exception that is not a std::exception");
  }
}

}  // namespace


namespace {

// The map is the sole owner of game objects; roots and behaviours only borrow pointers and must be
// updated before an object is freed. A GameObject is in roots exactly while its transform has no
// parent.
struct WorldState {
  int nextId = 0;
  long long nextOrder = 0;
  std::unordered_map<int, std::unique_ptr<GameObject>> objects;
  std::vector<GameObject*> roots;
  std::vector<Behaviour*> behaviours;  // update order; null slots are compacted at the frame's end
  bool behavioursDirty = false;
  std::vector<Ref<Object>> pendingDestroy;
  int activeScene = 0;
};

// Built on first use, so an Object constructed during static initialisation can already draw an
// id.
WorldState& W() {
  static WorldState s;
  return s;
}

}  // namespace

// ---------------------------------------------------------------- Object

Object::Object() : id_(World::NextInstanceId()), life_(std::make_shared<ObjectLife>()) { life_->object = this; }

// The life record is shared and can outlive the object; clearing its pointer is how remaining
// holders learn that the object is gone.
Object::~Object() { life_->object = nullptr; }

// ---------------------------------------------------------------- Component / Behaviour

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : Object::name(); }

void Component::set_name(std::string n) {
  if (gameObject_) gameObject_->set_name(std::move(n));
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

// The flag is stored even while the object is inactive or not yet awake; World::Activate reads it
// later and makes the missing OnEnable call. enabledCalled_ keeps the two callbacks paired, and it
// changes before the call so that a callback which toggles the flag again sees the current state.
void Behaviour::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!gameObject() || !gameObject()->activeInHierarchy() || !awoken_) return;
  if (on && !enabledCalled_) {
    enabledCalled_ = true;
    OnEnable();
  } else if (!on && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

TaskHandle Behaviour::StartTask(Task task) {
  if (!gameObject() || !gameObject()->activeInHierarchy()) {
    Log::Warning("StartTask: '" + name() + "' is inactive; the task was not started");
    return {};
  }
  return Tasks::Start(std::move(task), this);
}

void Behaviour::StopAllTasks() { Tasks::StopAllOf(this); }

// ---------------------------------------------------------------- Transform

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

// A root has no parent list to search, so its index is counted among the roots of its own scene.
// With roots A and B in one scene and C in another, C gets 0, not 2.
int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (!parent_) {
    int i = 0;
    for (GameObject* r : World::RootsOfScene(gameObject()->scene() ? gameObject()->scene()->handle() : 0)) {
      if (r == gameObject()) return i;
      ++i;
    }
    return 0;
  }
  auto it = std::find(list.begin(), list.end(), this);
  return static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The index refers to the list without this child. Moving A to 1 in [A, B, C] first leaves [B,
  // C] and then gives [B, A, C]. SetAsLastSibling passes 3 here, which is clamped to 2, the end.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Each step looks at direct children only and takes the first with that name, without going back
// to try a later sibling of the same name. Empty steps are skipped, so "a//b" equals "a/b", and an
// empty path returns this transform. Inactive objects match too.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject()->name() == step) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

// Only local values are stored, so a world position is converted into the parent's space; later
// moves of the parent carry this transform along.
void Transform::set_position(Vector3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::set_rotation(Quaternion world) {
  // rotation() is parent * local, so the parent's inverse has to stand on the left to cancel it.
  localRotation_ = parent_ ? parent_->rotation().Inverse() * world : world;
}

// Multiplies the scales axis by axis up the chain; rotations between the levels are not taken into
// account.
Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

// Scale first, then rotate, then translate. With position (10, 0, 0), no rotation and scale 2,
// local (1, 0, 0) becomes (12, 0, 0). InverseTransformPoint undoes the steps in reverse order.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = rotation() * Vector3::Scale(lossyScale(), local);
  return position() + p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 d = rotation().Inverse() * (world - position());
  Vector3 s = lossyScale();
  // An axis scaled to zero has no inverse; it yields 0 instead of dividing by zero.
  return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf counts the transform itself, so this also refuses making an object its own parent. A
  // cycle would make every walk up the parents endless.
  if (parent && parent->IsChildOf(this)) {
    Log::Error("Transform.SetParent: '" + gameObject()->name() + "' cannot become a child of its own descendant");
    return;
  }
  GameObject* go = gameObject();
  // Activity, world pose and scene all depend on the ancestors, so they must be read before the
  // links change.
  bool wasActive = go->activeInHierarchy();
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  int scene = go->scene() ? go->scene()->handle() : World::activeSceneHandle();

  auto& s = W();
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  } else {
    s.roots.erase(std::remove(s.roots.begin(), s.roots.end(), go), s.roots.end());
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    // The scene is read from the root's handle, and a child's own handle may be out of date. An
    // object that becomes a root therefore takes over the scene it was in.
    go->sceneHandle_ = scene;
    s.roots.push_back(go);
  }
  if (worldPositionStays) {
    set_position(wp);
    set_rotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // Divides the old world scale by the new parent's: world scale 6 under a parent of scale 2
    // becomes local 3. Where the parent's scale is 0, the world value is kept as the local one.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  bool nowActive = go->activeInHierarchy();
  if (wasActive && !nowActive) World::Deactivate(go);
  if (!wasActive && nowActive) World::Activate(go);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) {
  set_name(std::move(n));
  auto t = std::unique_ptr<Transform>(new Transform());
  t->gameObject_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  auto go = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
  GameObject* raw = go.get();
  raw->sceneHandle_ = SceneManager::GetActiveScene()->handle();
  // Adopted as a root first, because SetParent expects a parentless object in the root list and
  // moves it from there. Passing false leaves the local values untouched.
  World::Adopt(std::move(go));
  if (parent) raw->transform_->SetParent(parent, false);
  return raw;
}

Scene* GameObject::scene() const {
  const GameObject* r = this;
  while (r->transform_->parent()) r = r->transform_->parent()->gameObject();
  return SceneManager::GetSceneByHandle(r->sceneHandle_);
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_) return false;
  return true;
}

// Setting a child active under an inactive parent only records activeSelf_; its callbacks run when
// the parent is activated.
void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  bool now = activeInHierarchy();
  if (was && !now) World::Deactivate(this);
  if (!was && now) World::Activate(this);
}

bool GameObject::destroyPending() const { return World::destroyPending(this); }

// The component is linked and owned before Awake runs, so Awake can already use its game object.
// On an inactive object no callback runs here; World::Activate makes the calls later.
void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  if (auto* b = dynamic_cast<Behaviour*>(raw)) {
    World::RegisterBehaviour(b);
    if (activeInHierarchy()) {
      b->awoken_ = true;
      b->Awake();
      if (b->enabled_ && !b->enabledCalled_ && b->life()->object && activeInHierarchy()) {
        b->enabledCalled_ = true;
        b->OnEnable();
      }
    }
  }
}

Component* GameObject::GetComponentByName(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->TypeName() == typeName) return c.get();
  return nullptr;
}

namespace {
// Depth first, parent before children. An inactive object ends the search of its whole branch,
// since nothing below it is active in the hierarchy.
GameObject* FindByName(GameObject* go, std::string_view name) {
  if (!go->activeInHierarchy()) return nullptr;
  if (go->name() == name) return go;
  for (Transform* c : go->transform()->children())
    if (GameObject* f = FindByName(c->gameObject(), name)) return f;
  return nullptr;
}
}  // namespace

// With a slash, the first step must name a root: "/Canvas/Panel" looks for Panel directly under
// the root Canvas, and "/Canvas" matches roots only. Without a slash the name may sit at any
// depth. Inactive objects are not returned.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  auto roots = W().roots;
  if (nameOrPath.find('/') != std::string_view::npos) {
    if (nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    size_t slash = nameOrPath.find('/');
    std::string_view first = nameOrPath.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    for (GameObject* r : roots) {
      if (r->name() != first || !r->activeInHierarchy()) continue;
      if (Transform* t = r->transform()->Find(rest))
        if (t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
    return nullptr;
  }
  for (GameObject* r : roots)
    if (GameObject* f = FindByName(r, nameOrPath)) return f;
  return nullptr;
}

void Destroy(Object* object) { World::QueueDestroy(object); }
void DestroyImmediate(Object* object) { World::DestroyNow(object); }

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // Scene membership is read from the root, so the mark goes there and covers the whole tree, not
  // just the given object.
  GameObject* root = object->transform()->root()->gameObject();
  root->dontDestroyOnLoad_ = true;
  root->sceneHandle_ = World::kDontDestroyScene;
}

// ---------------------------------------------------------------- World

int World::NextInstanceId() { return ++W().nextId; }

void World::Adopt(std::unique_ptr<GameObject> go) {
  auto& s = W();
  GameObject* raw = go.get();
  s.roots.push_back(raw);
  s.objects.emplace(raw->GetInstanceID(), std::move(go));
}

void World::RegisterBehaviour(Behaviour* b) {
  b->order_ = ++W().nextOrder;
  W().behaviours.push_back(b);
}

const std::vector<GameObject*>& World::Roots() { return W().roots; }

std::vector<GameObject*> World::RootsOfScene(int sceneHandle) {
  std::vector<GameObject*> out;
  for (GameObject* r : W().roots)
    if (r->sceneHandle_ == sceneHandle) out.push_back(r);
  return out;
}

GameObject* World::FindObject(int instanceId) {
  auto it = W().objects.find(instanceId);
  // An object being destroyed stays in the map until it is freed, but is already hidden from
  // lookups.
  return it == W().objects.end() || it->second->dying_ ? nullptr : it->second.get();
}

int World::liveObjectCount() { return static_cast<int>(W().objects.size()); }
int World::activeSceneHandle() { return W().activeScene; }
void World::SetActiveSceneHandle(int handle) { W().activeScene = handle; }

void World::Activate(GameObject* go) {
  Ref<GameObject> keep(go);
  // Copy: Awake/OnEnable may add components or children.
  std::vector<Ref<Behaviour>> bs;
  for (auto& c : go->components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) bs.emplace_back(b);
  for (auto& r : bs) {
    Behaviour* b = r.get();
    // Checked again for each behaviour, because an earlier callback may have destroyed this one or
    // deactivated the object.
    if (!b || !go->activeInHierarchy()) continue;
    // Awake runs once in a behaviour's life, even when it is disabled; OnEnable also needs the
    // enabled flag.
    if (!b->awoken_) {
      b->awoken_ = true;
      b->Awake();
    }
    b = r.get();
    if (b && b->enabled_ && !b->enabledCalled_ && go->activeInHierarchy()) {
      b->enabledCalled_ = true;
      b->OnEnable();
    }
  }
  if (!keep) return;
  // Children follow after the object's own behaviours. Those switched off themselves are passed
  // over along with everything below them.
  std::vector<Ref<GameObject>> kids;
  for (Transform* t : go->transform_->children()) kids.emplace_back(t->gameObject());
  for (auto& k : kids)
    if (k && k->activeSelf_ && k->activeInHierarchy()) Activate(k.get());
}

// Called once the object has become inactive, or while it is still active but about to be
// destroyed, so it relies on enabledCalled_ rather than on the current activity. Children that are
// off themselves are skipped, as their OnDisable ran when they went inactive.
void World::Deactivate(GameObject* go) {
  std::vector<Ref<Behaviour>> bs;
  for (auto& c : go->components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) bs.emplace_back(b);
  for (auto& r : bs) {
    Behaviour* b = r.get();
    if (!b) continue;
    Tasks::StopAllOf(b);
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      TeardownCall(b, "OnDisable", [b] { b->OnDisable(); });
    }
  }
  std::vector<Ref<GameObject>> kids;
  for (Transform* t : go->transform_->children()) kids.emplace_back(t->gameObject());
  for (auto& k : kids)
    if (k && k->activeSelf_) Deactivate(k.get());
}

bool World::destroyPending(const GameObject* go) {
  for (const Transform* t = go->transform(); t; t = t->parent())
    if (t->gameObject()->destroyQueued_) return true;
  return false;
}

// A game object is queued once, guarded by its flag. A component may be queued twice; the second
// Ref is empty by the time it is processed.
void World::QueueDestroy(Object* o) {
  if (!o || !o->life()->object) return;
  if (dynamic_cast<Transform*>(o)) {
    Log::Error("Destroying the Transform of '" + o->name() + "' is not allowed; destroy its GameObject");
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    if (go->destroyQueued_) return;
    go->destroyQueued_ = true;
  }
  W().pendingDestroy.emplace_back(o);
}

namespace {

// Lists a parent before its children, so walking the result backwards reaches descendants before
// their ancestors.
void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* t : go->transform()->children()) CollectSubtree(t->gameObject(), out);
}

void UnregisterBehaviour(Behaviour* b) {
  auto& list = W().behaviours;
  for (auto& slot : list)
    if (slot == b) {
      // The slot is emptied, not erased: the update passes walk this list by index, and erasing
      // would shift later behaviours and make a pass skip one.
      slot = nullptr;
      W().behavioursDirty = true;
      return;
    }
}

}  // namespace

void World::DestroyNow(Object* o) {
  if (!o || !o->life()->object) return;
  auto& s = W();
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    if (go->dying_) return;
    Ref<GameObject> keep(go);
    std::vector<GameObject*> tree;
    CollectSubtree(go, tree);
    // The whole subtree is marked before any callback runs, so a callback that destroys one of
    // these objects again returns early, and FindObject no longer hands them out.
    for (GameObject* g : tree) g->dying_ = true;
    if (go->activeInHierarchy()) Deactivate(go);
    // OnDestroy: deepest objects first, each object's components in order.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
      std::vector<Ref<Behaviour>> bs;
      for (auto& c : (*it)->components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) bs.emplace_back(b);
      for (auto& r : bs) {
        Behaviour* b = r.get();
        if (!b) continue;
        Tasks::StopAllOf(b);
        // A behaviour that was never awake, for example on an object that was never active, gets
        // no OnDestroy.
        if (b->awoken_) TeardownCall(b, "OnDestroy", [b] { b->OnDestroy(); });
      }
    }
    // Detach the subtree from the hierarchy.
    if (Transform* p = go->transform_->parent_) {
      auto& list = p->children_;
      list.erase(std::remove(list.begin(), list.end(), go->transform_), list.end());
      go->transform_->parent_ = nullptr;
    } else {
      s.roots.erase(std::remove(s.roots.begin(), s.roots.end(), go), s.roots.end());
    }
    // Free, deepest first. A child created during OnDestroy is in the tree now; collect again.
    tree.clear();
    CollectSubtree(go, tree);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
      GameObject* g = *it;
      for (auto& c : g->components_) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
          Tasks::StopAllOf(b);
          UnregisterBehaviour(b);
        }
        c->Kill();
      }
      g->Kill();
      auto node = s.objects.find(g->GetInstanceID());
      if (node != s.objects.end()) {
        // Taken out of the map before it is freed, so code reached from the destructors finds no
        // entry for it.
        std::unique_ptr<GameObject> owned = std::move(node->second);
        s.objects.erase(node);
        owned.reset();
      }
    }
    return;
  }
  auto* c = dynamic_cast<Component*>(o);
  if (!c || !c->gameObject_) return;
  if (dynamic_cast<Transform*>(c)) {
    Log::Error("Destroying the Transform of '" + c->name() + "' is not allowed; destroy its GameObject");
    return;
  }
  GameObject* go = c->gameObject_;
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    Ref<Behaviour> r(b);
    Tasks::StopAllOf(b);
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      TeardownCall(b, "OnDisable", [b] { b->OnDisable(); });
    }
    if (r && b->awoken_) TeardownCall(b, "OnDestroy", [b] { b->OnDestroy(); });
    // OnDisable or OnDestroy may have destroyed this component already; then nothing is left to
    // remove.
    if (!r) return;
    UnregisterBehaviour(b);
  }
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == c) {
      std::unique_ptr<Component> owned = std::move(*it);
      list.erase(it);
      owned->Kill();
      owned.reset();
      return;
    }
  }
}

void World::ProcessDestroys() {
  auto& s = W();
  for (int round = 0; round < 64 && !s.pendingDestroy.empty(); ++round) {
    // Requests made by OnDestroy land in the emptied queue and are handled in the next round. The
    // limit of 64 rounds stops objects that keep spawning and destroying others from hanging the
    // frame.
    auto batch = std::move(s.pendingDestroy);
    s.pendingDestroy.clear();
    for (auto& r : batch)
      if (Object* o = r.get()) DestroyNow(o);
  }
  if (!s.pendingDestroy.empty())
    Log::Warning("Destroy requests kept coming from OnDestroy; the rest waits for the next frame");
}

void World::UpdatePass() {
  auto& list = W().behaviours;
  // The count is fixed up front, so behaviours added during the pass wait for the next one. Access
  // goes by index because an addition can reallocate the list.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    // Cheapest tests first: a started behaviour that wants no Update is passed over without
    // walking up its hierarchy.
    if (!b || !b->enabledCalled_ || (b->started_ && !b->WantsUpdate()) || !b->isActiveAndEnabled()) continue;
    if (!b->started_) {
      // Set before the call, so a Start that throws is not run again. Start comes right before the
      // first Update, and also runs for behaviours that want no Update.
      b->started_ = true;
      Ref<Behaviour> r(b);
      FrameLoopCall(b, "Start", [b] { b->Start(); });
      if (!r || !b->isActiveAndEnabled() || !b->WantsUpdate()) continue;
    }
    FrameLoopCall(b, "Update", [b] { b->Update(); });
  }
}

void World::LateUpdatePass() {
  auto& list = W().behaviours;
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    // Requiring started_ keeps LateUpdate from running before Start for a behaviour created after
    // its turn in the update pass.
    if (!b || !b->started_ || !b->WantsLateUpdate() || !b->isActiveAndEnabled()) continue;
    FrameLoopCall(b, "LateUpdate", [b] { b->LateUpdate(); });
  }
}

void World::ForEachBehaviour(const std::function<void(Behaviour*)>& fn) {
  auto& list = W().behaviours;
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i)
    if (Behaviour* b = list[i]) fn(b);
}

// Keeps the remaining behaviours in creation order. It shrinks the list, so it must not run while
// a pass is walking it.
void World::Compact() {
  auto& s = W();
  if (!s.behavioursDirty) return;
  s.behaviours.erase(std::remove(s.behaviours.begin(), s.behaviours.end(), nullptr), s.behaviours.end());
  s.behavioursDirty = false;
}

void World::DestroyAll() {
  auto& s = W();
  // OnDestroy may create new roots, so the sweep repeats, at most 16 times. Roots marked to
  // survive scene loads are destroyed as well.
  for (int round = 0; round < 16 && !s.roots.empty(); ++round) {
    auto roots = s.roots;
    for (GameObject* r : roots) {
      // A root freed by an earlier OnDestroy is no longer listed.
      if (std::find(s.roots.begin(), s.roots.end(), r) != s.roots.end()) DestroyNow(r);
    }
  }
  s.pendingDestroy.clear();
  Compact();
}

}  // namespace engine
