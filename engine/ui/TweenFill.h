// Tweens the fill amount of the image widget (sprite or texture) on its object.
#pragma once
#include <string>

#include "engine/ui/Tweener.h"

namespace engine::ui {

class TweenFill : public Tweener {
 public:
  TweenFill() = default;
  std::string TypeName() const override { return "TweenFill"; }

  float from{1}, to{1};
  // The fill amount of the image widget on the object (1 without one).
  float value() const;
  void set_value(float v);
  static TweenFill* Begin(GameObject* go, float duration, float fill);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
