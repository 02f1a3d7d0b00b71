// Keeps an object's clip animation moving while the game is paused (time scale 0): it counts
// unscaled seconds and puts every playing state of the animation at that time, then samples. While
// the time scale is not 0 it does nothing and the animation runs on game time as usual.
#pragma once
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/Component.h"

namespace engine::anim {

class RealTimeAnimation : public Behaviour {
 public:
  std::string TypeName() const override { return "RealTimeAnimation"; }
  void OnEnable() override;
  void Update() override;

  Ref<Animation> mAnim;  // the object's animation when not set
  float time = 0;        // unscaled seconds counted while paused
};

// Registers the clip kind (".anim.json") with the asset layer; safe to call again.
void RegisterAssetKinds();
// Registers this library's components (Animation, RealTimeAnimation, SkeletonAnimation) and asset kinds.
void RegisterComponents();

}  // namespace engine::anim
