// The clip animation component: clips by name, each with a state (time, speed, enabled, weight),
// sampled every frame with game time onto this object and its children.
//
// Play(name) stops the other states and enables the named one without rewinding it (Stop rewinds;
// set time first to start elsewhere). A state played during a frame is sampled at its time in that
// frame's update and advances from the next frame on. States reaching the end of a Once clip are
// sampled at the end, then stop and rewind; Loop wraps, PingPong turns back, ClampForever holds
// the last pose and keeps playing. When several states play, they are sampled in the order their
// clips were added and the last one wins (the weight is kept at 1 and does not blend).
//
// Template fields: "clip" (built-in store path of the default clip), "clips" (more store paths),
// "playAutomatically" (play the default clip at start, default true), "wrapMode" (an integer of
// WrapMode, used by clips that leave it to the player). Clips from bundles are added in code.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace engine::anim {

class Animation;

class AnimationClipState {
 public:
  const std::string& name() const { return name_; }
  AnimationClip* clip() const { return clip_.get(); }
  float length() const { return clip_->length(); }

  float time = 0;   // seconds
  float speed = 1;  // multiplies game time
  bool enabled = false;
  float weight = 1;
  WrapMode wrapMode = WrapMode::Default;  // Default: the clip's, then the component's, then Once

  // time / length (0 for a clip of length 0).
  float normalizedTime() const;
  void set_normalizedTime(float n) { time = n * length(); }

 private:
  friend class Animation;
  std::string name_;
  std::shared_ptr<AnimationClip> clip_;
  bool fresh_ = false;   // played this frame: sampled without advancing
  bool warned_ = false;  // unbound curves already logged
};

class Animation : public Behaviour {
 public:
  std::string TypeName() const override { return "Animation"; }
  void Awake() override;
  void Start() override;
  void Update() override;

  // Template fields.
  std::string clip;
  std::vector<std::string> clips;
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::Default;

  // Adds a state named newName (the clip's own name when empty) playing clip; a state of that name
  // is replaced. A missing clip is refused with a log line.
  void AddClip(std::shared_ptr<AnimationClip> clip, const std::string& newName = "");
  // The clip of the state named name, or none.
  AnimationClip* GetClip(const std::string& name) const;
  void RemoveClip(const std::string& name);
  void RemoveClip(const AnimationClip* clip);  // every state playing it
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  AnimationClipState* GetState(const std::string& name);
  AnimationClipState* operator[](const std::string& name) { return GetState(name); }
  const std::vector<std::shared_ptr<AnimationClipState>>& states() const { return states_; }

  // The default clip: the one loaded from "clip", or set here (added under its name when new).
  AnimationClip* defaultClip() const { return default_.get(); }
  void set_defaultClip(std::shared_ptr<AnimationClip> clip);

  // False (logged) when there is no state of that name.
  bool Play(const std::string& name);
  bool Play();  // the default clip
  void Stop();
  void Stop(const std::string& name);
  bool IsPlaying() const;
  bool IsPlaying(const std::string& name) const;
  bool isPlaying() const { return IsPlaying(); }
  // Applies every playing state at its current time, without advancing or ending any.
  void Sample();

  static WrapMode EffectiveWrapMode(const AnimationClipState& s, WrapMode component);
  // The clip time a state's time stands for under a wrap mode (0 for a clip of length 0, and for a
  // time that is not a finite number where the mode would wrap it).
  static float WrapTime(float time, float length, WrapMode mode);

 private:
  void SampleState(AnimationClipState& s, float clipTime);
  std::vector<std::shared_ptr<AnimationClipState>> states_;
  std::shared_ptr<AnimationClip> default_;
};

}  // namespace engine::anim

namespace engine {
// The fields template files and scripts both see (engine/core/FieldTable.h); the clips by store
// path are the registry's own (files only).
template <>
struct FieldTable<anim::Animation> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&anim::Animation::playAutomatically>("playAutomatically");
    f.template Field<&anim::Animation::wrapMode>("wrapMode");
  }
};
}  // namespace engine
