// Tweens the colour of the widget on its object.
#pragma once
#include <string>

#include "engine/ui/Tweener.h"

namespace engine::ui {

class TweenColor : public Tweener {
 public:
  TweenColor() = default;
  std::string TypeName() const override { return "TweenColor"; }

  Color from, to;
  // The colour of the widget on the object.
  Color value() const;
  void set_value(Color c);
  static TweenColor* Begin(GameObject* go, float duration, Color color);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
