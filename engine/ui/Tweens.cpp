// The value side of each tween.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Panel.h"
#include "engine/ui/BasicSprite.h"
#include "engine/ui/Table.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

namespace {
// Does not clamp t: a curve that gives 1.1 carries a tween from 0 to 10 on to 11.
float TweenLerp(float a, float b, float t) { return a + (b - a) * t; }
// Rounds to the nearest whole number, halves away from zero: 100 to 105 at 0.5 is 102.5 and gives
// 103, where a plain cast would cut it to 102.
int LerpInt(int a, int b, float t) { return static_cast<int>(std::lround(a + (b - a) * static_cast<double>(t))); }

// Walks up from the parent, so a table on t's own object is passed over, and stops at the nearest
// one found. Without a table above, or with a null t, nothing happens.
void RepositionTableAbove(Transform* t) {
  for (Transform* p = t ? t->parent() : nullptr; p; p = p->parent())
    if (auto* table = p->gameObject()->GetComponent<Table>()) {
      table->set_repositionNow(true);
      return;
    }
}
}  // namespace

// ---- alpha

float TweenAlpha::value() const {
  // The widget wins when the object carries both; set_value picks in the same order, so reading
  // and writing meet the same component.
  if (auto* w = gameObject()->GetComponent<Widget>()) return w->alpha();
  if (auto* p = gameObject()->GetComponent<Panel>()) return p->alpha();
  return 1;
}

void TweenAlpha::set_value(float v) {
  if (auto* w = gameObject()->GetComponent<Widget>())
    w->set_alpha(v);
  else if (auto* p = gameObject()->GetComponent<Panel>())
    p->set_alpha(v);
}

void TweenAlpha::OnUpdate(float f, bool) { set_value(TweenLerp(from, to, f)); }

// Reuses a tween already on go, whose method, curve and delay stay as they were, while Restart
// resets the style and the handlers. Both ends are set before Restart, since a duration of 0 or
// less shows the end value inside that call.
TweenAlpha* TweenAlpha::Begin(GameObject* go, float duration, float alpha) {
  auto* t = GetOrAddTween<TweenAlpha>(go);
  if (!t) return nullptr;
  t->from = t->value();
  t->to = alpha;
  t->Restart(duration);
  return t;
}

// ---- colour

Color TweenColor::value() const {
  auto* w = gameObject()->GetComponent<Widget>();
  return w ? w->color() : Color::white();
}

void TweenColor::set_value(Color c) {
  if (auto* w = gameObject()->GetComponent<Widget>()) w->set_color(c);
}

void TweenColor::OnUpdate(float f, bool) { set_value(Color::Lerp(from, to, f)); }

TweenColor* TweenColor::Begin(GameObject* go, float duration, Color color) {
  auto* t = GetOrAddTween<TweenColor>(go);
  if (!t) return nullptr;
  t->from = t->value();
  t->to = color;
  t->Restart(duration);
  return t;
}

// ---- position

Vector3 TweenPosition::value() const {
  return worldSpace ? transform()->position() : transform()->localPosition();
}

void TweenPosition::set_value(Vector3 v) {
  if (worldSpace)
    transform()->set_position(v);
  else
    transform()->set_localPosition(v);
}

void TweenPosition::OnUpdate(float f, bool) { set_value(Vector3::Lerp(from, to, f)); }

TweenPosition* TweenPosition::Begin(GameObject* go, float duration, Vector3 pos, bool worldSpace) {
  auto* t = GetOrAddTween<TweenPosition>(go);
  if (!t) return nullptr;
  // Set before value() is read, because it decides whether from is a world or a local position.
  t->worldSpace = worldSpace;
  t->from = t->value();
  t->to = pos;
  t->Restart(duration);
  return t;
}

// ---- scale

Vector3 TweenScale::value() const { return transform()->localScale(); }
void TweenScale::set_value(Vector3 v) { transform()->set_localScale(v); }

void TweenScale::OnUpdate(float f, bool) {
  set_value(Vector3::Lerp(from, to, f));
  if (updateTable) RepositionTableAbove(transform());
}

TweenScale* TweenScale::Begin(GameObject* go, float duration, Vector3 scale) {
  auto* t = GetOrAddTween<TweenScale>(go);
  if (!t) return nullptr;
  t->from = t->value();
  t->to = scale;
  t->Restart(duration);
  return t;
}

// ---- rotation

Quaternion TweenRotation::value() const { return transform()->localRotation(); }
void TweenRotation::set_value(Quaternion q) { transform()->set_localRotation(q); }

void TweenRotation::OnUpdate(float f, bool) {
  // From 350 to 10 degrees about one axis, Slerp turns 20 degrees through 0, while the
  // angle-by-angle way goes back 340 degrees through 180. From 0 to 360 Slerp would not move, as
  // both ends are the same rotation.
  if (quaternionLerp)
    set_value(Quaternion::Slerp(Quaternion::Euler(from), Quaternion::Euler(to), f));
  else
    set_value(Quaternion::Euler(Vector3::Lerp(from, to, f)));
}

TweenRotation* TweenRotation::Begin(GameObject* go, float duration, Quaternion rot) {
  auto* t = GetOrAddTween<TweenRotation>(go);
  if (!t) return nullptr;
  t->from = t->value().EulerAngles();
  t->to = rot.EulerAngles();
  // Stays on for this component, so later runs also take the shortest way until it is cleared.
  t->quaternionLerp = true;
  t->Restart(duration);
  return t;
}

// ---- fill

float TweenFill::value() const {
  // Looks for a BasicSprite, so an object whose widget is of another kind reads as 1 and ignores
  // writes.
  auto* s = gameObject()->GetComponent<BasicSprite>();
  return s ? s->fillAmount() : 1;
}

void TweenFill::set_value(float v) {
  if (auto* s = gameObject()->GetComponent<BasicSprite>()) s->set_fillAmount(v);
}

void TweenFill::OnUpdate(float f, bool) { set_value(TweenLerp(from, to, f)); }

TweenFill* TweenFill::Begin(GameObject* go, float duration, float fill) {
  auto* t = GetOrAddTween<TweenFill>(go);
  if (!t) return nullptr;
  t->from = t->value();
  t->to = fill;
  t->Restart(duration);
  return t;
}

// ---- width and height

int TweenWidth::value() const {
  auto* w = gameObject()->GetComponent<Widget>();
  return w ? w->width() : 0;
}

void TweenWidth::set_value(int v) {
  if (auto* w = gameObject()->GetComponent<Widget>()) w->set_width(v);
}

void TweenWidth::OnUpdate(float f, bool) {
  set_value(LerpInt(from, to, f));
  if (updateTable) RepositionTableAbove(transform());
}

TweenWidth* TweenWidth::Begin(GameObject* go, float duration, int width) {
  auto* t = GetOrAddTween<TweenWidth>(go);
  if (!t) return nullptr;
  // Without a widget this is 0 and the steps change no width, yet the tween still runs to its end.
  t->from = t->value();
  t->to = width;
  t->Restart(duration);
  return t;
}

int TweenHeight::value() const {
  auto* w = gameObject()->GetComponent<Widget>();
  return w ? w->height() : 0;
}

void TweenHeight::set_value(int v) {
  if (auto* w = gameObject()->GetComponent<Widget>()) w->set_height(v);
}

void TweenHeight::OnUpdate(float f, bool) {
  set_value(LerpInt(from, to, f));
  // Comes after set_value, so the table is asked only once the new height is in place.
  if (updateTable) RepositionTableAbove(transform());
}

TweenHeight* TweenHeight::Begin(GameObject* go, float duration, int height) {
  auto* t = GetOrAddTween<TweenHeight>(go);
  if (!t) return nullptr;
  t->from = t->value();
  t->to = height;
  t->Restart(duration);
  return t;
}

}  // namespace engine::ui
