/*
 * Tracks the live cameras and converts points between world, viewport and pixel space. World and
 * screen meet in viewport space: a world point is turned into the camera's own axes, scaled by the
 * size of the view, then laid over the pixel rect, and the way back undoes these steps in reverse.
 * The aspect is worked out from the pixel rect on each call, so a new rect, target texture or
 * screen size counts at once.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// Live cameras in creation order.
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> all;
  return all;
}

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// A point exactly on the camera's plane has no perspective image; it is taken as this close.
constexpr float kMinDepth = 1e-6f;

// Keeps the sign, so a point just behind the plane still projects as one behind; zero counts as in
// front.
float SafeDepth(float z) {
  if (std::fabs(z) >= kMinDepth) return z;
  return z < 0 ? -kMinDepth : kMinDepth;
}

}  // namespace

Camera::Camera() { Cameras().push_back(this); }

Camera::~Camera() {
  auto& all = Cameras();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Clamps the edges, not the width, so a rect hanging over the border is cut off: x -0.25 with
// width 1 becomes x 0 with width 0.75. A negative width or height ends as 0.
void Camera::set_rect(Rect r) {
  float x0 = Clamp01(r.x), y0 = Clamp01(r.y);
  float x1 = Clamp01(r.x + r.width), y1 = Clamp01(r.y + r.height);
  rect_ = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect Camera::pixelRect() const {
  float w = targetTexture ? float(targetTexture->width()) : float(Screen::width);
  float h = targetTexture ? float(targetTexture->height()) : float(Screen::height);
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

float Camera::aspect() const {
  Rect p = pixelRect();
  return p.height > 0 ? p.width / p.height : 1.0f;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform* t = transform();
  Vector3 q = t->rotation().Inverse() * (world - t->position());
  float a = aspect();
  if (orthographic) {
    float h = 2 * orthographicSize;
    return {q.x / (h * a) + 0.5f, q.y / h + 0.5f, q.z};
  }
  float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
  float z = SafeDepth(q.z);
  // At 90 degrees and aspect 1, tanHalf is 1, so (5, 0, 10) in camera axes gives x = 5 / 10 * 0.5
  // + 0.5 = 0.75. Behind the camera the negative depth mirrors x and y. The z returned is the real
  // one, not the adjusted depth.
  return {q.x / (z * tanHalf * a) * 0.5f + 0.5f, q.y / (z * tanHalf) * 0.5f + 0.5f, q.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  float a = aspect();
  Vector3 q;
  if (orthographic) {
    float h = 2 * orthographicSize;
    q = {(v.x - 0.5f) * h * a, (v.y - 0.5f) * h, v.z};
  } else {
    float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    // Here v.z sets how wide the view is: x 0.75 at depth 10 gives back 0.25 * 2 * 10 = 5. At
    // depth 0 every viewport point lands on the camera's position.
    q = {(v.x - 0.5f) * 2 * v.z * tanHalf * a, (v.y - 0.5f) * 2 * v.z * tanHalf, v.z};
  }
  const Transform* t = transform();
  return t->position() + t->rotation() * q;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  Rect p = pixelRect();
  return {p.x + v.x * p.width, p.y + v.y * p.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  Rect p = pixelRect();
  // An empty rect divides by 1 instead of 0, which keeps the result finite.
  float w = p.width > 0 ? p.width : 1, h = p.height > 0 ? p.height : 1;
  return {(s.x - p.x) / w, (s.y - p.y) / h, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Camera* Camera::main() {
  for (Camera* c : Cameras())
    if (c->isActiveAndEnabled() && c->gameObject()->tag() == "MainCamera") return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Cameras())
    if (c->isActiveAndEnabled()) out.push_back(c);
  // The sort must be stable: a plain one could swap cameras of equal depth.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

}  // namespace engine
