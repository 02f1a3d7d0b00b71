// A renderer that draws a polyline through its points, startWidth wide at the first point and
// endWidth at the last, its colour going from startColor to endColor. Headless it only keeps the
// values (for the scripts and the tests); a painting device draws it (engine/ui/DrawListQuads.h).
// Points are in world space, or in the object's space without useWorldSpace.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
 public:
  LineRenderer() = default;
  std::string TypeName() const override { return "LineRenderer"; }

  float startWidth = 1, endWidth = 1;
  Color startColor = Color::white(), endColor = Color::white();  // at the first and the last point
  bool useWorldSpace = true;

  int positionCount() const { return static_cast<int>(points_.size()); }
  // Grows with points at the origin or drops the last ones (negative counts as 0).
  void set_positionCount(int n) { points_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
  // Out of range: ignored (set) or the origin (get).
  void SetPosition(int index, Vector3 p) {
    if (index >= 0 && index < positionCount()) points_[static_cast<size_t>(index)] = p;
  }
  Vector3 GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? points_[static_cast<size_t>(index)] : Vector3{};
  }
  // Sets the first min(count, points.size()) points.
  void SetPositions(const std::vector<Vector3>& points) {
    size_t n = std::min(points.size(), points_.size());
    for (size_t i = 0; i < n; ++i) points_[i] = points[i];
  }
  const std::vector<Vector3>& positions() const { return points_; }

  // Puts the type in the component table (files: startWidth, endWidth, startColor, endColor, useWorldSpace).
  static void RegisterType();

 private:
  std::vector<Vector3> points_;
};

}  // namespace engine
