/*
 * Answers overlap queries and turns shape overlaps into trigger enter and exit notices. Step tests
 * the simulated pairs, compares the result with the contact map kept from the step before, stores
 * the new map and only then tells the handlers. Contacts hold Refs rather than raw pointers, so a
 * collider destroyed between steps or by a handler can be noticed before it is used.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FieldTables.h"
#include "engine/physics/Registry2D.h"

namespace engine {

namespace physics2d {
// Built on first use, so a collider constructed during static initialisation still finds the list
// ready.
std::vector<Collider2D*>& Colliders() {
  static std::vector<Collider2D*> all;
  return all;
}
}  // namespace physics2d

namespace {

struct Contact {
  Ref<Collider2D> a, b;
};
using PairKey = std::pair<int, int>;  // instance ids, lower first

std::map<PairKey, Contact>& Contacts() {
  static std::map<PairKey, Contact> contacts;
  return contacts;
}

// The simulated colliders by instance id.
std::vector<Collider2D*> Simulated() {
  std::vector<Collider2D*> out;
  for (Collider2D* c : physics2d::Colliders())
    if (c->simulated()) out.push_back(c);
  // The registry is in creation order. Sorting by id fixes the order of query results and lets
  // Step form its keys from i < j with the lower id first; without it one pair could appear under
  // two keys.
  std::sort(out.begin(), out.end(), [](auto* x, auto* y) { return x->GetInstanceID() < y->GetInstanceID(); });
  return out;
}

// Tells one side of a contact. The receivers are gathered as Refs before the first call, because a
// handler may destroy behaviours while the list is walked. The other side may be null, for an exit
// from a destroyed collider.
void Tell(Collider2D* self, Collider2D* other, bool enter) {
  Ref<Collider2D> selfRef(self), otherRef(other);
  std::vector<Ref<Behaviour>> receivers;
  for (Behaviour* b : self->gameObject()->GetComponents<Behaviour>())
    if (dynamic_cast<TriggerReceiver2D*>(b)) receivers.emplace_back(b);
  for (const Ref<Behaviour>& b : receivers) {
    if (!selfRef) return;  // a receiver destroyed the collider
    // Cast anew from the Ref on each turn: a behaviour destroyed by an earlier receiver gives null
    // and is skipped.
    auto* r = dynamic_cast<TriggerReceiver2D*>(b.get());
    if (!r) continue;
    enter ? r->OnTriggerEnter2D(otherRef.get()) : r->OnTriggerExit2D(otherRef.get());
  }
  if (selfRef) (enter ? self->triggerEntered : self->triggerExited).Invoke(otherRef.get());
}

constexpr std::uintptr_t kStepKey = 0x9d2f0001;

}  // namespace

Collider2D* Physics2D::OverlapPoint(Vector2 point) {
  for (Collider2D* c : Simulated())
    if (c->WorldShape().Contains(point)) return c;
  return nullptr;
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 center, float radius) {
  std::vector<Collider2D*> out;
  for (Collider2D* c : Simulated())
    if (c->WorldShape().OverlapsCircle(center, radius)) out.push_back(c);
  return out;
}

Collider2D* Physics2D::OverlapCircle(Vector2 center, float radius) {
  auto all = OverlapCircleAll(center, radius);
  return all.empty() ? nullptr : all.front();
}

void Physics2D::Step() {
  // A world without 2D colliders and no contact left to end has nothing to step.
  if (physics2d::Colliders().empty() && Contacts().empty()) return;
  std::vector<Collider2D*> live = Simulated();
  std::vector<Shape2D> shapes;
  shapes.reserve(live.size());
  // Each shape is worked out once here, not once per pair; shapes[i] belongs to live[i].
  for (Collider2D* c : live) shapes.push_back(c->WorldShape());

  std::map<PairKey, Contact> now;
  for (size_t i = 0; i < live.size(); ++i)
    for (size_t j = i + 1; j < live.size(); ++j) {
      Collider2D *a = live[i], *b = live[j];
      if (!a->isTrigger && !b->isTrigger) continue;
      if (a->gameObject() == b->gameObject()) continue;
      if (shapes[i].Overlaps(shapes[j])) now[{a->GetInstanceID(), b->GetInstanceID()}] = Contact{a, b};
    }

  std::vector<Contact> ended;
  std::vector<std::pair<PairKey, Contact>> began;
  // With (1,2) and (1,3) before and (1,3) and (2,3) now, (1,2) has ended, (2,3) has begun and
  // (1,3) is told nothing.
  for (auto& [key, c] : Contacts())
    if (!now.count(key)) ended.push_back(c);
  for (auto& [key, c] : now)
    if (!Contacts().count(key)) began.emplace_back(key, c);
  // Stored before any handler runs, so contactCount already gives this step's number. The loops
  // below walk their own copies in ended and began, so a handler that calls Reset does not upset
  // them.
  Contacts() = std::move(now);

  // Handlers may move, disable or destroy colliders: each side is checked before it is told.
  for (Contact& c : ended) {
    if (c.a && c.b) {
      Tell(c.a.get(), c.b.get(), false);
      if (c.b && c.a) Tell(c.b.get(), c.a.get(), false);
    } else if (c.a) {
      Tell(c.a.get(), nullptr, false);
    } else if (c.b) {
      Tell(c.b.get(), nullptr, false);
    }
  }
  for (auto& [key, c] : began) {
    if (c.a && c.b) Tell(c.a.get(), c.b.get(), true);
    if (c.a && c.b)
      Tell(c.b.get(), c.a.get(), true);
    else
      Contacts().erase(key);  // a side went while it was told: the other never hears of it
  }
}

void Physics2D::Install() {
  // The key shows whether the hook is already there, so repeated calls do not add a second Step
  // per frame.
  if (!Player::physicsStep.HasKey(kStepKey)) Player::physicsStep.Add([] { Physics2D::Step(); }, kStepKey);
}

// No exits are told. Pairs that still overlap at the next Step count as new and are told of an
// entry again.
void Physics2D::Reset() { Contacts().clear(); }

int Physics2D::contactCount() { return static_cast<int>(Contacts().size()); }

// Each 2D type and the 3D box take the base table's fields first and then their own, since the
// derived tables omit what is inherited.
void RegisterPhysicsComponents() {
  // enabled: scripts see it as Behaviour.enabled. The rest: FieldTables.h.
  ComponentRegistry::Register<BoxCollider>("BoxCollider")
      .Property<bool>("enabled", &BoxCollider::enabled, &BoxCollider::set_enabled)
      .FieldsFrom<Collider>()
      .FieldsFrom<BoxCollider>();
  ComponentRegistry::Register<BoxCollider2D>("BoxCollider2D")
      .Property<bool>("enabled", &BoxCollider2D::enabled, &BoxCollider2D::set_enabled)
      .FieldsFrom<Collider2D>()
      .FieldsFrom<BoxCollider2D>();
  ComponentRegistry::Register<CircleCollider2D>("CircleCollider2D")
      .Property<bool>("enabled", &CircleCollider2D::enabled, &CircleCollider2D::set_enabled)
      .FieldsFrom<Collider2D>()
      .FieldsFrom<CircleCollider2D>();
  Physics2D::Install();
}

}  // namespace engine
