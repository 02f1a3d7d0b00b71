// A fixed time step for motion that must not depend on the frame rate (homing flights): frame
// time is gathered and handed out in whole steps of `step` seconds. A long frame yields at most
// maxSteps steps and drops the rest, so a stall never turns into a burst of catch-up work.
#pragma once

namespace engine::anim {

class FixedStep {
 public:
  explicit FixedStep(float step = 0.02f, int maxSteps = 8) : step_(step > 0 ? step : 0.02f), maxSteps_(maxSteps) {}

  float step() const { return step_; }
  // Adds dt (negative counts as 0) and returns how many steps are due now.
  int Advance(float dt) {
    if (dt > 0) acc_ += dt;
    int n = 0;
    while (acc_ >= step_ && n < maxSteps_) {
      acc_ -= step_;
      ++n;
    }
    if (n == maxSteps_ && acc_ >= step_) acc_ = 0;
    return n;
  }
  void Reset() { acc_ = 0; }

 private:
  float step_;
  int maxSteps_;
  float acc_ = 0;
};

}  // namespace engine::anim
