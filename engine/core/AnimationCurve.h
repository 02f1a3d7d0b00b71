// A curve of keyframes (time, value, in-tangent, out-tangent). Between two keys it is the cubic
// Hermite segment through their values with the left key's out-tangent and the right key's
// in-tangent; before the first key and after the last it holds the end value. Tweens shape their
// progress with one; game code uses them for speed and damping profiles.
#pragma once
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
  constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // f(t) = t on 0..1: keys (0, 0, 0, 1) and (1, 1, 1, 0).
  static AnimationCurve Linear();
  // Straight segment from (t0, v0) to (t1, v1).
  static AnimationCurve Line(float t0, float v0, float t1, float v1);

  // An empty curve evaluates to 0; a time that is not a number gives the first key's value.
  float Evaluate(float t) const;

  const std::vector<Keyframe>& keys() const { return keys_; }
  void set_keys(std::vector<Keyframe> keys);
  int length() const { return static_cast<int>(keys_.size()); }
  bool operator==(const AnimationCurve&) const = default;

 private:
  std::vector<Keyframe> keys_;  // sorted by time
};

}  // namespace engine
