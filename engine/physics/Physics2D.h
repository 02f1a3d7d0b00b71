// The 2D trigger physics: queries over the enabled 2D colliders on active objects, in world space,
// and the trigger contacts between them.
//
// Step (run by the frame loop's physics step, once per frame, before Update) compares the
// contacts of now with those of the step before: for each contact that began, both sides hear
// OnTriggerEnter2D (their object's TriggerReceiver2D behaviours, then the collider's
// triggerEntered handlers) with the other collider; for each that ended, OnTriggerExit2D. A
// contact also ends when one side is disabled, deactivated or destroyed: the side left hears the
// exit (with none for a destroyed other side). A contact whose one side goes while the other is
// being told of its start is dropped: the side left hears neither its start nor its end. Exits
// are told before entries, each list in the order of the colliders' instance ids.
#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider2D;

class Physics2D {
 public:
  // The first collider (lowest instance id) whose shape holds the point, or none.
  static Collider2D* OverlapPoint(Vector2 point);
  // Every collider whose shape meets the circle, by instance id.
  static std::vector<Collider2D*> OverlapCircleAll(Vector2 center, float radius);
  static Collider2D* OverlapCircle(Vector2 center, float radius);

  // Finds the contacts and tells them (see above).
  static void Step();
  // Hooks Step into the frame loop (once; repeating it is harmless).
  static void Install();
  // Forgets the contacts of the last step (a world that starts over).
  static void Reset();
  // The trigger contacts found by the last step.
  static int contactCount();
};

// Registers BoxCollider, BoxCollider2D and CircleCollider2D (and the Collider bases) with their
// fields in the component table, and installs the 2D physics step. Repeating it is harmless.
void RegisterPhysicsComponents();

}  // namespace engine
