/*
 * Computes axis-aligned world boxes for 3D colliders and tests such boxes against points and each
 * other, shared faces included. Callers go through bounds(), which answers an empty box for an
 * inactive collider and otherwise defers to the virtual WorldBounds.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

bool Bounds::Contains(Vector3 p) const {
  Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
  Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
  return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z && b0.z <= a1.z;
}

Bounds Collider::bounds() const {
  if (!isActiveAndEnabled()) return {};
  return WorldBounds();
}

Bounds Collider::WorldBounds() const { return {transform()->position(), {}}; }

Bounds BoxCollider::WorldBounds() const {
  const Transform* t = transform();
  Vector3 h = size * 0.5f;
  Vector3 lo, hi;
  // Rotation can make any corner the extreme one, so all eight are transformed. The bits of i pick
  // the signs: i = 5 (binary 101) is +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    Vector3 corner{center.x + (i & 1 ? h.x : -h.x), center.y + (i & 2 ? h.y : -h.y), center.z + (i & 4 ? h.z : -h.z)};
    Vector3 w = t->TransformPoint(corner);
    if (i == 0) {
      lo = hi = w;
    } else {
      lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
      hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
  }
  return {(lo + hi) * 0.5f, hi - lo};
}

}  // namespace engine
