// Maths that screens need: interpolation, index and angle wrapping, springs and damping that give
// the same motion at any frame rate, widget bounds, pivots, and the conversions that put a widget
// under a pointer or over a 3-D object. Scripts reach it as the static class "UIMath".
#pragma once
#include "engine/core/Math.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Widget.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace engine::ui {

class Camera;

class UIMath {
 public:
  // ---- interpolation ----
  // from + (to - from) × t with t kept inside 0..1.
  static float Lerp(float from, float to, float t);
  static Vector3 Lerp(Vector3 from, Vector3 to, float t);
  static Color Lerp(Color from, Color to, float t);
  // Where value lies between from and to as 0..1 (0 when from == to).
  static float InverseLerp(float from, float to, float value);

  // ---- indexes (zero-based) and angles ----
  // index kept inside 0..count-1; -1 when count is 0 or less (there is no item).
  static int ClampIndex(int index, int count);
  // index wrapped around 0..count-1 (-1 → count-1, count → 0), for carousels; -1 when count <= 0.
  static int WrapIndex(int index, int count);
  // Degrees brought into (-180, 180].
  static float WrapAngle(float degrees);
  // The shortest turn from one angle to another, in (-180, 180].
  static float DeltaAngle(float fromDegrees, float toDegrees);

  // ---- springs and damping ----
  // Each closes a fixed share of the gap per second, so one step of dt equals n steps of dt / n
  // (up to rounding): the motion does not depend on the frame rate.
  //
  // The share of the gap to a target that a spring of `strength` closes in dt seconds:
  // 1 - e^(-strength·dt); 0 for dt <= 0, 1 for an infinite strength.
  static float SpringFactor(float strength, float dt);
  // One step of a spring from current toward target.
  static float SpringStep(float current, float target, float strength, float dt);
  static Vector3 SpringStep(Vector3 current, Vector3 target, float strength, float dt);
  // A speed after dt seconds of damping: speed × e^(-strength·dt).
  static float Dampen(float speed, float strength, float dt);
  static Vector3 Dampen(Vector3 speed, float strength, float dt);
  // How far something moving at `speed` and damped with `strength` travels in dt seconds (the
  // integral of the damped speed): speed × (1 - e^(-strength·dt)) / strength; speed × dt without
  // damping. Summed over frames it is the same distance whatever their length.
  static Vector3 DampedMove(Vector3 speed, float strength, float dt);

  // ---- bounds ----
  // Bounds of every widget on content and below it in relativeTo's space (see Geometry.h).
  static Bounds WidgetBounds(const Transform* relativeTo, const Transform* content, bool considerInactive = false);
  // The same in world space. Without widgets: an empty box at content's position.
  static Bounds WorldWidgetBounds(const Transform* content, bool considerInactive = false);

  // ---- pivots ----
  // The pivot's place as a fraction of the size, y from the bottom (TopLeft = (0, 1)).
  static Vector2 PivotToOffset(Pivot p);
  // The pivot nearest to a place: each axis below 1/3 is the low side, above 2/3 the high side,
  // else the middle.
  static Pivot OffsetToPivot(Vector2 offset);

  // ---- screen and world to UI ----
  // The point of the screen (pixels from the bottom left) in relativeTo's space, as the UI camera
  // sees it; z is 0 (the plane of relativeTo). Without a camera: the UI camera that draws
  // relativeTo's layer; without one of those the screen point is taken as a world point.
  static Vector3 ScreenToLocal(Vector2 screen, const Transform* relativeTo, const Camera* uiCamera = nullptr);
  // Where a world point seen by a scene camera lies in relativeTo's space (z 0), so a widget there
  // sits over it on screen; inFront is false when the point is behind the scene camera (or at its
  // eye), where no widget should show it.
  struct Projected {
    Vector3 local;
    bool inFront = false;
  };
  static Projected WorldToLocal(Vector3 world, const engine::Camera* worldCamera, const Transform* relativeTo,
                                const Camera* uiCamera = nullptr);
};

}  // namespace engine::ui
