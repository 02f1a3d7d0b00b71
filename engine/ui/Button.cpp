/*
 * Turns the UI camera's hover, press and drag events into states, and each state into a colour
 * tween and a sprite name on the target. SetState is the one path for both: it tweens the widget,
 * then calls OnStateChanged, where Button swaps the sprite. The camera's hover and press records
 * decide what a release or drag leads to.
 */
#include "engine/ui/Button.h"

#include "engine/ui/Camera.h"
#include "engine/ui/Current.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

GameObject* ButtonColor::target() const { return tweenTarget ? tweenTarget.get() : gameObject(); }

Color ButtonColor::defaultColor() {
  if (!defaultSet_) {
    GameObject* t = target();
    auto* w = t ? t->GetComponent<Widget>() : nullptr;
    if (w) {
      default_ = w->color();
      defaultSet_ = true;
    } else {
      return Color::white();
    }
  }
  return default_;
}

void ButtonColor::set_defaultColor(Color c) {
  default_ = c;
  defaultSet_ = true;
  if (state_ == State::Normal) SetState(State::Normal, true);
}

void ButtonColor::SetState(State s, bool instant) {
  state_ = s;
  // Read for every state, not just Normal: the first call must capture the widget's own colour
  // before a tween alters it.
  Color c = defaultColor();
  switch (s) {
    case State::Normal: break;
    case State::Hover: c = hover; break;
    case State::Pressed: c = pressed; break;
    case State::Disabled: c = disabledColor; break;
  }
  if (GameObject* t = target(); t && t->GetComponent<Widget>()) TweenColor::Begin(t, instant ? 0 : duration, c);
  OnStateChanged(s);
}

void ButtonColor::OnHover(bool isOver) {
  if (isEnabled()) SetState(isOver ? State::Hover : State::Normal, false);
}

void ButtonColor::OnPress(bool isPressed) {
  if (!isEnabled()) return;
  if (isPressed)
    SetState(State::Pressed, false);
  else
    SetState(Camera::hoveredObject() == gameObject() ? State::Hover : State::Normal, false);
}

void ButtonColor::OnDragOver(GameObject*) {
  // Only a press that began on this object restores the pressed look; things dragged here from
  // elsewhere leave it alone.
  if (isEnabled() && Camera::IsPressed(gameObject())) SetState(State::Pressed, false);
}

void ButtonColor::OnDragOut(GameObject*) {
  if (isEnabled() && Camera::IsPressed(gameObject())) SetState(State::Normal, false);
}

void ButtonColor::OnDisable() {
  if (state_ != State::Normal) SetState(State::Normal, true);
}

// ---------------------------------------------------------------- Button

void Button::set_isEnabled(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  SetState(on ? State::Normal : State::Disabled, true);
}

void Button::OnClick() {
  // current is static, so a click raised while another button's handlers run is dropped too.
  if (!isEnabled() || current) return;
  CurrentScope<Button> scope(current, this);
  onClick.Invoke();
}

void Button::OnStateChanged(State s) {
  GameObject* t = target();
  auto* sprite = t ? t->GetComponent<Sprite>() : nullptr;
  if (!sprite) return;
  const std::string* name = &normalSprite;
  if (s == State::Hover) name = &hoverSprite;
  if (s == State::Pressed) name = &pressedSprite;
  if (s == State::Disabled) name = &disabledSprite;
  // A state without its own sprite falls back to normalSprite; with both empty the sprite stays as
  // it is.
  if (!name->empty()) sprite->set_spriteName(*name);
  else if (!normalSprite.empty()) sprite->set_spriteName(normalSprite);
}

}  // namespace engine::ui
