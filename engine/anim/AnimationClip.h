// A clip animation: named curves over time that drive properties (AnimatedProperty.h) of the object
// that plays it or of its children by relative path. Clips are assets: many objects can play one.
//
// File form (".anim.json", in the built-in store and in bundles; see README.md):
//   {"wrapMode": "loop", "length": 1.5,
//    "curves": [{"path": "Glow", "property": "localScale.x", "keys": [[0, 1], [0.75, 1.2, 0, 0], [1.5, 1]]}]}
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace engine::anim {

// What happens when a state's time runs past the clip's length. Default defers to the clip (and a
// clip's Default is Once).
enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct ClipCurve {
  std::string path;      // "/"-separated child names from the animated object; "" is the object itself
  std::string property;  // "localPosition.x", "localEulerAngles.z", "active", "alpha", "color.r", ...
  AnimationCurve curve;
};

class AnimationClip final : public Object, public std::enable_shared_from_this<AnimationClip> {
 public:
  static constexpr const char* kFileEnding = ".anim.json";

  std::string TypeName() const override { return "AnimationClip"; }

  // Seconds: the length set (from the file's "length" or set_length), else the last key's time.
  float length() const;
  void set_length(float seconds) { length_ = seconds; }
  WrapMode wrapMode = WrapMode::Default;

  // Adds a curve, or replaces the one on the same path and property; an empty curve removes it.
  void SetCurve(const std::string& path, const std::string& property, AnimationCurve curve);
  void ClearCurves() { curves_.clear(); }
  const std::vector<ClipCurve>& curves() const { return curves_; }

  // Applies every curve at `time` (seconds, used as given: wrapping is the player's business) to
  // root and its children. Curves whose path or property finds nothing are skipped and, when
  // unbound is given, appended to it as "path:property".
  void SampleAnimation(GameObject* root, float time, std::vector<std::string>* unbound = nullptr) const;

  // The file form; none (with *error) when it is not one.
  static std::shared_ptr<AnimationClip> Parse(const std::string& text, const std::string& name,
                                              std::string* error = nullptr);
  // The clip at a built-in store path (without the ending); none when missing or broken (logged).
  static std::shared_ptr<AnimationClip> Load(const std::string& path);

 private:
  std::vector<ClipCurve> curves_;
  float length_ = -1;  // < 0: from the keys
};

// "once", "loop", "pingpong", "clampforever", "default"; false for anything else.
bool ParseWrapMode(const std::string& text, WrapMode* out);

}  // namespace engine::anim
