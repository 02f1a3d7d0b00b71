// Rolls the number a label shows towards a target: over `time` seconds (game time) the label
// shows floor(from + (to - from) * passed / time), then `to`, and the component removes itself.
// Added on demand by UITools::NumLabelChange.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Label;
}

class NumberLabelChange : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "NumberLabelChange"; }

  engine::Ref<engine::ui::Label> numLabel;
  bool isChanging = false;
  float time = 0;
  float passedTime = 0;
  long long from = 0, to = 0;

  // Starts rolling from the label's number to num; nothing unless time > 0 and the object has a
  // label. A label that does not show a whole number starts from 0 (with a warning).
  void ChangeNum(long long num, float time);
  // Freezes the label at what it shows (the component stays).
  void StopChange() { isChanging = false; }

  void Update() override;
};
