// Tweens the height of the widget on its object.
#pragma once
#include <string>

#include "engine/ui/Tweener.h"

namespace engine::ui {

// Interpolates between two whole-number heights and writes the rounded result to the widget.
class TweenHeight : public Tweener {
 public:
  TweenHeight() = default;
  std::string TypeName() const override { return "TweenHeight"; }

  int from{100}, to{100};
  // Marks the nearest table above the object for a new layout at each step.
  bool updateTable = false;
  // 0 when the object has no widget.
  int value() const;
  void set_value(int v);
  static TweenHeight* Begin(GameObject* go, float duration, int height);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
