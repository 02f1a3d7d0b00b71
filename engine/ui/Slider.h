// A progress bar the player drags: pressing or dragging over the slider (its own object, its
// background, foreground or thumb) sets the value at the pointer; letting go raises onDragFinished.
#pragma once
#include <string>

#include "engine/ui/EventReceiver.h"
#include "engine/ui/ProgressBar.h"

namespace engine::ui {

class Slider : public ProgressBar, public EventReceiver {
 public:
  Slider() = default;
  std::string TypeName() const override { return "UISlider"; }

  void OnPress(bool pressed) override { Pressed(pressed); }
  void OnDrag(Vector2) override { Dragged(); }

  void Start() override;
  void OnDestroy() override;

 private:
  void Pressed(bool pressed);
  void Dragged();
  std::vector<Ref<GameObject>> hooked_;
};

}  // namespace engine::ui
