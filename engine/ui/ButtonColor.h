// Tints a target widget by interaction state: its own colour normally, `hover` under the mouse,
// `pressed` while held, `disabledColor` when disabled, with a colour tween of `duration` seconds.
// The target is the object given (tweenTarget) or the button's own object. Its normal colour is
// taken from it at the first change of state, so code may colour it after adding the button.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/EventReceiver.h"
#include "engine/ui/Fields.h"

namespace engine::ui {

class ButtonColor : public Behaviour, public EventReceiver {
 public:
  enum class State { Normal, Hover, Pressed, Disabled };

  ButtonColor() = default;
  std::string TypeName() const override { return "UIButtonColor"; }
  bool WantsUpdate() const override { return false; }

  Ref<GameObject> tweenTarget;
  Color hover{0.9f, 0.9f, 0.9f, 1};
  Color pressed{0.75f, 0.75f, 0.75f, 1};
  Color disabledColor{0.5f, 0.5f, 0.5f, 1};
  float duration = 0.2f;

  State state() const { return state_; }
  void SetState(State s, bool instant);
  // The target's colour in the normal state (taken from it when first needed).
  Color defaultColor();
  void set_defaultColor(Color c);
  virtual bool isEnabled() const { return isActiveAndEnabled(); }

  void OnHover(bool isOver) override;
  void OnPress(bool isPressed) override;
  void OnDragOver(GameObject*) override;
  void OnDragOut(GameObject*) override;

  void OnDisable() override;

 protected:
  virtual void OnStateChanged(State) {}
  GameObject* target() const;

 private:
  State state_ = State::Normal;
  Color default_;
  bool defaultSet_ = false;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::ButtonColor::State, "Normal", "Hover", "Pressed", "Disabled")
