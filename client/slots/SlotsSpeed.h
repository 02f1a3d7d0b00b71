// A speed and a damping profile for the scripts to evaluate; the reels use the controller's own
// curves, not this component.
#pragma once
#include <string>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"

class SlotsSpeed : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "SlotsSpeed"; }
  bool WantsUpdate() const override { return false; }

  engine::AnimationCurve speedCurve = engine::AnimationCurve::Linear();
  engine::AnimationCurve dampingCurve = engine::AnimationCurve::Linear();

  float GetSpeedCurveFactor(float val) const { return speedCurve.Evaluate(val); }
  float GetDampingCurveFactor(float val) const { return dampingCurve.Evaluate(val); }
};
