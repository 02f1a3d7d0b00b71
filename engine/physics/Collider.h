// 3D colliders: the volume an object takes up. There is no 3D simulation headless; scripts read a
// collider's world bounds and its trigger flag.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center, size;
  Vector3 extents() const { return size * 0.5f; }
  Vector3 min() const { return center - extents(); }
  Vector3 max() const { return center + extents(); }
  bool Contains(Vector3 p) const;
  bool Intersects(const Bounds& o) const;
  bool operator==(const Bounds&) const = default;
};

class Collider : public Behaviour {
 public:
  std::string TypeName() const override { return "Collider"; }
  bool WantsUpdate() const override { return false; }
  bool isTrigger = false;
  // The world-space box around the collider; empty (zero size at the origin) while the collider
  // is disabled or its object inactive.
  Bounds bounds() const;

 protected:
  Collider() = default;
  virtual Bounds WorldBounds() const;
};

// A box of `size` around `center`, both in the object's local space.
class BoxCollider final : public Collider {
 public:
  BoxCollider() = default;
  std::string TypeName() const override { return "BoxCollider"; }
  Vector3 center;
  Vector3 size{1, 1, 1};

 protected:
  Bounds WorldBounds() const override;
};

}  // namespace engine
