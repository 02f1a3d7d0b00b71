// Fixture of the toolkit tests: the UI world of tests/support (an empty world on a manual clock,
// a 1280 x 720 screen, no injected input, a UI root with a camera on asking), with frames run
// for a time and widgets added by size.
#pragma once
#include <string>

#include "engine/ui/Widget.h"
#include "tests/support/UiWorldTest.h"

namespace uitest {

class UiTest : public testsupport::UiWorldTest {
 protected:
  // Runs frames of dt until `seconds` have passed.
  void Run(double seconds, double dt = 1.0 / 30) {
    int n = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  template <class W = engine::ui::Widget>
  W* Add(const std::string& name, engine::GameObject* parent, int w, int h, int depth = 0, engine::Vector3 pos = {}) {
    engine::GameObject* go = engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
    go->transform()->set_localPosition(pos);
    W* widget = go->AddComponent<W>();
    widget->SetDimensions(w, h);
    widget->set_depth(depth);
    return widget;
  }
};

}  // namespace uitest
