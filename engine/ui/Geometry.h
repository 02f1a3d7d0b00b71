// Bounds of widgets, for layouts (tables), scroll views and hit areas.
#pragma once
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine::ui {

struct Bounds {
  Vector3 min, max;
  bool empty = true;
  Vector3 center() const { return (min + max) * 0.5f; }
  Vector3 size() const { return max - min; }
  void Encapsulate(Vector3 p);
};

// Bounds of every widget on content and below it, in the space of relativeTo. Inactive objects
// and disabled widgets count only with considerInactive. Without widgets: an empty box at
// content's position.
Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content,
                                     bool considerInactive = false);

}  // namespace engine::ui
