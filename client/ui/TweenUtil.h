// The scripts' one-call tweens: each member finds or adds the toolkit tween of its kind on the
// object, puts the object at the start value at once (before any delay), sets the delay and
// restarts the tween (which drops its completion handlers: bind "onFinished" after starting).
// A duration of 0 or less puts the object at the end at once. Path moves and added rotations run
// on MotionTween (engine/ui), their start, update and completion reaching the object's
// TweenMotionEvent (looked up when they happen). Names ending in WD take a delay as their last
// argument; 2-D values get z = 0. Main thread only; a null object does nothing.
#pragma once
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Tweens.h"

class TweenUtil {
 public:
  using GameObject = engine::GameObject;
  using Vector3 = engine::Vector3;

  // The way points of the next path move (shared; a move copies them and leaves them).
  static inline std::vector<Vector3> path;

  // Disables every toolkit tween on the object itself (not its children), values left as they
  // are, nothing told.
  static void CleanAllTween(GameObject* go);

  // ---- position
  static engine::ui::TweenPosition* BeginTweenPosition(GameObject* go, Vector3 from, Vector3 to, bool isWorld,
                                                       float duration, float delay);
  static void PositionWorld(GameObject* go, float x1, float y1, float x2, float y2, float duration);
  static void PositionWorldWD(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay);
  static void PositionLocal(GameObject* go, float x1, float y1, float x2, float y2, float duration);
  static void PositionLocalWD(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay);
  static void PositionWorldTo(GameObject* go, float x, float y, float duration);
  static void PositionWorldToWD(GameObject* go, float x, float y, float duration, float delay);
  static void PositionLocalTo(GameObject* go, float x, float y, float duration);
  static void PositionLocalToWD(GameObject* go, float x, float y, float duration, float delay);
  static void PositionWorldToObject(GameObject* go, GameObject* other, float duration, float delay);
  static void PositionLocalToObject(GameObject* go, GameObject* other, float duration, float delay);

  // ---- path moves and added rotations
  static void AddTweenPathPoint(Vector3 point) { path.push_back(point); }
  static void ClearTweenPathPoint() { path.clear(); }
  // Moves along a copy of `path`; an empty ease name is "linear"; each flag set makes the matching
  // TweenMotionEvent callback of the object hear the move.
  static void AddTweenMove(GameObject* go, float duration, float delay, bool isLocal, const std::string& ease,
                           bool start, bool update, bool complete);
  static void AddTweenRotateAdd(GameObject* go, float duration, float delay, bool isLocal, Vector3 amount,
                                const std::string& ease, bool start, bool update, bool complete);
  // Stops every path move and added rotation of the object (nothing told).
  static void TweenStop(GameObject* go);

  // ---- scale (local)
  static engine::ui::TweenScale* BeginTweenScale(GameObject* go, Vector3 from, Vector3 to, float duration, float delay);
  static void ScaleToOne(GameObject* go, float duration) { ScaleToOneWD(go, duration, 0); }
  static void ScaleToOneWD(GameObject* go, float duration, float delay);
  static void ScaleToZero(GameObject* go, float duration) { ScaleToZeroWD(go, duration, 0); }
  static void ScaleToZeroWD(GameObject* go, float duration, float delay);
  static void Scale(GameObject* go, float x1, float y1, float x2, float y2, float duration) {
    ScaleWD(go, x1, y1, x2, y2, duration, 0);
  }
  static void ScaleWD(GameObject* go, float x1, float y1, float x2, float y2, float duration, float delay);
  static void ScaleTo(GameObject* go, float x, float y, float duration) { ScaleToWD(go, x, y, duration, 0); }
  static void ScaleToWD(GameObject* go, float x, float y, float duration, float delay);
  static void ScaleToObject(GameObject* go, GameObject* other, float duration, float delay);

  // ---- rotation (local; Euler angles in degrees)
  static engine::ui::TweenRotation* BeginTweenRotation(GameObject* go, engine::Quaternion from, engine::Quaternion to,
                                                       float duration, float delay);
  static void Rotation(GameObject* go, float x1, float y1, float z1, float x2, float y2, float z2, float duration) {
    RotationWD(go, x1, y1, z1, x2, y2, z2, duration, 0);
  }
  static void RotationWD(GameObject* go, float x1, float y1, float z1, float x2, float y2, float z2, float duration,
                         float delay);
  static void RotatioTo(GameObject* go, float x2, float y2, float z2, float duration);
  static void RotationXWD(GameObject* go, float x1, float x2, float duration, float delay);
  static void RotationXToWD(GameObject* go, float x2, float duration, float delay);
  static void RotationYWD(GameObject* go, float y1, float y2, float duration, float delay);
  static void RotationYToWD(GameObject* go, float y2, float duration, float delay);
  static void RotationZWD(GameObject* go, float z1, float z2, float duration, float delay);
  static void RotationZToWD(GameObject* go, float z2, float duration, float delay);

  // ---- other values
  static engine::ui::TweenAlpha* BeginTweenAlpha(GameObject* go, float from, float to, float duration, float delay);
  static engine::ui::TweenFill* BeginTweenFill(GameObject* go, float from, float to, float duration, float delay);
  static engine::ui::TweenColor* BeginTweenColor(GameObject* go, engine::Color from, engine::Color to, float duration,
                                                 float delay);
  static engine::ui::TweenWidth* BeginTweenWidth(GameObject* go, int from, int to, float duration, float delay);
  static engine::ui::TweenHeight* BeginTweenHeight(GameObject* go, int from, int to, float duration, float delay);
};
