// The pointer of a prize wheel that clicks against the wheel's pegs (colliders named "Plug"):
// every 0.02 s of real time it looks for colliders within ColliderRange of its tip; entering a
// peg's range stops its tweens, plays the click once and turns it with the peg; leaving it lets it
// swing back to no rotation over 0.1 s once it has turned far enough.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/core/Transform.h"

namespace engine {
class AudioSource;
class Collider2D;
}  // namespace engine

class UIPointer : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "UIPointer"; }
  bool WantsUpdate() const override { return false; }

  engine::Ref<engine::Transform> wheel;
  float ColliderRange = 0.05f;
  engine::Vector3 upDirection{1, 0, 0};
  bool revert = false;
  engine::Ref<engine::AudioSource> wheelPointClickSound;
  bool enterCollision = false;
  bool exitCollision = false;
  int lastColliderCount = 0;
  engine::Ref<engine::Collider2D> lastHit;
  // Recorded when a peg is met; nothing reads them.
  float wheelRotation = 0, pointerRotation = 0, multi = 1;
  // Clicks played so far.
  int clickCount = 0;

  void OnhitColliders2D(engine::Collider2D* other);
  void OnhitCollidersExit2D(engine::Collider2D* other);
  // One look for pegs (the periodic task's step).
  void Check();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task Run();
  engine::TaskHandle task_;
};
