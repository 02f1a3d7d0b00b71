// Tweens the width of the widget on its object.
#pragma once
#include <string>

#include "engine/ui/Tweener.h"

namespace engine::ui {

class TweenWidth : public Tweener {
 public:
  TweenWidth() = default;
  std::string TypeName() const override { return "TweenWidth"; }

  int from{100}, to{100};
  // With this on, each step also asks the nearest table above for a new layout.
  bool updateTable = false;
  int value() const;
  void set_value(int v);
  // Starts from the widget's present width, reusing a tween already on go; gives none when go is
  // null.
  static TweenWidth* Begin(GameObject* go, float duration, int width);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine::ui
