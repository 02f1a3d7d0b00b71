/*
 * Walks a transform tree depth first and grows one box around the corners of the widgets it meets,
 * each corner converted from world space to the reference space.
 */
#include "engine/ui/Geometry.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

void Bounds::Encapsulate(Vector3 p) {
  // The first point replaces both corners, so the default ones never count as part of the box.
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

namespace {
void Collect(const Transform* relativeTo, const Transform* t, bool considerInactive, Bounds& b) {
  GameObject* go = t->gameObject();
  // An inactive object cuts off its whole subtree, whereas a disabled widget is skipped alone and
  // its children still count.
  if (!considerInactive && !go->activeSelf()) return;
  for (Widget* w : go->GetComponents<Widget>()) {
    if (!considerInactive && !w->enabled()) continue;
    for (const Vector3& c : w->worldCorners()) b.Encapsulate(relativeTo->InverseTransformPoint(c));
  }
  for (const Transform* c : t->children()) Collect(relativeTo, c, considerInactive, b);
}
}  // namespace

Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content, bool considerInactive) {
  Bounds b;
  if (!relativeTo || !content) return b;
  Collect(relativeTo, content, considerInactive, b);
  // The flag empty stays true, so callers can tell this point from a real box.
  if (b.empty) b.min = b.max = relativeTo->InverseTransformPoint(content->position());
  return b;
}

}  // namespace engine::ui
