/*
 * Works out a panel's clip region and, from it, what is visible and how far content must move to
 * fit. finalClipRegion is the common base: corners, anchoring, visibility tests and constraining
 * all start from its rectangle in panel space. Clip counting and the visibility tests climb from
 * panel to panel through parentPanel, which skips disabled ones. The setters and ShiftContent
 * store the new clip state first and raise onClipMove last, so listeners read the new values.
 */
#include "engine/ui/Panel.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

float Panel::finalAlpha() const {
  const Transform* t = transform();
  return alpha_ * (t ? InheritedAlpha(t->parent()) : 1.0f);
}

void Panel::set_baseClipRegion(Vector4 r) {
  // An equal value returns early, so setting the same region again does not wake the listeners.
  if (r == baseClipRegion_) return;
  baseClipRegion_ = r;
  onClipMove.Invoke(this);
}

void Panel::set_clipOffset(Vector2 o) {
  if (o == clipOffset_) return;
  clipOffset_ = o;
  onClipMove.Invoke(this);
}

// A disabled panel does not end the climb: the search goes on to the next enabled one above, or to
// null at the top.
Panel* Panel::Find(const Transform* t) {
  for (; t; t = t->parent())
    for (auto* p : t->gameObject()->GetComponents<Panel>())
      if (p->enabled()) return p;
  return nullptr;
}

Panel* Panel::parentPanel() const {
  const Transform* t = transform();
  return t ? Find(t->parent()) : nullptr;
}

int Panel::clipCount() const {
  int n = 0;
  for (const Panel* p = this; p; p = p->parentPanel())
    if (p->hasClipping()) ++n;
  return n;
}

Vector4 Panel::finalClipRegion() const {
  // ConstrainButDontClip also uses its own region here, although hasClipping is false for it.
  if (clipping != Clipping::None)
    return {baseClipRegion_.x + clipOffset_.x, baseClipRegion_.y + clipOffset_.y, baseClipRegion_.z,
            baseClipRegion_.w};
  // Without clipping: the screen, through the camera that sees this panel.
  const Transform* t = transform();
  Camera* cam = t ? Camera::FindCameraForLayer(gameObject()->layer()) : nullptr;
  if (!cam || !t) return {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  Vector3 bl = t->InverseTransformPoint(cam->ScreenToWorldPoint({0, 0}));
  Vector3 tr = t->InverseTransformPoint(
      cam->ScreenToWorldPoint({static_cast<float>(Screen::width), static_cast<float>(Screen::height)}));
  return {(bl.x + tr.x) / 2, (bl.y + tr.y) / 2, tr.x - bl.x, tr.y - bl.y};
}

std::array<Vector3, 4> Panel::localCorners() const {
  Vector4 r = finalClipRegion();
  float x0 = r.x - r.z / 2, x1 = r.x + r.z / 2, y0 = r.y - r.w / 2, y1 = r.y + r.w / 2;
  return {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}};
}

std::array<Vector3, 4> Panel::worldCorners() const {
  auto c = localCorners();
  if (const Transform* t = transform())
    for (auto& v : c) v = t->TransformPoint(v);
  return c;
}

void Panel::OnAnchor() {
  if (clipping == Clipping::None || !transform()) return;
  // With edges at 100 and 300 and a clip offset of 50, the base centre becomes 150, from which
  // finalClipRegion gives 200 again.
  Vector4 r = finalClipRegion();
  Edges e = AnchoredEdges(transform(), {r.x - r.z / 2, r.y - r.w / 2, r.x + r.z / 2, r.y + r.w / 2});
  // Edges that meet or cross still leave a region at least 2 units wide, or as wide as the
  // softness if that is more.
  float w = std::max(e.right - e.left, std::max(2.0f, clipSoftness.x));
  float h = std::max(e.top - e.bottom, std::max(2.0f, clipSoftness.y));
  // The edges are where the region is now; the base region is that without the clip offset.
  set_baseClipRegion({(e.left + e.right) / 2 - clipOffset_.x, (e.bottom + e.top) / 2 - clipOffset_.y, w, h});
}

bool Panel::IsVisible(const Widget* w) const { return w && IsVisible(w->worldCorners()); }

// The corners are turned into a box aligned to each clipping panel's own axes, so a rotated widget
// can pass when only its box reaches the region.
bool Panel::IsVisible(const std::array<Vector3, 4>& corners) const {
  for (const Panel* p = this; p; p = p->parentPanel()) {
    if (!p->hasClipping()) continue;
    const Transform* t = p->transform();
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const Vector3& c : corners) {
      Vector3 l = t->InverseTransformPoint(c);
      minX = std::min(minX, l.x);
      maxX = std::max(maxX, l.x);
      minY = std::min(minY, l.y);
      maxY = std::max(maxY, l.y);
    }
    Vector4 r = p->finalClipRegion();
    float cx0 = r.x - r.z / 2, cx1 = r.x + r.z / 2, cy0 = r.y - r.w / 2, cy1 = r.y + r.w / 2;
    // Touching an edge counts as outside, while the point test below counts it as inside: with a
    // region 0..100, a box 100..120 is hidden but the point 100 is visible.
    if (maxX <= cx0 || minX >= cx1 || maxY <= cy0 || minY >= cy1) return false;
  }
  return true;
}

bool Panel::IsVisible(Vector3 world) const {
  for (const Panel* p = this; p; p = p->parentPanel()) {
    if (!p->hasClipping()) continue;
    Vector3 l = p->transform()->InverseTransformPoint(world);
    Vector4 r = p->finalClipRegion();
    if (l.x < r.x - r.z / 2 || l.x > r.x + r.z / 2 || l.y < r.y - r.w / 2 || l.y > r.y + r.w / 2) return false;
  }
  return true;
}

namespace {
// Returns the move along one axis. Content 10..50 in a view 0..100 with pivot 1 gives 0 + 60 - 10
// = 50, so it ends at 60..100. Larger content moves only to close a gap: 20..220 gives -20,
// -150..50 gives 50, and content covering the view gives 0.
float ConstrainAxis(float min, float max, float viewMin, float viewMax, float pivot) {
  float size = max - min, view = viewMax - viewMin;
  if (size <= view) return viewMin + (view - size) * pivot - min;
  if (min > viewMin) return viewMin - min;
  if (max < viewMax) return viewMax - max;
  return 0;
}
}  // namespace

Vector3 Panel::CalculateConstrainOffset(Vector2 min, Vector2 max, Vector2 pivotWhenSmaller) const {
  Vector4 r = finalClipRegion();
  float vx0 = r.x - r.z / 2 + clipSoftness.x, vx1 = r.x + r.z / 2 - clipSoftness.x;
  float vy0 = r.y - r.w / 2 + clipSoftness.y, vy1 = r.y + r.w / 2 - clipSoftness.y;
  // When both soft edges together exceed the region, the view shrinks to its centre rather than
  // having its minimum above its maximum.
  if (vx1 < vx0) vx0 = vx1 = r.x;
  if (vy1 < vy0) vy0 = vy1 = r.y;
  return {ConstrainAxis(min.x, max.x, vx0, vx1, pivotWhenSmaller.x),
          ConstrainAxis(min.y, max.y, vy0, vy1, pivotWhenSmaller.y), 0};
}

void Panel::ShiftContent(Vector3 delta) {
  Transform* t = transform();
  if (!t) return;
  // localPosition is in the parent's space, so the panel-space delta is scaled, then rotated. At
  // scale 2 a delta of 10 moves the transform by 20 but the clip offset by 10.
  Vector3 parentDelta = t->localRotation() * Vector3::Scale(t->localScale(), delta);
  t->set_localPosition(t->localPosition() + parentDelta);
  clipOffset_ = clipOffset_ - Vector2{delta.x, delta.y};
  onClipMove.Invoke(this);
}

}  // namespace engine::ui
