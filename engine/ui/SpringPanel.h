// Glides its object's local position to a target, closing the distance by 1 - e^(-strength·dt)
// each frame (real time), and stops there: the last step lands exactly on the target, then
// onFinished is raised and the component disables itself. On a scroll view's panel it moves
// the content (the clip region stays on screen) and stops the view's gliding while it runs.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine::ui {

class SpringPanel : public Behaviour {
 public:
  SpringPanel() = default;
  std::string TypeName() const override { return "SpringPanel"; }

  Vector3 target;
  float strength = 10;
  Delegate<> onFinished;

  // Starts (or redirects) the spring on go.
  static SpringPanel* Begin(GameObject* go, Vector3 pos, float strength);

  void Update() override;
};

}  // namespace engine::ui
