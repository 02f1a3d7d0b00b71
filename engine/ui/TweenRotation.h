// Tweens the local rotation of its object.
#pragma once
#include <string>

#include "engine/ui/Tweener.h"

namespace engine::ui {

class TweenRotation : public Tweener {
 public:
  TweenRotation() = default;
  std::string TypeName() const override { return "TweenRotation"; }

  Vector3 from, to;
  // Euler angles (degrees) are interpolated one by one, so from 0 to 360 turns once; with
  // quaternionLerp the rotation takes the shortest way between them.
  bool quaternionLerp = false;
  Quaternion value() const;
  void set_value(Quaternion q);
  // Tweens from the current rotation to rot along the shortest way.
  static TweenRotation* Begin(GameObject* go, float duration, Quaternion rot);

  void SetStartToCurrentValue() override { from = value().EulerAngles(); }
  void SetEndToCurrentValue() override { to = value().EulerAngles(); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
