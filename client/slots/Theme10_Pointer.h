// The pointer of theme 10's prize wheel. While a peg of the wheel (a trigger collider on an
// object named "Zhuzi") touches it, the pointer bends by as much as the wheel has turned since
// the contact (times `multi`); when the peg passes, it springs back upright over 0.1 s. Angles
// are compared as signed differences, so a wheel crossing 0/360 bends the pointer smoothly.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider2D.h"

namespace engine {
class Transform;
}

class Theme10_Pointer : public engine::Behaviour, public engine::TriggerReceiver2D {
 public:
  std::string TypeName() const override { return "Theme10_Pointer"; }

  engine::Ref<engine::Transform> wheel;
  bool enterCollision = false, exitCollision = false;
  engine::Vector3 wheelRotation, pointerRotation;  // local Euler angles at the contact
  float multi = 1;

  void OnTriggerEnter2D(engine::Collider2D* other) override;
  void OnTriggerExit2D(engine::Collider2D* other) override;
  void Update() override;

  // b - a as an angle in (-180, 180].
  static float SignedDelta(float a, float b);

 private:
  void SpringBack();
};
