/*
 * Resolves edge anchors to positions and decides when to do so. AnchorPoint turns its target into
 * four side midpoints, interpolates between two opposite ones, and falls back to the target's
 * position when there is no rectangle. UIRect runs the evaluation: UpdateAnchorsInternal first
 * updates targets that are rectangles, then calls OnAnchor, where a derived class can fetch its
 * edges through AnchoredEdges. The frame mark limits Update to one evaluation per frame, and the
 * pending flag carries a request until an evaluation clears it.
 */
#include "engine/ui/UIRect.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Root.h"

namespace engine::ui {

namespace {

// Not clamped, unlike UIMath::Lerp: a relative of 1.5 puts an edge half a width beyond the far
// side.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

std::array<Vector3, 4> SidesOf(const std::array<Vector3, 4>& c, const Transform* relativeTo) {
  // corners: bottom-left, top-left, top-right, bottom-right
  std::array<Vector3, 4> s{(c[0] + c[1]) * 0.5f, (c[1] + c[2]) * 0.5f, (c[2] + c[3]) * 0.5f, (c[3] + c[0]) * 0.5f};
  if (relativeTo)
    for (auto& v : s) v = relativeTo->InverseTransformPoint(v);
  return s;
}

// The screen in world space as a camera sees it.
std::array<Vector3, 4> CameraCorners(const Camera& cam) {
  auto w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
  return {cam.ScreenToWorldPoint({0, 0}), cam.ScreenToWorldPoint({0, h}), cam.ScreenToWorldPoint({w, h}),
          cam.ScreenToWorldPoint({w, 0})};
}

// The screen in world space as the root lays it out: activeHeight units tall, centred on the root.
std::array<Vector3, 4> RootCorners(const Root& root) {
  float h = static_cast<float>(root.activeHeight());
  // The max calls keep a zero screen size from dividing by zero. With activeHeight 720 on a
  // 1920×1080 screen, w is 1280 and the corners lie at ±640, ±360 around the root.
  float w = h * static_cast<float>(std::max(Screen::width, 1)) / static_cast<float>(std::max(Screen::height, 1));
  const Transform* t = root.transform();
  return {t->TransformPoint({-w / 2, -h / 2, 0}), t->TransformPoint({-w / 2, h / 2, 0}),
          t->TransformPoint({w / 2, h / 2, 0}), t->TransformPoint({w / 2, -h / 2, 0})};
}

}  // namespace

// ---------------------------------------------------------------- AnchorPoint

void AnchorPoint::Set(float rel, float abs) {
  relative = rel;
  // Rounds to the nearest whole unit with halves going up, for negative values too: 2.5 gives 3
  // and -2.5 gives -2.
  absolute = static_cast<int>(std::floor(abs + 0.5f));
}

void AnchorPoint::Set(Transform* t, float rel, float abs) {
  target = t;
  Set(rel, abs);
}

UIRect* AnchorPoint::rect() const {
  Transform* t = target.get();
  return t ? t->gameObject()->GetComponent<UIRect>() : nullptr;
}

std::optional<std::array<Vector3, 4>> AnchorPoint::GetSides(const Transform* relativeTo) const {
  Transform* t = target.get();
  if (!t) return std::nullopt;
  GameObject* go = t->gameObject();
  // The order is a priority: an object that carries both a UIRect and a Camera is measured by its
  // rectangle.
  if (auto* r = go->GetComponent<UIRect>()) return r->GetSides(relativeTo);
  if (auto* cam = go->GetComponent<Camera>()) return SidesOf(CameraCorners(*cam), relativeTo);
  if (auto* root = go->GetComponent<Root>()) return SidesOf(RootCorners(*root), relativeTo);
  return std::nullopt;
}

float AnchorPoint::Side(const Transform* relativeTo, bool horizontal) const {
  // Sides are indexed left 0, top 1, right 2, bottom 3, so x runs from 0 to 2 and y from 3 to 1.
  // With left at 100, right at 300 and relative 0.25, the result is 150.
  if (auto s = GetSides(relativeTo))
    return horizontal ? Lerp((*s)[0].x, (*s)[2].x, relative) : Lerp((*s)[3].y, (*s)[1].y, relative);
  Transform* t = target.get();
  if (!t) return 0;
  Vector3 p = relativeTo ? relativeTo->InverseTransformPoint(t->position()) : t->position();
  return horizontal ? p.x : p.y;
}

void AnchorPoint::SetHorizontal(const Transform* parent, float localPos) {
  // The inverse of placing the edge: if Side gives 150, a localPos of 162.4 stores 12. The
  // rounding can leave the edge up to half a unit from localPos. Without a target the offset is
  // left alone.
  if (target) absolute = static_cast<int>(std::floor(localPos - Side(parent, true) + 0.5f));
}

void AnchorPoint::SetVertical(const Transform* parent, float localPos) {
  if (target) absolute = static_cast<int>(std::floor(localPos - Side(parent, false) + 0.5f));
}

// ---------------------------------------------------------------- UIRect

std::array<Vector3, 4> UIRect::GetSides(const Transform* relativeTo) const {
  return SidesOf(worldCorners(), relativeTo);
}

UIRect* UIRect::parent() const {
  const Transform* t = transform();
  // The walk begins at the transform's parent, so a rectangle never finds itself.
  for (t = t ? t->parent() : nullptr; t; t = t->parent())
    if (auto* r = t->gameObject()->GetComponent<UIRect>()) return r;
  return nullptr;
}

Root* UIRect::root() const { return transform() ? Root::Find(transform()) : nullptr; }

Camera* UIRect::anchorCamera() const { return gameObject() ? Camera::FindCameraForLayer(gameObject()->layer()) : nullptr; }

float UIRect::cameraRayDistance() const {
  Camera* cam = anchorCamera();
  if (!cam || !transform()) return 0;
  const Transform* ct = cam->transform();
  Vector3 forward = ct->rotation() * Vector3{0, 0, 1};
  // The dot product with the unit forward vector measures depth along the view only; sideways
  // offset does not count, and an object behind the camera gives a negative value.
  return Vector3::Dot(transform()->position() - ct->position(), forward);
}

void UIRect::SetAnchor(Transform* t) {
  leftAnchor->target = t;
  rightAnchor->target = t;
  bottomAnchor->target = t;
  topAnchor->target = t;
  // With a null t nothing is evaluated, because UpdateAnchors returns early when no edge has a
  // target; the rectangle keeps its present place.
  ResetAndUpdateAnchors();
}

void UIRect::SetAnchor(Transform* t, int left, int bottom, int right, int top) {
  SetAnchor(t, 0.0f, left, 0.0f, bottom, 1.0f, right, 1.0f, top);
}

void UIRect::SetAnchor(Transform* t, float left, float bottom, float right, float top) {
  SetAnchor(t, left, 0, bottom, 0, right, 0, top, 0);
}

void UIRect::SetAnchor(Transform* t, float leftRelative, int leftAbsolute, float bottomRelative, int bottomAbsolute,
                       float rightRelative, int rightAbsolute, float topRelative, int topAbsolute) {
  leftAnchor->Set(t, leftRelative, static_cast<float>(leftAbsolute));
  bottomAnchor->Set(t, bottomRelative, static_cast<float>(bottomAbsolute));
  rightAnchor->Set(t, rightRelative, static_cast<float>(rightAbsolute));
  topAnchor->Set(t, topRelative, static_cast<float>(topAbsolute));
  ResetAndUpdateAnchors();
}

void UIRect::UpdateAnchors() {
  if (!isAnchored()) return;
  updateFrame_ = -1;
  pending_ = true;
  // Called directly rather than through Update, so neither the frame mark nor the updateAnchors
  // mode can hold it back.
  UpdateAnchorsInternal(Time::frameCount());
}

void UIRect::UpdateAnchorsInternal(int frame) {
  // Must be set before the loop. If A and B anchor to each other, A's evaluation updates B, B
  // finds A already marked and does not call back, so B works from A's position before this
  // evaluation.
  updateFrame_ = frame;
  pending_ = false;
  bool anchored = false;
  for (const auto* a : {leftAnchor.get(), bottomAnchor.get(), rightAnchor.get(), topAnchor.get()}) {
    if (!a->target) continue;
    anchored = true;
    // A target that is itself anchored goes first, so this frame sees where it is now. The frame
    // mark set above ends cycles.
    UIRect* r = a->rect();
    // Going through Update leaves the target its own mode: an OnStart target with nothing pending
    // is not evaluated again. Inactive or disabled targets are used where they stand.
    if (r && r != this && r->updateFrame_ != frame && r->isActiveAndEnabled()) r->Update();
  }
  if (anchored && canBeAnchored()) OnAnchor();
}

// Each edge is resolved alone, so anchoring one side changes the size. From left 0 and right 100,
// a left anchor resolving to 10 with absolute 5 gives left 15 and width 85.
UIRect::Edges UIRect::AnchoredEdges(const Transform* relativeTo, Edges e) const {
  if (leftAnchor->target) e.left = leftAnchor->Side(relativeTo, true) + static_cast<float>(leftAnchor->absolute);
  if (rightAnchor->target) e.right = rightAnchor->Side(relativeTo, true) + static_cast<float>(rightAnchor->absolute);
  if (bottomAnchor->target)
    e.bottom = bottomAnchor->Side(relativeTo, false) + static_cast<float>(bottomAnchor->absolute);
  if (topAnchor->target) e.top = topAnchor->Side(relativeTo, false) + static_cast<float>(topAnchor->absolute);
  return e;
}

void UIRect::OnEnable() {
  // Clearing the mark lets a rectangle that was evaluated, disabled and enabled again within one
  // frame be evaluated once more.
  updateFrame_ = -1;
  if (updateAnchors == AnchorUpdate::OnEnable) pending_ = true;
}

void UIRect::Start() {
  // Every mode evaluates once at the start, whenever its fields were set.
  pending_ = true;
}

void UIRect::Update() {
  int frame = Time::frameCount();
  if (updateFrame_ == frame) return;
  if (updateAnchors == AnchorUpdate::OnUpdate || pending_) UpdateAnchorsInternal(frame);
}

bool UIRect::WantsUpdate() const {
  // In the OnEnable and OnStart modes this turns false once the pending evaluation has run. A
  // request made with no targets does not count until an edge gets one.
  return (updateAnchors == AnchorUpdate::OnUpdate || pending_) && isAnchored();
}

}  // namespace engine::ui
