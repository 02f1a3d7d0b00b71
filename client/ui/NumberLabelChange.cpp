#include "client/ui/NumberLabelChange.h"

#include <charconv>
#include <cmath>

#include "client/base/Logger.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Label.h"

void NumberLabelChange::ChangeNum(long long num, float duration) {
  auto* label = gameObject()->GetComponent<engine::ui::Label>();
  if (!(duration > 0) || !label) return;
  numLabel = label;
  const std::string& text = label->text();
  long long start = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), start);
  if (ec != std::errc() || end != text.data() + text.size()) {
    Logger::Warning("(NumberLabelChange.ChangeNum) the label does not show a whole number: \"" + text + "\"");
    start = 0;
  }
  from = start;
  to = num;
  passedTime = 0;
  time = duration;
  isChanging = true;
}

void NumberLabelChange::Update() {
  if (!isChanging) return;
  engine::ui::Label* label = numLabel.get();
  if (!label) {
    isChanging = false;
    return;
  }
  passedTime += engine::Time::deltaTime();
  if (passedTime > time) {
    label->set_text(std::to_string(to));
    isChanging = false;
    engine::Destroy(this);
    return;
  }
  double shown = std::floor(static_cast<double>(from) + static_cast<double>(to - from) * passedTime / time);
  label->set_text(std::to_string(static_cast<long long>(shown)));
}
