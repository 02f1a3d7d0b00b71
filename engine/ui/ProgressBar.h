// A bar that shows a value 0..1: the foreground widget is filled to the value (a filled sprite or
// texture by its fill amount, any other widget by its draw region) and the thumb, if any, is placed at the
// value along the background (or foreground). numberOfSteps > 1 snaps the value to that many
// evenly spaced values. Every change of value raises onChange (with current set to the bar).
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class ProgressBar : public Behaviour {
 public:
  enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  ProgressBar() = default;
  std::string TypeName() const override { return "UIProgressBar"; }
  bool WantsUpdate() const override { return false; }

  Ref<Widget> foregroundWidget, backgroundWidget;
  Ref<Transform> thumb;
  FillDirection fillDirection = FillDirection::LeftToRight;
  int numberOfSteps = 0;

  float value() const { return value_; }
  void set_value(float v);
  // Alpha of the foreground and background together.
  float alpha() const;
  void set_alpha(float a);
  bool isHorizontal() const {
    return fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
  }
  bool isInverted() const {
    return fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
  }

  Delegate<> onChange;
  // Raised by a slider when the player lets go of it.
  Delegate<> onDragFinished;
  static inline ProgressBar* current = nullptr;

  // Shows the value on the foreground and the thumb.
  void ForceUpdate();
  // The value at a screen point (over the background, or the foreground without one).
  float ScreenToValue(Vector2 screen) const;

  void Start() override { ForceUpdate(); }

 protected:
  float Snap(float v) const;
  float value_ = 1;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::ProgressBar::FillDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom")
