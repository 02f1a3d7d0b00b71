// Fixture of the toolkit tests: an empty world on a manual clock, a 1280 × 720 screen, no
// injected input, and helpers to build a UI root with a camera (one unit = one pixel, the
// screen's centre at the root's origin).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Root.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widget.h"

namespace uitest {

class UiTest : public ::testing::Test {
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
    engine::Input::Reset();
    engine::ui::Camera::ResetState();
  }
  void Frame(double dt = 1.0 / 30) {
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  // Runs frames of dt until `seconds` have passed.
  void Run(double seconds, double dt = 1.0 / 30) {
    int n = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  engine::GameObject* MakeRoot() {
    root = engine::GameObject::Create("UI Root");
    root->AddComponent<engine::ui::Root>();
    camera = engine::GameObject::Create("Camera", root->transform())->AddComponent<engine::ui::Camera>();
    return root;
  }
  // Screen pixel of a point given in root units.
  static engine::Vector2 Px(float x, float y) { return {640 + x, 360 + y}; }

  template <class W = engine::ui::Widget>
  W* Add(const std::string& name, engine::GameObject* parent, int w, int h, int depth = 0, engine::Vector3 pos = {}) {
    engine::GameObject* go = engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
    go->transform()->set_localPosition(pos);
    W* widget = go->AddComponent<W>();
    widget->SetDimensions(w, h);
    widget->set_depth(depth);
    return widget;
  }

  std::shared_ptr<engine::ManualClock> clock;
  engine::GameObject* root = nullptr;
  engine::ui::Camera* camera = nullptr;
};

}  // namespace uitest
