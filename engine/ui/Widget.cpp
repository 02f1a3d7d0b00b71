/*
 * Turns a widget's size, pivot and transform into the rectangle that is drawn and hit-tested, and
 * works out its final alpha and visibility. Both size setters store the size and raise onChange
 * only when it differs from the current one. Corners, drawn area and anchoring all start from the
 * pivot offset times the size, so a new pivot shows in their next result. Alpha is worked out on
 * each call by walking up the transforms.
 */
#include "engine/ui/Widget.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Panel.h"

namespace engine::ui {

Vector2 PivotOffset(Pivot p) {
  switch (p) {
    case Pivot::TopLeft: return {0, 1};
    case Pivot::Top: return {0.5f, 1};
    case Pivot::TopRight: return {1, 1};
    case Pivot::Left: return {0, 0.5f};
    case Pivot::Center: return {0.5f, 0.5f};
    case Pivot::Right: return {1, 0.5f};
    case Pivot::BottomLeft: return {0, 0};
    case Pivot::Bottom: return {0.5f, 0};
    case Pivot::BottomRight: return {1, 0};
  }
  return {0.5f, 0.5f};
}

// The minimum is applied before the aspect ratio and again to the derived side, which could
// otherwise fall below it. With BasedOnWidth, a ratio of 2 and w = 101, h becomes lround(50.5) =
// 51. The ratio must be above 0 there because it is the divisor.
void Widget::SetDimensions(int w, int h) {
  w = std::max(w, kMinSize);
  h = std::max(h, kMinSize);
  if (keepAspectRatio == AspectRatioSource::BasedOnWidth && aspectRatio > 0)
    h = std::max(kMinSize, static_cast<int>(std::lround(w / aspectRatio)));
  else if (keepAspectRatio == AspectRatioSource::BasedOnHeight)
    w = std::max(kMinSize, static_cast<int>(std::lround(h * aspectRatio)));
  if (w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  OnDimensionsChanged();
  onChange.Invoke();
}

// Skips OnDimensionsChanged and the aspect ratio, but onChange listeners still hear of a new size.
void Widget::SetSizeQuietly(int w, int h) {
  int nw = std::max(w, kMinSize), nh = std::max(h, kMinSize);
  if (nw == width_ && nh == height_) return;
  width_ = nw;
  height_ = nh;
  onChange.Invoke();
}

// Returns at the first enabled widget or panel, widgets first on each object. A widget's
// finalAlpha climbs further by itself, so multiplying on here would count its ancestors twice.
float InheritedAlpha(const Transform* t) {
  for (; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    for (auto* w : go->GetComponents<Widget>())
      if (w->enabled()) return w->finalAlpha();
    for (auto* p : go->GetComponents<Panel>())
      if (p->enabled()) return p->finalAlpha();
  }
  return 1;
}

float Widget::finalAlpha() const {
  const Transform* t = transform();
  if (!t) return color_.a;
  // A panel on the same object counts; widgets are looked for from the parent on.
  for (auto* p : gameObject()->GetComponents<Panel>())
    if (p->enabled()) return color_.a * p->finalAlpha();
  return color_.a * InheritedAlpha(t->parent());
}

std::array<Vector3, 4> Widget::localCorners() const {
  Vector2 po = pivotOffset();
  float x0 = -po.x * width_, y0 = -po.y * height_;
  float x1 = x0 + width_, y1 = y0 + height_;
  return {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}};
}

std::array<Vector3, 4> Widget::worldCorners() const {
  auto c = localCorners();
  const Transform* t = transform();
  if (t)
    for (auto& v : c) v = t->TransformPoint(v);
  return c;
}

Vector4 Widget::drawingDimensions() const {
  Vector2 po = pivotOffset();
  float x0 = -po.x * width_, y0 = -po.y * height_;
  float w = static_cast<float>(width_), h = static_cast<float>(height_);
  return {x0 + drawRegion.x * w, y0 + drawRegion.y * h, x0 + drawRegion.z * w, y0 + drawRegion.w * h};
}

bool Widget::ContainsWorldPoint(Vector3 world) const {
  const Transform* t = transform();
  if (!t) return false;
  Vector3 p = t->InverseTransformPoint(world);
  auto c = localCorners();
  // c[0] is the bottom-left and c[2] the top-right corner; a point exactly on an edge counts as
  // inside.
  if (p.x < c[0].x || p.x > c[2].x || p.y < c[0].y || p.y > c[2].y) return false;
  return !hitCheck || hitCheck(world);
}

void Widget::OnAnchor() {
  Transform* t = transform();
  if (!t) return;
  Vector3 pos = t->localPosition();
  Vector2 pvt = pivotOffset();
  auto w = static_cast<float>(width_), h = static_cast<float>(height_);
  float x0 = pos.x - pvt.x * w, y0 = pos.y - pvt.y * h;
  Edges e = AnchoredEdges(t->parent(), {x0, y0, x0 + w, y0 + h});
  // Rounds to whole units, halves upwards: edges 10 and 111 with pivot 0.5 give 60.5, stored as
  // 61.
  Vector3 next{std::floor(e.left + (e.right - e.left) * pvt.x + 0.5f),
               std::floor(e.bottom + (e.top - e.bottom) * pvt.y + 0.5f), pos.z};
  if (Vector3::Dot(next - pos, next - pos) > 0.001f) t->set_localPosition(next);
  SetDimensions(static_cast<int>(std::floor(e.right - e.left + 0.5f)), static_cast<int>(std::floor(e.top - e.bottom + 0.5f)));
}

Panel* Widget::panel() const { return transform() ? Panel::Find(transform()) : nullptr; }

bool Widget::isVisible() const {
  if (!isActiveAndEnabled() || !HasGeometry()) return false;
  if (finalAlpha() < 0.001f) return false;
  Panel* p = panel();
  return !p || p->IsVisible(this);
}

}  // namespace engine::ui
