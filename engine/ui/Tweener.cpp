/*
 * Runs the clock and the easing behind a tween. Arming records a moment; each update waits out the
 * delay, adds the frame's share to the factor, wraps or turns it by style, and hands it to Sample,
 * which shapes it and calls the subclass's OnUpdate. A Once tween that reaches its end samples a
 * last time, disables itself and then raises onFinished.
 */
#include "engine/ui/Tweener.h"

#include "engine/ui/Ease.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/ui/Current.h"

namespace engine::ui {

namespace {
constexpr double kEpsilon = 1e-6;
constexpr float kPi = 3.14159265358979f;
}  // namespace

double Tweener::Now() const { return ignoreTimeScale ? static_cast<double>(Time::unscaledTime()) : Time::timeAsDouble(); }

float Tweener::amountPerDelta() const {
  // A duration of 0 gives 1000 per second instead of a division by zero; 0.5 seconds gives 2 per
  // second.
  float a = duration > 0 ? 1.0f / duration : 1000.0f;
  return forward_ ? a : -a;
}

void Tweener::Arm() {
  armed_ = true;
  begun_ = false;
  armTime_ = Now();
}

void Tweener::OnEnable() {
  if (!armed_) Arm();
}

void Tweener::set_tweenFactor(float f) {
  factor_ = Clamp01(f);
  Sample(static_cast<float>(factor_), false);
}

void Tweener::Play(bool forward) {
  forward_ = forward;
  if (!enabled()) {
    // Disarmed first, because OnEnable keeps the start moment of an armed tween and the delay
    // would then count from an old one.
    armed_ = false;
    set_enabled(true);
    if (!armed_) Arm();  // the object may be inactive: arm now all the same
  }
}

void Tweener::ResetToBeginning() {
  factor_ = forward_ ? 0 : 1;
  Arm();
  Sample(static_cast<float>(factor_), false);
}

void Tweener::Restart(float newDuration) {
  duration = newDuration;
  style = Style::Once;
  forward_ = true;
  factor_ = 0;
  onFinished.Clear();
  if (!enabled()) set_enabled(true);
  Arm();
  if (newDuration <= 0) {
    factor_ = 1;
    Sample(1, true);
    set_enabled(false);
    armed_ = false;
  }
}

void Tweener::Finish() {
  factor_ = forward_ ? 1 : 0;
  Sample(static_cast<float>(factor_), true);
  Done();
}

void Tweener::Done() {
  // The state is settled before the handlers run, so a handler that calls Play or Restart leaves
  // the tween running.
  set_enabled(false);
  armed_ = false;
  CurrentScope<Tweener> scope(current, this);
  onFinished.Invoke();
}

void Tweener::Update() {
  if (!armed_) Arm();
  double now = Now();
  if (!begun_) {
    // The delay is read here, not when armed, so it may be set right after enabling.
    double start = armTime_ + delay;
    if (now < start - kEpsilon) return;
    begun_ = true;
    startTime_ = start;
  }
  double dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (now - dt < startTime_) dt = now - startTime_;  // only the part after the start counts
  factor_ += amountPerDelta() * dt;

  if (style == Style::Loop) {
    // 1.25 wraps to 0.25, and in reverse -0.25 wraps to 0.75.
    if (factor_ > 1 || factor_ < 0) factor_ -= std::floor(factor_);
  } else if (style == Style::PingPong) {
    if (factor_ > 1) {
      // An overshoot to 1.25 comes back as 0.75, now running in reverse.
      factor_ = 1 - (factor_ - std::floor(factor_));
      forward_ = false;
    } else if (factor_ < 0) {
      factor_ = -factor_;
      factor_ -= std::floor(factor_);
      forward_ = true;
    }
  }
  bool atEnd = forward_ ? factor_ >= 1 - kEpsilon : factor_ <= kEpsilon;
  if (style == Style::Once && (duration <= 0 || atEnd)) {
    factor_ = forward_ ? 1 : 0;
    Sample(static_cast<float>(factor_), true);
    Done();
    return;
  }
  Sample(static_cast<float>(factor_), false);
}

void Tweener::Sample(float f, bool isFinished) {
  float v = Clamp01(f);
  switch (method) {
    case Method::Linear: break;
    case Method::EaseIn: v = 1 - std::sin(0.5f * kPi * (1 - v)); break;
    case Method::EaseOut: v = std::sin(0.5f * kPi * v); break;
    case Method::EaseInOut: v = v - std::sin(2 * kPi * v) / (2 * kPi); break;
    case Method::BounceIn: v = 1 - BounceOut(1 - v); break;
    case Method::BounceOut: v = BounceOut(v); break;
  }
  // The curve's result is not clamped here, so OnUpdate may get a factor outside 0..1.
  if (animationCurve.length() > 0) v = animationCurve.Evaluate(v);
  OnUpdate(v, isFinished);
}

}  // namespace engine::ui
