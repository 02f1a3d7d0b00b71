// A fresh engine on a manual clock with the animation components and the toolkit's animated
// properties registered, and a few clip helpers.
#pragma once
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/ui/UI.h"

namespace animtest {

class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::Log::SetEnabled(true);
    engine::anim::RegisterComponents();
    engine::ui::RegisterComponents();
  }
  void TearDown() override { engine::Player::ResetWorld(); }
  void Frame(double dt) {
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  std::shared_ptr<engine::ManualClock> clock;
};

// A clip moving localPosition.x in a straight line from 0 to `to` over `seconds`.
inline std::shared_ptr<engine::anim::AnimationClip> Slide(const std::string& name, float to, float seconds,
                                                         engine::anim::WrapMode mode = engine::anim::WrapMode::Default,
                                                         const std::string& path = "") {
  auto clip = std::make_shared<engine::anim::AnimationClip>();
  clip->set_name(name);
  clip->wrapMode = mode;
  clip->SetCurve(path, "localPosition.x", engine::AnimationCurve::Line(0, 0, seconds, to));
  return clip;
}

}  // namespace animtest
