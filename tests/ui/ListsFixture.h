// A UI root with a camera on a 1280 x 720 screen (one unit one pixel, the centre at the origin), a
// manual clock, the toolkit's, the animation library's and the list and animation widgets'
// components, and the log lines kept for the tests to look into.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/ListsComponents.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Root.h"
#include "engine/ui/UI.h"

namespace liststest {

class ListsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::Input::Reset();
    engine::ui::Camera::ResetState();
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    engine::ui::RegisterComponents();
    engine::anim::RegisterComponents();
    RegisterListsComponents();
    engine::Log::SetEnabled(true);
    logToken = engine::Log::AddListener([this](engine::LogType, const std::string& line) { logged.push_back(line); });
    root = engine::GameObject::Create("UI Root");
    root->AddComponent<engine::ui::Root>();
    engine::GameObject::Create("Camera", root->transform())->AddComponent<engine::ui::Camera>();
  }
  void TearDown() override {
    engine::Player::ResetWorld();
    engine::Log::RemoveListener(logToken);
    engine::Input::Reset();
    engine::ui::Camera::ResetState();
  }
  void Frame(double dt = 1.0 / 30) {
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  bool Logged(const std::string& text) const {
    for (const auto& l : logged)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<engine::ManualClock> clock;
  engine::GameObject* root = nullptr;
  std::vector<std::string> logged;
  int logToken = 0;
};

}  // namespace liststest
