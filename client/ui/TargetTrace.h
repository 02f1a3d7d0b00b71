// A homing flight from one transform to another: the object turns towards an aim point lifted
// above (or below) the target and speeds up by aSpeed each fixed step (0.02 s of game time). Within
// minNotifyDis of the target the arrival is announced (onFinish(1), once); within minDestroyDis, or
// when the start or the target is gone, the flight ends: onFinish(0), the object is switched off
// and, with isAutoDestroy, destroyed. A flight that starts at its target ends at its first step.
#pragma once
#include <functional>
#include <string>

#include "engine/anim/FixedStep.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class TargetTrace : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "TargetTrace"; }

  float startSpeed = 5;  // initial speed × 10
  float aSpeed = 1.02f;  // speed factor per fixed step
  float minNotifyDis = 0.12f;
  float minDestroyDis = 0.1f;
  float minAngleFactor = 0.005f;
  float heightFactor = 0.3f;
  std::function<void(int)> onFinish;  // 1 on arrival, 0 at the end
  engine::Delegate<int> onTraced;     // raised with onFinish (event bindings)

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Trace(engine::Transform* startTF, engine::Transform* animTF, bool isAutoDestroy);
  bool flying() const { return flying_; }
  // One fixed step of the flight (the frame loop runs them from Update).
  void FixedStep(float dt);
  engine::GameObject* aimPoint() const { return mTargetGO.get(); }

 private:
  void Notify(int code);
  void EndFlight();

  engine::Ref<engine::Transform> startTF, animTF;
  float mPointDis = 0, mStartSpeed = 0, mShadowDis = 0, t = 0, a = 1.02f;
  engine::Ref<engine::GameObject> mTargetGO;
  engine::Vector3 mTargetPos, mDisVec, mTarget;
  float mDirect = 1;
  bool mIsCallBack = false, mIsAutoDestroy = false, flying_ = false;
  engine::anim::FixedStep step_{0.02f};
};
