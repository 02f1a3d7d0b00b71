/*
 * Stateless helpers for UI motion, widget bounds and coordinate conversion, working from their
 * arguments and the live scene. The spring and damping functions all rest on SpringFactor, so they
 * agree with each other for the same strength and dt. WorldToLocal projects a point to the screen
 * and passes it to ScreenToLocal, which picks its camera through CameraFor and maps the point into
 * the given transform's space. World bounds come from a recursive walk over the transforms.
 */
#include "engine/ui/UIMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Camera.h"

namespace engine::ui {

float UIMath::Lerp(float from, float to, float t) { return from + (to - from) * Clamp01(t); }
Vector3 UIMath::Lerp(Vector3 from, Vector3 to, float t) { return Vector3::Lerp(from, to, Clamp01(t)); }
Color UIMath::Lerp(Color from, Color to, float t) { return Color::Lerp(from, to, Clamp01(t)); }

float UIMath::InverseLerp(float from, float to, float value) {
  if (from == to) return 0;
  return Clamp01((value - from) / (to - from));
}

int UIMath::ClampIndex(int index, int count) {
  if (count <= 0) return -1;
  return std::clamp(index, 0, count - 1);
}

int UIMath::WrapIndex(int index, int count) {
  if (count <= 0) return -1;
  // % takes the sign of the dividend, so a negative remainder needs one count added: with count 5,
  // index -7 gives -2 and then 3.
  int r = index % count;
  return r < 0 ? r + count : r;
}

float UIMath::WrapAngle(float degrees) {
  // fmod of an infinity is NaN, so non-finite input goes back unchanged.
  if (!std::isfinite(degrees)) return degrees;
  float a = std::fmod(degrees, 360.0f);  // (-360, 360)
  // The uneven tests make the range half open: -180 becomes 180 while 180 stays, and 190 ends at
  // -170.
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  return a;
}

float UIMath::DeltaAngle(float fromDegrees, float toDegrees) { return WrapAngle(toDegrees - fromDegrees); }

float UIMath::SpringFactor(float strength, float dt) {
  // dt is tested before the infinite strength: infinity with dt 0 must give 0, and their product
  // would be NaN.
  if (dt <= 0 || strength <= 0) return 0;
  if (std::isinf(strength)) return 1;
  // -expm1 keeps the small factors of short frames exact.
  return static_cast<float>(-std::expm1(-static_cast<double>(strength) * dt));
}

float UIMath::SpringStep(float current, float target, float strength, float dt) {
  return current + (target - current) * SpringFactor(strength, dt);
}

Vector3 UIMath::SpringStep(Vector3 current, Vector3 target, float strength, float dt) {
  return current + (target - current) * SpringFactor(strength, dt);
}

float UIMath::Dampen(float speed, float strength, float dt) { return speed * (1 - SpringFactor(strength, dt)); }

Vector3 UIMath::Dampen(Vector3 speed, float strength, float dt) { return speed * (1 - SpringFactor(strength, dt)); }

Vector3 UIMath::DampedMove(Vector3 speed, float strength, float dt) {
  if (dt <= 0) return {};
  if (strength <= 0) return speed * dt;
  // With strength 10 and dt 0.1 the factor is about 0.632, so the move is about 0.063 × speed,
  // against 0.1 × speed undamped.
  return speed * (SpringFactor(strength, dt) / strength);
}

Bounds UIMath::WidgetBounds(const Transform* relativeTo, const Transform* content, bool considerInactive) {
  return CalculateRelativeWidgetBounds(relativeTo, content, considerInactive);
}

namespace {
void CollectWorld(const Transform* t, bool considerInactive, Bounds& b) {
  GameObject* go = t->gameObject();
  // An inactive object cuts off its whole branch, while a disabled widget is skipped alone and the
  // objects below it still count.
  if (!considerInactive && !go->activeSelf()) return;
  for (Widget* w : go->GetComponents<Widget>()) {
    if (!considerInactive && !w->enabled()) continue;
    for (const Vector3& c : w->worldCorners()) b.Encapsulate(c);
  }
  for (const Transform* c : t->children()) CollectWorld(c, considerInactive, b);
}
}  // namespace

Bounds UIMath::WorldWidgetBounds(const Transform* content, bool considerInactive) {
  Bounds b;
  if (!content) return b;
  CollectWorld(content, considerInactive, b);
  if (b.empty) b.min = b.max = content->position();
  return b;
}

Vector2 UIMath::PivotToOffset(Pivot p) { return PivotOffset(p); }

Pivot UIMath::OffsetToPivot(Vector2 offset) {
  // Rows count from the bottom, as y does: (0.2, 0.9) gives column 0 and row 2, TopLeft.
  auto side = [](float v) { return v < 1.0f / 3 ? 0 : v > 2.0f / 3 ? 2 : 1; };
  int x = side(offset.x), y = side(offset.y);
  static constexpr Pivot kByRow[3][3] = {
      {Pivot::BottomLeft, Pivot::Bottom, Pivot::BottomRight},
      {Pivot::Left, Pivot::Center, Pivot::Right},
      {Pivot::TopLeft, Pivot::Top, Pivot::TopRight},
  };
  return kByRow[y][x];
}

namespace {
const Camera* CameraFor(const Transform* relativeTo, const Camera* uiCamera) {
  if (uiCamera) return uiCamera;
  if (relativeTo && relativeTo->gameObject()) return Camera::FindCameraForLayer(relativeTo->gameObject()->layer());
  return nullptr;
}
}  // namespace

Vector3 UIMath::ScreenToLocal(Vector2 screen, const Transform* relativeTo, const Camera* uiCamera) {
  const Camera* cam = CameraFor(relativeTo, uiCamera);
  Vector3 world = cam ? cam->ScreenToWorldPoint(screen) : Vector3{screen.x, screen.y, 0};
  Vector3 local = relativeTo ? relativeTo->InverseTransformPoint(world) : world;
  local.z = 0;
  return local;
}

UIMath::Projected UIMath::WorldToLocal(Vector3 world, const engine::Camera* worldCamera, const Transform* relativeTo,
                                       const Camera* uiCamera) {
  Projected out;
  if (!worldCamera) return out;
  Vector3 screen = worldCamera->WorldToScreenPoint(world);
  out.inFront = screen.z > 0;
  // local is filled in even for a point behind the camera, so callers must test inFront before
  // using it.
  out.local = ScreenToLocal({screen.x, screen.y}, relativeTo, uiCamera);
  return out;
}

}  // namespace engine::ui
