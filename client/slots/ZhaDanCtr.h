// The trigger of an explosion effect (theme 2's bomb). From the moment it wakes, the effect's
// frame animation and its tween pieces are hidden; TriggerCallBack shows them and plays them all
// from their start: the frame animation (eap), the clip animation (anim, when set) and every
// toolkit tween on the objects of the tweens chosen in the template (tweenAnim, collected into
// allTweens, each tween once).
//
// The effect's owner calls TriggerCallBack (the scripts, when the bomb goes off); it can be
// triggered again, and before the effect was ever active (the pieces are collected then). Any
// piece may be missing or gone: the others still play.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class FrameAnimPlayer;
namespace engine::anim {
class Animation;
}
namespace engine::ui {
class Tweener;
}

class ZhaDanCtr : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "ZhaDanCtr"; }
  bool WantsUpdate() const override { return false; }

  engine::Ref<FrameAnimPlayer> eap;
  engine::Ref<engine::anim::Animation> anim;
  std::vector<engine::Ref<engine::ui::Tweener>> tweenAnim;  // chosen in the template
  std::vector<engine::Ref<engine::ui::Tweener>> allTweens;  // every tween on their objects

  void Awake() override { Collect(); }
  void TriggerCallBack();

 private:
  // Once: hides the frame animation's and the chosen tweens' objects and fills allTweens.
  void Collect();
  bool collected_ = false;
};
