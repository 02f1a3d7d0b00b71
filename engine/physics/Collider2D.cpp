/*
 * Builds the world shapes of 2D colliders from their transforms and answers point, circle and box
 * overlap tests on them; shapes that just touch count as overlapping. Construction and destruction
 * keep each collider in the shared registry, whose raw pointers the physics code walks.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Registry2D.h"

namespace engine {
namespace {

float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

// An axis turned to point along z has almost no x/y length left; the fallback avoids dividing by
// it.
Vector2 Unit(Vector3 v, Vector2 fallback) {
  Vector2 p{v.x, v.y};
  float m = p.Magnitude();
  return m > 1e-6f ? p / m : fallback;
}

// The point of a box nearest to p.
Vector2 Nearest(const Shape2D& box, Vector2 p) {
  // Measures p along the box's axes and clamps to the half extents. With perpendicular axes a
  // point inside comes back unchanged, at distance zero.
  Vector2 d = p - box.center;
  float u = std::clamp(Dot(d, box.axisX), -box.half.x, box.half.x);
  float v = std::clamp(Dot(d, box.axisY), -box.half.y, box.half.y);
  return box.center + box.axisX * u + box.axisY * v;
}

// Half the length of a box's shadow on a unit axis.
float Reach(const Shape2D& box, Vector2 axis) {
  return box.half.x * std::fabs(Dot(box.axisX, axis)) + box.half.y * std::fabs(Dot(box.axisY, axis));
}

}  // namespace

bool Shape2D::Contains(Vector2 p) const {
  Vector2 d = p - center;
  if (circle) return Dot(d, d) <= radius * radius;
  return std::fabs(Dot(d, axisX)) <= half.x && std::fabs(Dot(d, axisY)) <= half.y;
}

bool Shape2D::OverlapsCircle(Vector2 c, float r) const {
  // The test below squares the reach, which would let a negative radius match like a positive one.
  if (r < 0) return false;
  Vector2 d = c - (circle ? center : Nearest(*this, c));
  float reach = circle ? radius + r : r;
  return Dot(d, d) <= reach * reach;
}

bool Shape2D::Overlaps(const Shape2D& o) const {
  if (circle) return o.OverlapsCircle(center, radius);
  if (o.circle) return OverlapsCircle(o.center, o.radius);
  // Separating axes of two boxes: the four edge directions.
  Vector2 d = o.center - center;
  // One axis with a gap proves the boxes apart. Two unaligned unit boxes 1.2 apart in x: 1.2 > 0.5
  // + 0.5, so no overlap.
  for (Vector2 axis : {axisX, axisY, o.axisX, o.axisY})
    if (std::fabs(Dot(d, axis)) > Reach(*this, axis) + Reach(o, axis)) return false;
  return true;
}

Collider2D::Collider2D() { physics2d::Colliders().push_back(this); }

Collider2D::~Collider2D() {
  auto& all = physics2d::Colliders();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Shape2D BoxCollider2D::WorldShape() const {
  const Transform* t = transform();
  Shape2D s;
  Vector3 c = t->TransformPoint({offset.x, offset.y, 0});
  Quaternion r = t->rotation();
  Vector3 scale = t->lossyScale();
  s.center = {c.x, c.y};
  s.axisX = Unit(r * Vector3{1, 0, 0}, {1, 0});
  s.axisY = Unit(r * Vector3{0, 1, 0}, {0, 1});
  // A mirrored object has a negative scale, yet half extents must not be negative: size 2 at scale
  // -3 gives 3.
  s.half = {std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f};
  return s;
}

Shape2D CircleCollider2D::WorldShape() const {
  const Transform* t = transform();
  Shape2D s;
  s.circle = true;
  Vector3 c = t->TransformPoint({offset.x, offset.y, 0});
  Vector3 scale = t->lossyScale();
  s.center = {c.x, c.y};
  s.radius = std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.y));
  return s;
}

}  // namespace engine
