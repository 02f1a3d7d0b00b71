// An on/off switch. A click flips it; toggles with the same non-zero group form a radio group:
// turning one on turns the others off, and a click cannot turn the one that is on off unless
// optionCanBeNone. The activeSprite's alpha shows the state (1 on, 0 off). Every change raises
// onChange with current set to the toggle; a validator may refuse a change.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Object.h"
#include "engine/ui/EventReceiver.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Toggle : public Behaviour, public EventReceiver {
 public:
  Toggle() = default;
  std::string TypeName() const override { return "UIToggle"; }
  bool WantsUpdate() const override { return false; }

  int group = 0;
  Ref<Widget> activeSprite;
  bool startsActive = false;
  bool optionCanBeNone = false;
  Delegate<> onChange;
  std::function<bool(bool)> validator;
  static inline Toggle* current = nullptr;

  bool value() const { return value_; }
  void set_value(bool on) { Set(on, true); }
  void Set(bool on, bool notify);

  // The toggle of a group that is on (none when none is).
  static Toggle* GetActiveToggle(int group);

  void OnClick() override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Show();
  bool value_ = false;
  bool started_ = false;
};

}  // namespace engine::ui
