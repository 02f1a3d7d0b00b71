// Tweens the local scale of its object.
#pragma once
#include <string>

#include "engine/ui/Tweener.h"

namespace engine::ui {

class TweenScale : public Tweener {
 public:
  TweenScale() = default;
  std::string TypeName() const override { return "TweenScale"; }

  Vector3 from{1, 1, 1}, to{1, 1, 1};
  // Asks the table above to lay out again at every step.
  bool updateTable = false;
  Vector3 value() const;
  void set_value(Vector3 v);
  static TweenScale* Begin(GameObject* go, float duration, Vector3 scale);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
