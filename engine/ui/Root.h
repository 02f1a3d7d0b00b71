// The top of a UI tree: it scales its object so that the UI is laid out in units of a chosen
// "active height" whatever the screen, and a UI camera with orthographicSize 1 below it sees
// exactly activeHeight units from the bottom of the screen to the top.
//
//   Flexible: activeHeight is the screen height in pixels (within minimumHeight..maximumHeight),
//             so one unit is one pixel.
//   Constrained: the design size manualWidth × manualHeight is fitted to the screen: by height
//             (activeHeight = manualHeight), by width (manualWidth / aspect), or both (whichever
//             keeps the whole design size on screen).
//   ConstrainedOnMobiles: Constrained on phone platforms, Flexible elsewhere.
// pixelSizeAdjustment is the size of one screen pixel in units (activeHeight / screen height).
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Fields.h"

namespace engine::ui {

enum class Scaling { Flexible, Constrained, ConstrainedOnMobiles };

class Root : public Behaviour {
 public:
  Root() = default;
  std::string TypeName() const override { return "UIRoot"; }

  Scaling scalingStyle = Scaling::Flexible;
  int manualWidth = 1280, manualHeight = 720;
  int minimumHeight = 320, maximumHeight = 1536;
  bool fitWidth = false, fitHeight = true;

  Scaling activeScaling() const;
  int activeHeight() const;
  float pixelSizeAdjustment() const;
  // The adjustment of the root above go (1 without a root).
  static float GetPixelSizeAdjustment(const GameObject* go);
  static Root* Find(const Transform* t);

  // Puts the root's scale in line with the screen (done every frame and when woken).
  void UpdateScale();
  void Awake() override { UpdateScale(); }
  void Update() override { UpdateScale(); }
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::Scaling, "Flexible", "Constrained", "ConstrainedOnMobiles")
