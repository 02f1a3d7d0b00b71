// Tweens the position of its object (local, or world with worldSpace).
#pragma once
#include <string>

#include "engine/ui/Tweener.h"

namespace engine::ui {

class TweenPosition : public Tweener {
 public:
  TweenPosition() = default;
  std::string TypeName() const override { return "TweenPosition"; }

  Vector3 from, to;
  bool worldSpace = false;
  // The local position, or the world position with worldSpace.
  Vector3 value() const;
  void set_value(Vector3 v);
  static TweenPosition* Begin(GameObject* go, float duration, Vector3 pos, bool worldSpace = false);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
