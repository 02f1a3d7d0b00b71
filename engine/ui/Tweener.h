// The base of the toolkit's tweens: a factor runs from 0 to 1 over `duration` seconds after
// `delay` seconds, shaped by `method` and then by `animationCurve`, and each subclass maps the
// shaped factor onto a value between its `from` and `to`.
//
// Timing: the tween is armed when it is enabled (or restarted): it starts `delay` seconds after
// that moment (the delay is read at its first update, so it may be set right after enabling)
// on the clock it follows (real time when ignoreTimeScale, else game time, which a time scale of
// 0 holds), and from then on each frame adds its time (only the part after the start) over the
// duration. Once: it stops at the end, is disabled, and raises onFinished (with current set to
// it). Loop: it wraps around to the start. PingPong: it turns around at each end. Neither of
// those finishes. PlayReverse runs it back towards 0 (a Once tween finishes there).
#pragma once
#include <string>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Fields.h"

namespace engine::ui {

class Tweener : public Behaviour {
 public:
  enum class Style { Once, Loop, PingPong };
  enum class Method { Linear, EaseIn, EaseOut, EaseInOut, BounceIn, BounceOut };

  std::string TypeName() const override { return "UITweener"; }

  Method method = Method::Linear;
  Style style = Style::Once;
  AnimationCurve animationCurve = AnimationCurve::Linear();
  bool ignoreTimeScale = true;
  float delay = 0;
  float duration = 1;
  int tweenGroup = 0;
  Delegate<> onFinished;
  static inline Tweener* current = nullptr;

  float tweenFactor() const { return static_cast<float>(factor_); }
  void set_tweenFactor(float f);
  bool isForward() const { return forward_; }
  // Factor change per second, negative while playing in reverse.
  float amountPerDelta() const;

  // Plays towards the end (forward) or towards the start; a disabled tween is enabled and armed.
  void Play(bool forward = true);
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  // Plays in the direction opposite to where it stands.
  void Toggle() { Play(factor_ <= 0); }
  // Back to the start of the current direction, shown at once, armed again.
  void ResetToBeginning();
  // Jumps to the end of the current direction, as if it had run there (onFinished is raised).
  void Finish();
  // Shows the value for a factor (0..1), shaped by the method and the curve.
  void Sample(float factor, bool isFinished);

  virtual void SetStartToCurrentValue() = 0;
  virtual void SetEndToCurrentValue() = 0;

  // Rewinds to the start, sets the duration, plays once, drops the onFinished handlers and
  // enables; a duration of 0 or less shows the end value at once and disables the tween.
  void Restart(float newDuration);

  void OnEnable() override;
  void Update() override;

 protected:
  Tweener() = default;
  virtual void OnUpdate(float factor, bool isFinished) = 0;

 private:
  double Now() const;
  void Arm();
  void Done();

  double factor_ = 0;
  bool forward_ = true;
  bool armed_ = false;
  bool begun_ = false;    // the delay is over
  double armTime_ = 0;    // when it was enabled or restarted
  double startTime_ = 0;  // armTime_ + delay, fixed once begun
};

// The tween of kind T on go, added when it has none.
template <class T>
T* GetOrAddTween(GameObject* go) {
  if (!go) return nullptr;
  if (T* t = go->GetComponent<T>()) return t;
  return go->AddComponent<T>();
}

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::Tweener::Style, "Once", "Loop", "PingPong")
UI_ENUM_NAMES(engine::ui::Tweener::Method, "Linear", "EaseIn", "EaseOut", "EaseInOut", "BounceIn", "BounceOut")
