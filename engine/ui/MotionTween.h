// Path moves and added rotations of an object, on the unscaled frame clock: the motions a script
// starts in one call (client/ui/TweenUtil.h), next to the toolkit's own tweens. One component per
// object holds its running motions: at most one move and one rotation at a time (a new move
// replaces a running move, a new rotation a running rotation, without their completion).
//
// Timing: a motion begins `delay` seconds after it was started (at the first frame update at or
// after that moment, never inside the call that starts it) and runs `duration` seconds; a
// duration of 0 or less puts the object at the end at its first step. The eased progress comes
// from the ease's name (Ease.h); an absent or empty name is "linear", a name not known is warned
// about and taken as linear.
//
// Move: along the way points in order, from the first to the last on a smooth curve through all
// of them (two points: a straight line), at a speed even over the curve's chords; a single way
// point is reached from where the object stands when the move begins. isLocal: the points are
// local positions, else world positions. No way point: nothing starts (a warning).
// Rotation: the amount (degrees per axis) is added to the Euler angles the object has when the
// rotation begins (local ones with isLocal, else world ones), so 360 about z turns it once.
//
// Callbacks: each is called with the moving object, start when the motion begins, update after
// every step (the last included), complete after the last step. They may start or stop motions
// and destroy the object. A motion stopped (StopAll, replaced, object destroyed) calls nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Ease.h"

namespace engine::ui {

struct MotionSettings {
  float duration = 1;
  float delay = 0;
  bool isLocal = false;
  std::string ease;  // "" is "linear"
  std::function<void(GameObject*)> onStart, onUpdate, onComplete;
};

class MotionTween : public Behaviour {
 public:
  enum class Kind { Move, Rotate };

  MotionTween() = default;
  std::string TypeName() const override { return "MotionTween"; }

  // Starts a move of go along the points; the object's component (added when missing), or none
  // when nothing started (no object, no point).
  static MotionTween* MoveAlongPath(GameObject* go, std::vector<Vector3> points, MotionSettings settings);
  // Starts a rotation of go by amount (degrees per axis) added to its rotation.
  static MotionTween* RotateAdd(GameObject* go, Vector3 amount, MotionSettings settings);
  // Stops every motion on go (nothing is called); its values stay where they are.
  static void StopAll(GameObject* go);

  bool IsRunning(Kind kind) const;
  int runningCount() const { return static_cast<int>(motions_.size()); }

  void Update() override;

 private:
  struct Motion {
    std::uint64_t serial = 0;
    Kind kind = Kind::Move;
    MotionSettings settings;
    EaseFunction ease = nullptr;
    double startAt = 0;  // unscaled time at which it begins
    bool begun = false;
    std::vector<Vector3> points;  // move: the way points (the first is the start once begun)
    std::vector<float> reach;     // move: the share of the path at the end of each segment
    Vector3 amount, base;         // rotation: the added angles and the angles at the beginning
  };

  static MotionTween* Start(GameObject* go, Motion m);
  void Begin(Motion& m);
  void Apply(const Motion& m, float eased);
  Vector3 Position(bool isLocal) const;
  // Steps one motion; false when this component was destroyed meanwhile.
  bool Step(std::uint64_t serial, double now);
  Motion* Find(std::uint64_t serial);

  std::vector<Motion> motions_;
  std::uint64_t lastSerial_ = 0;
};

// A point on the smooth curve through the points at share s (0..1) of its chords' length.
Vector3 PathPoint(const std::vector<Vector3>& points, const std::vector<float>& reach, float s);
// The share of the chords' length at the end of each segment (the last is 1).
std::vector<float> PathReach(const std::vector<Vector3>& points);

}  // namespace engine::ui
