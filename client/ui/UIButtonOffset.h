// Gives a button a pressed-down offset: a press moves it towards originPosition + clickOffset over
// `duration` seconds (game time, stepped at the end of each frame), a release moves it back over
// the time it took to get there; a release during the press turns back from where it is.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "engine/ui/EventReceiver.h"

class UIButtonOffset : public engine::Behaviour, public engine::ui::EventReceiver {
 public:
  enum class BtnState { Idle = 0, IdleAtTop = 1, Pressing = 2, BouncingBack = 3 };

  std::string TypeName() const override { return "UIButtonOffset"; }
  bool WantsUpdate() const override { return false; }

  engine::Vector3 clickOffset{10, -10, 0};
  float duration = 0.2f;

  BtnState state() const { return _state; }
  float timer() const { return timer_; }
  engine::Vector3 originPosition() const { return originPosition_; }

  void OnPress(bool isPressed) override;
  // One step of the timer by the frame's time; false once the motion is over.
  bool ProcessTimer();

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  engine::Task Run();

  BtnState _state = BtnState::Idle;
  engine::Vector3 originPosition_;
  bool _isOriginPositionSet = false;
  float timer_ = 0;
  engine::TaskHandle task_;
};
