// The skeletal-animation stand-in: a component with named animations (each with a duration) and an
// animation state of tracks. Each track plays one entry at a time and can queue more; entries
// advance with game time and raise completion when they reach their end (every loop, for looping ones).
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/FieldTable.h"

namespace engine::anim {

struct TrackEntry {
  int trackIndex = 0;
  std::string animationName;  // "" for the empty animation
  bool loop = false;
  float delay = 0;            // seconds before a queued entry starts
  float animationEnd = 0;     // seconds
  float trackTime = 0;        // seconds played
  float mixDuration = 0;
  bool started = false;
  bool completedOnce = false;
};

class AnimationState {
 public:
  // Replaces whatever the track plays; none when the animation is unknown.
  std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
  // Queues after the track's last entry (plays at once on an empty track, after the delay).
  std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
  std::shared_ptr<TrackEntry> SetEmptyAnimation(int track, float mixDuration);
  void ClearTracks();
  std::shared_ptr<TrackEntry> GetCurrent(int track) const;
  void Update(float dt);

  Delegate<std::shared_ptr<TrackEntry>> Complete;  // an entry reached its end
  Delegate<std::shared_ptr<TrackEntry>> Start;     // an entry started playing

 private:
  friend class SkeletonAnimation;
  struct Track {
    std::shared_ptr<TrackEntry> current;
    std::deque<std::shared_ptr<TrackEntry>> queue;
  };
  std::shared_ptr<TrackEntry> Make(int track, const std::string& name, bool loop);
  Track& TrackAt(int index);
  std::map<std::string, float>* animations_ = nullptr;
  std::vector<Track> tracks_;
};

class SkeletonAnimation : public Behaviour {
 public:
  SkeletonAnimation();
  std::string TypeName() const override { return "SkeletonAnimation"; }
  void Awake() override;
  void Update() override;

  // Name -> duration in seconds: the skeleton data this object animates.
  std::map<std::string, float> animations;
  std::string animationName;  // played on track 0 when the object wakes, when not empty
  bool loop = false;
  float timeScale = 1;

  AnimationState* state() { return &state_; }
  // The current animation of track 0, or "".
  std::string AnimationName() const;
  bool HasAnimation(const std::string& name) const { return animations.count(name) > 0; }

  static void RegisterType();

 private:
  AnimationState state_;
};

}  // namespace engine::anim

namespace engine {
// The fields template files and scripts both see (engine/core/FieldTable.h); the skeleton data is
// the registry's own (files only).
template <>
struct FieldTable<anim::SkeletonAnimation> {
  template <class F>
  static void Visit(F& f) {
    f.Field("animationName", &anim::SkeletonAnimation::animationName);
    f.Field("loop", &anim::SkeletonAnimation::loop);
    f.Field("timeScale", &anim::SkeletonAnimation::timeScale);
  }
};
}  // namespace engine
