/*
 * Keeps a snapped value in 0..1, shows it on the foreground and thumb, and lets a slider set it
 * from touches. A touch goes through ScreenToValue to a raw fraction, then through set_value,
 * which snaps it, redraws and raises onChange. The slider listens on the bar's widgets and thumb
 * through their event listeners, from Start until OnDestroy.
 */
#include "engine/ui/ProgressBar.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Current.h"
#include "engine/ui/EventListener.h"
#include "engine/ui/Slider.h"
#include "engine/ui/BasicSprite.h"

namespace engine::ui {

// With numberOfSteps 5 there are 4 intervals: 0.6 becomes 2.4, rounds to 2 and gives 0.5. Both 0
// and 1 can be reached.
float ProgressBar::Snap(float v) const {
  v = Clamp01(v);
  if (numberOfSteps > 1) {
    float steps = static_cast<float>(numberOfSteps - 1);
    v = std::round(v * steps) / steps;
  }
  return v;
}

void ProgressBar::set_value(float v) {
  // Snapping comes before the comparison, so a drag that stays within one step raises no onChange.
  v = Snap(v);
  if (v == value_) return;
  value_ = v;
  ForceUpdate();
  CurrentScope<ProgressBar> scope(current, this);
  onChange.Invoke();
}

float ProgressBar::alpha() const {
  // The foreground's alpha stands for both; the background is asked only when there is no
  // foreground.
  if (Widget* w = foregroundWidget.get()) return w->alpha();
  if (Widget* w = backgroundWidget.get()) return w->alpha();
  return 1;
}

void ProgressBar::set_alpha(float a) {
  if (Widget* w = foregroundWidget.get()) w->set_alpha(a);
  if (Widget* w = backgroundWidget.get()) w->set_alpha(a);
}

void ProgressBar::ForceUpdate() {
  if (Widget* fg = foregroundWidget.get()) {
    auto* image = dynamic_cast<BasicSprite*>(fg);
    // A filled sprite takes the value as its fill amount. Other widgets are cut by drawRegion
    // (left, bottom, right, top): 0.3 from right to left gives 0.7..1 across.
    if (image && image->type == SpriteType::Filled) {
      image->set_fillAmount(value_);
      image->invert = isInverted();
    } else {
      switch (fillDirection) {
        case FillDirection::LeftToRight: fg->drawRegion = {0, 0, value_, 1}; break;
        case FillDirection::RightToLeft: fg->drawRegion = {1 - value_, 0, 1, 1}; break;
        case FillDirection::BottomToTop: fg->drawRegion = {0, 0, 1, value_}; break;
        case FillDirection::TopToBottom: fg->drawRegion = {0, 1 - value_, 1, 1}; break;
      }
    }
  }
  Transform* th = thumb.get();
  Widget* along = backgroundWidget ? backgroundWidget.get() : foregroundWidget.get();
  if (th && along) {
    auto c = along->worldCorners();
    float t = isInverted() ? 1 - value_ : value_;
    // Corners run bottom-left, top-left, top-right, bottom-right, so these are the midpoints of
    // two opposite sides. An inverted bar at 0.3 puts the thumb 0.7 of the way from the left or
    // bottom.
    Vector3 from = isHorizontal() ? (c[0] + c[1]) * 0.5f : (c[0] + c[3]) * 0.5f;
    Vector3 to = isHorizontal() ? (c[2] + c[3]) * 0.5f : (c[1] + c[2]) * 0.5f;
    Vector3 p = Vector3::Lerp(from, to, t);
    // The thumb keeps its own z, so its depth does not jump to that of the bar.
    p.z = th->position().z;
    th->set_position(p);
  }
}

float ProgressBar::ScreenToValue(Vector2 screen) const {
  Widget* along = backgroundWidget ? backgroundWidget.get() : foregroundWidget.get();
  // Without a widget or camera to measure by, the current value is returned, which set_value then
  // treats as no change.
  if (!along) return value_;
  Camera* cam = Camera::current ? Camera::current : Camera::FindCameraForLayer(along->gameObject()->layer());
  if (!cam) return value_;
  Vector3 local = along->transform()->InverseTransformPoint(cam->ScreenToWorldPoint(screen));
  auto c = along->localCorners();
  // In a bar from -50 to 50, a local x of 30 gives 0.8, or 0.2 when inverted. A point beyond the
  // bar gives a result outside 0..1, which set_value clamps.
  float v = isHorizontal() ? (local.x - c[0].x) / (c[2].x - c[0].x) : (local.y - c[0].y) / (c[2].y - c[0].y);
  return isInverted() ? 1 - v : v;
}

// ---------------------------------------------------------------- Slider

void Slider::Start() {
  ProgressBar::Start();
  for (GameObject* go : {backgroundWidget ? backgroundWidget->gameObject() : nullptr,
                         foregroundWidget ? foregroundWidget->gameObject() : nullptr,
                         thumb ? thumb->gameObject() : nullptr}) {
    if (!go || go == gameObject()) continue;
    // One object may serve in two roles, such as background and foreground; hooking it twice would
    // handle each touch twice.
    bool seen = false;
    for (auto& h : hooked_) seen = seen || h.get() == go;
    if (seen) continue;
    hooked_.emplace_back(go);
    auto key = reinterpret_cast<std::uintptr_t>(this);
    EventListener* l = EventListener::Get(go);
    l->onPress.Add([this](GameObject*, bool p) { Pressed(p); }, key);
    l->onDrag.Add([this](GameObject*, Vector2) { Dragged(); }, key);
  }
}

void Slider::OnDestroy() {
  // The handlers capture this, so they must be gone before the slider is. The key matches the one
  // in Start and leaves other listeners in place.
  auto key = reinterpret_cast<std::uintptr_t>(this);
  for (auto& h : hooked_)
    if (GameObject* go = h.get())
      if (auto* l = go->GetComponent<EventListener>()) {
        l->onPress.RemoveKey(key);
        l->onDrag.RemoveKey(key);
      }
  hooked_.clear();
}

void Slider::Pressed(bool pressed) {
  if (!isActiveAndEnabled()) return;
  if (pressed) {
    // A press already moves the value to the touch, before any drag.
    if (Camera::currentTouch) set_value(ScreenToValue(Camera::currentTouch->pos));
  } else {
    CurrentScope<ProgressBar> scope(current, this);
    onDragFinished.Invoke();
  }
}

void Slider::Dragged() {
  if (isActiveAndEnabled() && Camera::currentTouch) set_value(ScreenToValue(Camera::currentTouch->pos));
}

}  // namespace engine::ui
