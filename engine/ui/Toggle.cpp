/*
 * Keeps the state of toggles and their radio groups, using a shared list of enabled toggles that
 * OnEnable and OnDisable maintain; clicks, code and Start all change the value through Set.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <vector>

#include "engine/ui/Current.h"

namespace engine::ui {

namespace {
std::vector<Toggle*>& Enabled() {
  static std::vector<Toggle*> list;
  return list;
}
}  // namespace

void Toggle::OnEnable() { Enabled().push_back(this); }

void Toggle::OnDisable() {
  auto& l = Enabled();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

Toggle* Toggle::GetActiveToggle(int group) {
  for (Toggle* t : Enabled())
    if (t->group == group && t->value_) return t;
  return nullptr;
}

void Toggle::Awake() { value_ = startsActive; }

void Toggle::Start() {
  started_ = true;
  Set(startsActive, false);
  Show();
}

void Toggle::Show() {
  if (Widget* w = activeSprite.get()) w->set_alpha(value_ ? 1.0f : 0.0f);
}

void Toggle::Set(bool on, bool notify) {
  // Remembered so that a value set before Start is not undone when Start applies startsActive.
  if (!started_) startsActive = on;
  if (on == value_) return;
  if (validator && !validator(on)) return;
  if (on && group != 0) {
    // Collected first, since onChange handlers run by the nested Set may enable or disable toggles
    // and so change the list.
    std::vector<Ref<Toggle>> others;
    for (Toggle* t : Enabled())
      if (t != this && t->group == group && t->value_) others.emplace_back(t);
    for (auto& o : others)
      if (o) o->Set(false, notify);
  }
  value_ = on;
  Show();
  if (notify) {
    CurrentScope<Toggle> scope(current, this);
    onChange.Invoke();
  }
}

void Toggle::OnClick() {
  if (!isActiveAndEnabled()) return;
  if (value_ && group != 0 && !optionCanBeNone) return;
  set_value(!value_);
}

}  // namespace engine::ui
