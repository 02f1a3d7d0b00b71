// Tweens the alpha of the widget (or else the panel) on its object.
#pragma once
#include <string>

#include "engine/ui/Tweener.h"

namespace engine::ui {

class TweenAlpha : public Tweener {
 public:
  TweenAlpha() = default;
  std::string TypeName() const override { return "TweenAlpha"; }

  float from{1}, to{1};
  // The alpha of the widget on the object, or else of its panel.
  float value() const;
  void set_value(float v);
  // Tweens from the current alpha to alpha.
  static TweenAlpha* Begin(GameObject* go, float duration, float alpha);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
