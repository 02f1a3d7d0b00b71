// 2D colliders: shapes in the world's x/y plane. The object's position, its rotation about z and
// its scale place the shape; a circle grows with the larger of the x and y scales.
//
// A contact between two colliders of different objects, at least one of them a trigger, both
// enabled on active objects, is a trigger contact. Physics2D tells both sides when one starts and
// when it ends (see Physics2D.h).
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"

namespace engine {

class Collider2D;

// Implemented by behaviours that want to hear of trigger contacts of their object's colliders.
// Every such behaviour on the object hears them, enabled or not.
class TriggerReceiver2D {
 public:
  virtual ~TriggerReceiver2D() = default;
  virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D* /*other*/) {}
};

// The world shape of a 2D collider: a box (centre, unit axes, half extents) or a circle.
struct Shape2D {
  bool circle = false;
  Vector2 center;
  Vector2 axisX{1, 0}, axisY{0, 1};
  Vector2 half;  // box
  float radius = 0;  // circle
  bool Contains(Vector2 p) const;
  bool Overlaps(const Shape2D& o) const;
  bool OverlapsCircle(Vector2 c, float r) const;
};

class Collider2D : public Behaviour {
 public:
  ~Collider2D() override;
  std::string TypeName() const override { return "Collider2D"; }
  bool WantsUpdate() const override { return false; }

  bool isTrigger = false;
  Vector2 offset;  // of the shape's centre, in the object's local space

  // Raised on this collider's side of a trigger contact with the other collider.
  Delegate<Collider2D*> triggerEntered;
  Delegate<Collider2D*> triggerExited;

  // Enabled, on an active object: the only colliders physics sees.
  bool simulated() const { return isActiveAndEnabled(); }
  virtual Shape2D WorldShape() const = 0;
  bool OverlapPoint(Vector2 p) const { return simulated() && WorldShape().Contains(p); }

 protected:
  Collider2D();
};

class BoxCollider2D final : public Collider2D {
 public:
  BoxCollider2D() = default;
  std::string TypeName() const override { return "BoxCollider2D"; }
  Vector2 size{1, 1};
  Shape2D WorldShape() const override;
};

class CircleCollider2D final : public Collider2D {
 public:
  CircleCollider2D() = default;
  std::string TypeName() const override { return "CircleCollider2D"; }
  float radius = 0.5f;
  Shape2D WorldShape() const override;
};

}  // namespace engine
