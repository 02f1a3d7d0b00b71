/*
 * Slides a button between its rest place and a pressed place with one timer that counts up while
 * pressed and down after release. OnPress sets the direction and starts the coroutine if none is
 * running; the coroutine then calls ProcessTimer at each frame's end until that returns false.
 * OnDisable drops a motion halfway and puts the button back at once.
 */
#include "client/ui/UIButtonOffset.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

void UIButtonOffset::Start() { originPosition_ = transform()->localPosition(); }

void UIButtonOffset::OnPress(bool isPressed) {
  if (_state == BtnState::Idle) {
    // Taken only at rest: read in mid-motion, the shifted place would become the new origin and
    // the button would creep away.
    originPosition_ = transform()->localPosition();
    _isOriginPositionSet = true;
  }
  _state = isPressed ? BtnState::Pressing : BtnState::BouncingBack;
  if (!task_.running()) task_ = StartTask(Run());
}

bool UIButtonOffset::ProcessTimer() {
  if (_state == BtnState::Idle || !gameObject()->activeInHierarchy()) return false;
  float dt = engine::Time::deltaTime();
  if (_state == BtnState::Pressing) timer_ = std::min(duration, timer_ + dt);
  if (_state == BtnState::BouncingBack) timer_ = std::max(0.0f, timer_ - dt);
  if (timer_ > 0 && timer_ < duration) {
    // With duration 0.2 and timer_ at 0.05 the button stands a quarter of the way, at origin +
    // (2.5, -2.5, 0).
    transform()->set_localPosition(originPosition_ + clickOffset * (timer_ / duration));
    return true;
  }
  if (_state == BtnState::Pressing || _state == BtnState::BouncingBack) {
    // The end of the way: fully down after a press (not left at the last step short of it), at
    // the origin after a bounce.
    transform()->set_localPosition(_state == BtnState::Pressing ? originPosition_ + clickOffset : originPosition_);
    _state = _state == BtnState::Pressing ? BtnState::IdleAtTop : BtnState::Idle;
    return false;
  }
  return false;
}

engine::Task UIButtonOffset::Run() {
  do {
    co_await engine::EndOfFrame();
  } while (ProcessTimer());
}

void UIButtonOffset::OnDisable() {
  _state = BtnState::Idle;
  if (_isOriginPositionSet) transform()->set_localPosition(originPosition_);
  timer_ = 0;
  task_.Stop();
  task_ = {};
}
