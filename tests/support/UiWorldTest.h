// Fixture of the UI tests: an empty world on a manual clock, a 1280 x 720 screen, no injected
// input and the toolkit's components; a UI root with a camera on asking (one unit one pixel, the
// screen's centre at the root's origin), and the log's lines kept where a test asks for them.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Root.h"
#include "engine/ui/UI.h"

namespace testsupport {

class UiWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::Input::Reset();
    engine::ui::Camera::ResetState();
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    engine::ui::RegisterComponents();
  }
  void TearDown() override {
    engine::Player::ResetWorld();
    if (keepingLog_) engine::Log::RemoveListener(logToken_);
    keepingLog_ = false;
    engine::Input::Reset();
    engine::ui::Camera::ResetState();
  }
  void Frame(double dt = 1.0 / 30) {
    clock->Advance(dt);
    engine::Player::RunFrame();
  }

  engine::GameObject* MakeRoot() {
    root = engine::GameObject::Create("UI Root");
    root->AddComponent<engine::ui::Root>();
    camera = engine::GameObject::Create("Camera", root->transform())->AddComponent<engine::ui::Camera>();
    return root;
  }
  // Screen pixel of a point given in root units.
  static engine::Vector2 Px(float x, float y) { return {640 + x, 360 + y}; }

  // Turns the log on and keeps its lines in `logged` until the test ends.
  void KeepLog() {
    engine::Log::SetEnabled(true);
    logToken_ = engine::Log::AddListener([this](engine::LogType, const std::string& line) { logged.push_back(line); });
    keepingLog_ = true;
  }
  bool Logged(const std::string& text) const {
    for (const auto& l : logged)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<engine::ManualClock> clock;
  engine::GameObject* root = nullptr;
  engine::ui::Camera* camera = nullptr;
  std::vector<std::string> logged;

 private:
  int logToken_ = 0;
  bool keepingLog_ = false;
};

}  // namespace testsupport
