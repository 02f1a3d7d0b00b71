/*
 * Starts tweens of position, scale, rotation, alpha, fill, colour and size on a game object. The
 * short members fill in what the caller left out, such as a zero delay, z = 0 or the object's
 * present value, and pass on to the Begin member of their kind, which sets up the tween and
 * restarts it. Path moves and added rotations go to MotionTween instead, with settings built here.
 * The way points are shared static state, so they must be filled before AddTweenMove is called.
 */
#include "client/ui/TweenUtil.h"

#include <utility>

#include "client/ui/UIEventHandle.h"
#include "engine/core/Transform.h"
#include "engine/ui/MotionTween.h"

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
namespace ui = engine::ui;

namespace {

// Steps 3 to 5 of every Begin member: the start value shown at once, the delay, the restart.
template <class T, class V>
T* RestartFromTo(T* t, V from, V to, float duration, float delay) {
  // The tween must not be null; the callers check that. The value is written directly, so the
  // object does not show its old state while the delay runs, and both ends are in place before
  // Restart.
  t->set_value(from);
  t->delay = delay;
  t->from = from;
  t->to = to;
  t->Restart(duration);
  return t;
}

// The move's callbacks: the object's TweenMotionEvent is looked up when they happen, so bindings
// made after the start are heard and an object without one hears nothing.
using TweenMotionList = engine::Delegate<GameObject*> TweenMotionEvent::*;
// The member pointer says which of the event's delegates to raise, so one function serves start,
// update and completion. When the flag is off the result is an empty function.
std::function<void(GameObject*)> TweenMotionCallback(bool on, TweenMotionList list) {
  if (!on) return nullptr;
  return [list](GameObject* moving) {
    if (!moving) return;
    if (auto* e = moving->GetComponent<TweenMotionEvent>()) (e->*list).Invoke(moving);
  };
}

// Flags of true, false, true, for example, fill onStart and onComplete and leave onUpdate empty.
engine::ui::MotionSettings TweenMotionSettings(float duration, float delay, bool isLocal, const std::string& ease, bool start,
                                    bool update, bool complete) {
  engine::ui::MotionSettings s;
  s.duration = duration;
  s.delay = delay;
  s.isLocal = isLocal;
  s.ease = ease.empty() ? "linear" : ease;
  s.onStart = TweenMotionCallback(start, &TweenMotionEvent::tweenOnStart);
  s.onUpdate = TweenMotionCallback(update, &TweenMotionEvent::tweenOnUpdate);
  s.onComplete = TweenMotionCallback(complete, &TweenMotionEvent::tweenOnComplete);
  return s;
}

// Local, to match the space in which the rotation tweens run.
Quaternion TweenCurrentRotation(GameObject* go) { return go->transform()->localRotation(); }

// Fill, colour, width and height start from the value just shown (what the object took of it).
template <class T, class V>
T* BeginFromShown(GameObject* go, V from, V to, float duration, float delay) {
  auto* t = ui::GetOrAddTween<T>(go);
  if (!t) return nullptr;
  t->set_value(from);
  t->delay = delay;
  // Read back rather than copied from the argument: if the object limits what it is given, say 1.5
  // down to 1, the run starts from 1 and does not stand still at first. The end value is passed on
  // as given.
  t->from = t->value();
  t->to = to;
  t->Restart(duration);
  return t;
}

}  // namespace

void TweenUtil::CleanAllTween(GameObject* go) {
  if (!go) return;
  // The tweens are disabled and not removed, so a later Begin call can find them again. Moves run
  // by MotionTween are stopped through TweenStop.
  for (ui::Tweener* t : go->GetComponents<ui::Tweener>()) t->set_enabled(false);
}

// ---- position

ui::TweenPosition* TweenUtil::BeginTweenPosition(GameObject* go, Vector3 from, Vector3 to, bool isWorld, float duration,
                                                 float delay) {
  // A second call on the same object reuses its tween, so a new move replaces the running one
  // instead of competing with it.
  auto* t = ui::GetOrAddTween<ui::TweenPosition>(go);
  if (!t) return nullptr;
  // The space first: the start value is written in the space the tween will run in.
  t->worldSpace = isWorld;
  return RestartFromTo(t, from, to, duration, delay);
}

void TweenUtil::PositionWorld(GameObject* go, float x1, float y1, float x2, float y2, float duration) {
  PositionWorldWD(go, x1, y1, x2, y2, duration, 0);
}
// Both ends lie at z = 0, so the object leaves any other depth at once.
void TweenUtil::PositionWorldWD(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay) {
  BeginTweenPosition(go, {x1, y1, 0}, {x2, y2, 0}, true, duration, delay);
}
void TweenUtil::PositionLocal(GameObject* go, float x1, float y1, float x2, float y2, float duration) {
  PositionLocalWD(go, x1, y1, x2, y2, duration, 0);
}
void TweenUtil::PositionLocalWD(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay) {
  BeginTweenPosition(go, {x1, y1, 0}, {x2, y2, 0}, false, duration, delay);
}
void TweenUtil::PositionWorldTo(GameObject* go, float x, float y, float duration) {
  PositionWorldToWD(go, x, y, duration, 0);
}
void TweenUtil::PositionWorldToWD(GameObject* go, float x, float y, float duration, float delay) {
  // The object is checked here because its position is read before BeginTweenPosition could turn a
  // null away. The present z is the start and 0 the end, so an object at z = 5 also drifts to
  // depth 0 during the move.
  if (go) BeginTweenPosition(go, go->transform()->position(), {x, y, 0}, true, duration, delay);
}
void TweenUtil::PositionLocalTo(GameObject* go, float x, float y, float duration) {
  PositionLocalToWD(go, x, y, duration, 0);
}
void TweenUtil::PositionLocalToWD(GameObject* go, float x, float y, float duration, float delay) {
  // As with the world variant, the present local z runs to 0.
  if (go) BeginTweenPosition(go, go->transform()->localPosition(), {x, y, 0}, false, duration, delay);
}
void TweenUtil::PositionWorldToObject(GameObject* go, GameObject* other, float duration, float delay) {
  // The other object's position is read once, at the call; if it moves later, the tween still ends
  // at the old place. Unlike the x, y variants, this one takes over the target's z.
  if (go && other)
    BeginTweenPosition(go, go->transform()->position(), other->transform()->position(), true, duration, delay);
}
void TweenUtil::PositionLocalToObject(GameObject* go, GameObject* other, float duration, float delay) {
  // Each local position is relative to its own parent, so the two objects meet only when their
  // parents' spaces agree.
  if (go && other)
    BeginTweenPosition(go, go->transform()->localPosition(), other->transform()->localPosition(), false, duration,
                       delay);
}

// ---- path moves and added rotations

void TweenUtil::AddTweenMove(GameObject* go, float duration, float delay, bool isLocal, const std::string& ease,
                             bool start, bool update, bool complete) {
  // The points stay in the list after the call. Adding A and B, starting a move, then adding C and
  // starting another makes the second run through A, B and C unless ClearTweenPathPoint is called
  // in between.
  ui::MotionTween::MoveAlongPath(go, path, TweenMotionSettings(duration, delay, isLocal, ease, start, update, complete));
}

void TweenUtil::AddTweenRotateAdd(GameObject* go, float duration, float delay, bool isLocal, Vector3 amount,
                                  const std::string& ease, bool start, bool update, bool complete) {
  // Takes its whole turn from the amount; the shared way points play no part.
  ui::MotionTween::RotateAdd(go, amount, TweenMotionSettings(duration, delay, isLocal, ease, start, update, complete));
}

void TweenUtil::TweenStop(GameObject* go) { ui::MotionTween::StopAll(go); }

// ---- scale

ui::TweenScale* TweenUtil::BeginTweenScale(GameObject* go, Vector3 from, Vector3 to, float duration, float delay) {
  auto* t = ui::GetOrAddTween<ui::TweenScale>(go);
  if (!t) return nullptr;
  // Switches on a tween that CleanAllTween may have left disabled, before the start value is
  // written.
  t->set_enabled(true);
  return RestartFromTo(t, from, to, duration, delay);
}

void TweenUtil::ScaleToOneWD(GameObject* go, float duration, float delay) {
  // Starts from the present scale, so a call made halfway through another scaling goes on from
  // there without a jump.
  if (go) BeginTweenScale(go, go->transform()->localScale(), Vector3::one(), duration, delay);
}
void TweenUtil::ScaleToZeroWD(GameObject* go, float duration, float delay) {
  if (go) BeginTweenScale(go, go->transform()->localScale(), Vector3::zero(), duration, delay);
}
void TweenUtil::ScaleWD(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay) {
  // The z scale is 0 at both ends.
  BeginTweenScale(go, {x1, y1, 0}, {x2, y2, 0}, duration, delay);
}
void TweenUtil::ScaleToWD(GameObject* go, float x, float y, float duration, float delay) {
  // The z scale runs from its present value to 0: a target of 1, 1 ends at (1, 1, 0).
  if (go) BeginTweenScale(go, go->transform()->localScale(), {x, y, 0}, duration, delay);
}
void TweenUtil::ScaleToObject(GameObject* go, GameObject* other, float duration, float delay) {
  // The other object's scale is read once, at the call, and compared as local scale, so differing
  // parent scales still show on screen.
  if (go && other) BeginTweenScale(go, go->transform()->localScale(), other->transform()->localScale(), duration, delay);
}

// ---- rotation

ui::TweenRotation* TweenUtil::BeginTweenRotation(GameObject* go, Quaternion from, Quaternion to, float duration,
                                                 float delay) {
  // Does not use RestartFromTo, because the value is written as a quaternion while the ends are
  // stored as Euler angles. Taking the shortest way, a turn from 350 to 10 degrees covers 20
  // degrees, not 340. For the same reason a turn from 0 to 360 has equal ends and shows no motion.
  auto* t = ui::GetOrAddTween<ui::TweenRotation>(go);
  if (!t) return nullptr;
  t->set_value(from);
  t->delay = delay;
  t->from = from.EulerAngles();
  t->to = to.EulerAngles();
  t->quaternionLerp = true;  // the rotations are quaternions: the shortest way between them
  t->Restart(duration);
  return t;
}

void TweenUtil::RotationWD(GameObject* go, float x1, float y1, float z1, float x2, float y2, float z2, float duration,
                           float delay) {
  BeginTweenRotation(go, Quaternion::Euler(x1, y1, z1), Quaternion::Euler(x2, y2, z2), duration, delay);
}
void TweenUtil::RotatioTo(GameObject* go, float x2, float y2, float z2, float duration) {
  // Starts at once, since no delay is taken.
  if (go) BeginTweenRotation(go, TweenCurrentRotation(go), Quaternion::Euler(x2, y2, z2), duration, 0);
}
void TweenUtil::RotationXWD(GameObject* go, float x1, float x2, float duration, float delay) {
  // The other two axes are set to 0 at both ends, so any turn about them is lost as soon as the
  // tween starts; the Y and Z variants do the same for their axes.
  BeginTweenRotation(go, Quaternion::Euler(x1, 0, 0), Quaternion::Euler(x2, 0, 0), duration, delay);
}
void TweenUtil::RotationXToWD(GameObject* go, float x2, float duration, float delay) {
  // Only the end has the other axes at 0: from (30, 40, 0) to an x of 45 the object finishes at
  // (45, 0, 0), its y turn undone along the way. The Y and Z variants behave alike.
  if (go) BeginTweenRotation(go, TweenCurrentRotation(go), Quaternion::Euler(x2, 0, 0), duration, delay);
}
void TweenUtil::RotationYWD(GameObject* go, float y1, float y2, float duration, float delay) {
  BeginTweenRotation(go, Quaternion::Euler(0, y1, 0), Quaternion::Euler(0, y2, 0), duration, delay);
}
void TweenUtil::RotationYToWD(GameObject* go, float y2, float duration, float delay) {
  if (go) BeginTweenRotation(go, TweenCurrentRotation(go), Quaternion::Euler(0, y2, 0), duration, delay);
}
void TweenUtil::RotationZWD(GameObject* go, float z1, float z2, float duration, float delay) {
  BeginTweenRotation(go, Quaternion::Euler(0, 0, z1), Quaternion::Euler(0, 0, z2), duration, delay);
}
void TweenUtil::RotationZToWD(GameObject* go, float z2, float duration, float delay) {
  if (go) BeginTweenRotation(go, TweenCurrentRotation(go), Quaternion::Euler(0, 0, z2), duration, delay);
}

// ---- other values

ui::TweenAlpha* TweenUtil::BeginTweenAlpha(GameObject* go, float from, float to, float duration, float delay) {
  auto* t = ui::GetOrAddTween<ui::TweenAlpha>(go);
  // Alpha starts from the value passed in, not from one read back as with fill, colour and size.
  return t ? RestartFromTo(t, from, to, duration, delay) : nullptr;
}

ui::TweenFill* TweenUtil::BeginTweenFill(GameObject* go, float from, float to, float duration, float delay) {
  return BeginFromShown<ui::TweenFill>(go, from, to, duration, delay);
}
ui::TweenColor* TweenUtil::BeginTweenColor(GameObject* go, Color from, Color to, float duration, float delay) {
  return BeginFromShown<ui::TweenColor>(go, from, to, duration, delay);
}
ui::TweenWidth* TweenUtil::BeginTweenWidth(GameObject* go, int from, int to, float duration, float delay) {
  // Whole numbers at both ends; the start is the width the object reports after being given the
  // first value.
  return BeginFromShown<ui::TweenWidth>(go, from, to, duration, delay);
}
ui::TweenHeight* TweenUtil::BeginTweenHeight(GameObject* go, int from, int to, float duration, float delay) {
  return BeginFromShown<ui::TweenHeight>(go, from, to, duration, delay);
}
