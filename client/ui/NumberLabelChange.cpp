/*
 * ChangeNum reads the label's current text as the start value and arms the roll. Update then adds
 * frame time until the duration has passed, writes the exact target and destroys the component. A
 * second ChangeNum during a roll restarts from the number shown at that moment.
 */
#include "client/ui/NumberLabelChange.h"

#include <algorithm>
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
  // The end check matters because from_chars stops at the first foreign character: "1,200" parses
  // as 1, is rejected at the comma, and the roll starts from 0.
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
  // In long double (64-bit mantissa): the span of two 64-bit amounts may not fit in 64 bits, and
  // every amount is exact. The result stays between from and to.
  long double lo = static_cast<long double>(std::min(from, to)), hi = static_cast<long double>(std::max(from, to));
  long double span = static_cast<long double>(to) - static_cast<long double>(from);
  // floor also rounds down on falling rolls: from 10 to 0, a quarter of the way gives 7.5 and
  // shows 7.
  long double shown = std::floor(static_cast<long double>(from) + span * passedTime / time);
  shown = std::clamp(shown, lo, hi);
  label->set_text(std::to_string(static_cast<long long>(shown)));
}
