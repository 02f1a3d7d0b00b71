// A clickable button: on click (see the UI camera) it raises onClick with current set to it.
// A button that is not enabled (isEnabled false) shows the disabled state and ignores clicks.
// The sprite of the target can change with the state (normalSprite, hoverSprite, ...).
#pragma once
#include <string>

#include "engine/core/Delegate.h"
#include "engine/ui/ButtonColor.h"

namespace engine::ui {

class Button : public ButtonColor {
 public:
  Button() = default;
  std::string TypeName() const override { return "UIButton"; }

  std::string normalSprite, hoverSprite, pressedSprite, disabledSprite;
  Delegate<> onClick;
  static inline Button* current = nullptr;

  bool isEnabled() const override { return isActiveAndEnabled() && interactable_; }
  void set_isEnabled(bool on);

  void OnClick() override;

 protected:
  void OnStateChanged(State s) override;

 private:
  bool interactable_ = true;
};

}  // namespace engine::ui
