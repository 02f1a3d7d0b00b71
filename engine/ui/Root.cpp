/*
 * Picks the active height from the screen size and scaling style, and scales the root's object to
 * match. activeScaling settles the platform case first, activeHeight builds on it, and both the
 * scale and the pixel size follow from that height.
 */
#include "engine/ui/Root.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

namespace engine::ui {

Scaling Root::activeScaling() const {
  if (scalingStyle == Scaling::ConstrainedOnMobiles)
    return Application::isMobilePlatform() ? Scaling::Constrained : Scaling::Flexible;
  return scalingStyle;
}

int Root::activeHeight() const {
  int sh = std::max(Screen::height, 1), sw = std::max(Screen::width, 1);
  // std::clamp needs its upper bound not below the lower, so a maximum under the minimum is raised
  // to it.
  if (activeScaling() == Scaling::Flexible) return std::clamp(sh, minimumHeight, std::max(minimumHeight, maximumHeight));
  float aspect = static_cast<float>(sw) / sh;
  int mw = std::max(manualWidth, 1), mh = std::max(manualHeight, 1);
  float byWidth = mw / aspect;
  // A 1280 × 720 design on a 1024 × 768 screen has aspect 1.33, below 1.78, so the width decides:
  // 1280 / 1.33 = 960.
  if (fitWidth && fitHeight) return static_cast<int>(std::lround(aspect < static_cast<float>(mw) / mh ? byWidth : mh));
  if (fitWidth) return static_cast<int>(std::lround(byWidth));
  return mh;
}

float Root::pixelSizeAdjustment() const {
  return static_cast<float>(activeHeight()) / static_cast<float>(std::max(Screen::height, 1));
}

Root* Root::Find(const Transform* t) {
  for (; t; t = t->parent())
    if (auto* r = t->gameObject()->GetComponent<Root>()) return r;
  return nullptr;
}

float Root::GetPixelSizeAdjustment(const GameObject* go) {
  Root* r = go ? Find(go->transform()) : nullptr;
  return r ? r->pixelSizeAdjustment() : 1.0f;
}

void Root::UpdateScale() {
  Transform* t = transform();
  if (!t) return;
  // Orthographic size 1 spans 2 world units, hence 2 / height.
  float s = 2.0f / static_cast<float>(std::max(activeHeight(), 1));
  Vector3 want{s, s, s};
  if (!(t->localScale() == want)) t->set_localScale(want);
}

}  // namespace engine::ui
