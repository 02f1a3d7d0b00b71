/*
 * Scrolls a panel's content by drag, wheel, scroll bars, momentum and springs. Every move ends in
 * MoveRelative, which shifts the panel and its clip offset and then updates the bars. Press, Drag
 * and release collect a speed that LateUpdate turns into a glide, while SpringPanel pulls content
 * back to its limits and reports its start and end to the view. ignoreBars_ breaks the loop
 * between bars and content, and pressed_, moving_ and springing_ decide which source of motion is
 * at work.
 */
#include "engine/ui/ScrollView.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Panel.h"
#include "engine/ui/SpringPanel.h"
#include "engine/ui/UIMath.h"

namespace engine::ui {

namespace {
constexpr float kStopSpeed = 1.0f;   // units per second below which gliding stops
constexpr float kSpringStrength = 13;
// Content that exceeds the view by no more than this counts as fitting, which also keeps
// GetDragAmount from dividing by almost zero.
constexpr float kEps = 0.001f;

// The object's address serves as its delegate key, so each view removes only its own handler from
// a shared bar.
std::uintptr_t Key(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
}  // namespace

Panel* ScrollView::panel() const { return gameObject() ? gameObject()->GetComponent<Panel>() : nullptr; }

// Measured on demand in the panel's own space. Scrolling moves the clip offset there and not the
// content, so the cache outlives a scroll; changed content needs InvalidateBounds.
const Bounds& ScrollView::bounds() {
  if (!boundsValid_) {
    Panel* p = panel();
    bounds_ = p ? CalculateRelativeWidgetBounds(p->transform(), p->transform()) : Bounds{};
    boundsValid_ = true;
  }
  return bounds_;
}

bool ScrollView::canMoveHorizontally() const {
  return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.x != 0);
}

bool ScrollView::canMoveVertically() const {
  return movement == Movement::Vertical || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.y != 0);
}

// The view is the clip region without its soft edges. In panel space it moves against the content,
// so it must be read again after each move.
Vector2 ScrollView::ViewMin() {
  Panel* p = panel();
  if (!p) return {};
  Vector4 r = p->finalClipRegion();
  return {r.x - r.z / 2 + p->clipSoftness.x, r.y - r.w / 2 + p->clipSoftness.y};
}

Vector2 ScrollView::ViewMax() {
  Panel* p = panel();
  if (!p) return {};
  Vector4 r = p->finalClipRegion();
  return {r.x + r.z / 2 - p->clipSoftness.x, r.y + r.w / 2 - p->clipSoftness.y};
}

bool ScrollView::shouldMoveHorizontally() {
  return bounds().size().x > ViewMax().x - ViewMin().x + kEps;
}

bool ScrollView::shouldMoveVertically() {
  return bounds().size().y > ViewMax().y - ViewMin().y + kEps;
}

// Custom movement weighs each axis rather than switching it: weight 0.5 turns a drag of 10 into 5.
// Depth is dropped in all modes.
Vector3 ScrollView::Mask(Vector3 d) const {
  switch (movement) {
    case Movement::Horizontal: return {d.x, 0, 0};
    case Movement::Vertical: return {0, d.y, 0};
    case Movement::Unrestricted: return {d.x, d.y, 0};
    case Movement::Custom: return {d.x * customMovement.x, d.y * customMovement.y, 0};
  }
  return {};
}

void ScrollView::MoveRelative(Vector3 delta) {
  Panel* p = panel();
  // A zero move stops here, so neither onClipMove nor the bars are triggered.
  if (!p || delta == Vector3{}) return;
  p->ShiftContent(delta);
  UpdateScrollbars(false);
}

void ScrollView::MoveAbsolute(Vector3 pos) {
  const Bounds& b = bounds();
  MoveRelative(pos - b.min);
}

// Returns true when a correction was made or a spring was started towards it. Axes that are not
// asked for, or cannot move, are left out, and a remainder of up to 0.1 units is accepted as in
// place.
bool ScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
  Panel* p = panel();
  if (!p) return false;
  const Bounds& b = bounds();
  Vector2 po = PivotOffset(contentPivot);
  Vector3 c = p->CalculateConstrainOffset({b.min.x, b.min.y}, {b.max.x, b.max.y}, po);
  if (!horizontal || !canMoveHorizontally()) c.x = 0;
  if (!vertical || !canMoveVertically()) c.y = 0;
  if (c.Magnitude() <= 0.1f) return false;
  if (!instant && dragEffect == DragEffect::MomentumAndSpring) {
    StartSpring(c);
  } else {
    MoveRelative(c);
    momentum_ = {};
  }
  return true;
}

// A positive y correction closes a gap at the top and a negative x one a gap at the left, so both
// report kHead. The vertical axis decides when both need correcting.
void ScrollView::StartSpring(Vector3 c) {
  int dir = kNone;
  if (std::fabs(c.y) > 0.1f)
    dir = c.y > 0 ? kHead : kTail;
  else if (std::fabs(c.x) > 0.1f)
    dir = c.x < 0 ? kHead : kTail;
  Transform* t = transform();
  // The spring works on localPosition, so the correction is converted to the parent's space just
  // as ShiftContent does.
  Vector3 target = t->localPosition() + t->localRotation() * Vector3::Scale(t->localScale(), c);
  momentum_ = {};
  springing_ = true;
  SpringPanel::Begin(gameObject(), target, kSpringStrength);
  onSpringDirection.Invoke(dir);
}

// Stops the spring where it is, without raising onStoppedMoving, since the callers go on to move
// or hold the content.
void ScrollView::DisableSpring() {
  if (auto* sp = gameObject()->GetComponent<SpringPanel>()) sp->set_enabled(false);
  springing_ = false;
}

// SpringPanel::Begin calls this for any spring on the object, so a spring started from elsewhere
// also ends a glide.
void ScrollView::SpringStarted() {
  momentum_ = {};
  moving_ = false;
  springing_ = true;
}

void ScrollView::SpringFinished() {
  springing_ = false;
  onStoppedMoving.Invoke();
}

// Gives 0 at the left or top and 1 at the right or bottom. Content 0..300 with the view at
// 100..200 gives 100 / 200 = 0.5. Content pulled past an end gives a value outside 0..1, and an
// axis that fits stays 0.
Vector2 ScrollView::GetDragAmount() {
  const Bounds& b = bounds();
  Vector2 vmin = ViewMin(), vmax = ViewMax();
  Vector2 out;
  float extraX = b.size().x - (vmax.x - vmin.x), extraY = b.size().y - (vmax.y - vmin.y);
  if (extraX > kEps) out.x = (vmin.x - b.min.x) / extraX;
  if (extraY > kEps) out.y = (b.max.y - vmax.y) / extraY;
  return out;
}

void ScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
  const Bounds& b = bounds();
  Vector2 vmin = ViewMin(), vmax = ViewMax();
  float extraX = b.size().x - (vmax.x - vmin.x), extraY = b.size().y - (vmax.y - vmin.y);
  Vector3 rel;
  // The reverse of GetDragAmount: with content 0..300, the view at 0..100 and x 0.5, the move is 0
  // - (0 + 100) = -100, which brings the view to 100..200.
  if (canMoveHorizontally() && extraX > kEps) rel.x = vmin.x - (b.min.x + Clamp01(x) * extraX);
  if (canMoveVertically() && extraY > kEps) rel.y = vmax.y - (b.max.y - Clamp01(y) * extraY);
  DisableSpring();
  // MoveRelative would write to the bars even when the caller asked for no update. The old flag is
  // restored because this may run inside a call that already set it.
  bool saved = ignoreBars_;
  ignoreBars_ = true;
  MoveRelative(rel);
  ignoreBars_ = saved;
  if (updateScrollbars) UpdateScrollbars(false);
}

void ScrollView::ResetPosition() {
  Vector2 po = PivotOffset(contentPivot);
  InvalidateBounds();
  // The pivot counts y from the bottom but the drag amount from the top, so a top pivot of 1
  // becomes 0.
  SetDragAmount(po.x, 1 - po.y, true);
}

void ScrollView::UpdateScrollbars(bool recalculateBounds) {
  if (ignoreBars_) return;
  if (recalculateBounds) InvalidateBounds();
  if (!horizontalScrollBar && !verticalScrollBar) return;
  Vector2 a = GetDragAmount();
  // Setting a bar raises its onChange, which would scroll the content again; the handler from
  // OnEnable returns while this flag is set.
  ignoreBars_ = true;
  if (ProgressBar* h = horizontalScrollBar.get()) h->set_value(a.x);
  if (ProgressBar* v = verticalScrollBar.get()) v->set_value(a.y);
  ignoreBars_ = false;
}

void ScrollView::OnEnable() {
  for (ProgressBar* bar : {horizontalScrollBar.get(), verticalScrollBar.get()}) {
    if (!bar) continue;
    // Removing first keeps a repeated enable from registering the handler twice.
    bar->onChange.RemoveKey(Key(this));
    bar->onChange.Add(
        [this] {
          if (ignoreBars_) return;
          // Starts from the current amounts, so an axis without a bar keeps its place.
          Vector2 a = GetDragAmount();
          if (ProgressBar* h = horizontalScrollBar.get()) a.x = h->value();
          if (ProgressBar* v = verticalScrollBar.get()) a.y = v->value();
          SetDragAmount(a.x, a.y, false);
        },
        Key(this));
  }
}

void ScrollView::OnDisable() {
  for (ProgressBar* bar : {horizontalScrollBar.get(), verticalScrollBar.get()})
    if (bar) bar->onChange.RemoveKey(Key(this));
  pressed_ = dragStarted_ = false;
  momentum_ = frameDrag_ = {};
}

void ScrollView::Press(bool pressed) {
  if (!isActiveAndEnabled()) return;
  if (pressed) {
    // A refused press leaves pressed_ false, so the drags and the release that follow are ignored
    // too.
    if (disableDragIfFits && !(canMoveHorizontally() && shouldMoveHorizontally()) &&
        !(canMoveVertically() && shouldMoveVertically()))
      return;
    DisableSpring();
    pressed_ = true;
    dragStarted_ = moving_ = false;
    momentum_ = frameDrag_ = {};
    lastAmount_ = GetDragAmount();
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  float dt = Time::unscaledDeltaTime();
  // Drag moves since the last LateUpdate still count: 10 units in 0.02 s is 500 per second, which
  // averages with a momentum of 300 to 400.
  if (dt > 0) momentum_ = Vector3::Lerp(momentum_, frameDrag_ / dt, 0.5f);
  frameDrag_ = {};
  // A momentumAmount of 35 keeps the speed as it is; smaller values shorten the glide.
  momentum_ = dragEffect == DragEffect::None ? Vector3{} : momentum_ * (momentumAmount / 35.0f);
  bool wasDragged = dragStarted_;
  dragStarted_ = false;
  // This must come before moving_ is set: any correction clears the momentum, so content outside
  // its limits springs or snaps back instead of gliding.
  if (restrictWithinPanel) RestrictWithinBounds(dragEffect == DragEffect::None);
  if (wasDragged) onDragFinished.Invoke();
  moving_ = momentum_.Magnitude() >= kStopSpeed;
  // Raised here only when neither a glide nor a spring follows; otherwise the end of that motion
  // raises it.
  if (wasDragged && !moving_ && !springing_) onStoppedMoving.Invoke();
}

void ScrollView::Drag() {
  if (!pressed_ || !isActiveAndEnabled() || !Camera::currentTouch) return;
  Panel* p = panel();
  if (!p) return;
  const MouseOrTouch& t = *Camera::currentTouch;
  Camera* cam = Camera::current ? Camera::current : Camera::FindCameraForLayer(gameObject()->layer());
  if (!cam) return;
  Transform* pt = p->transform();
  // Both touch positions go through the same camera and transform, so their difference is the drag
  // in panel units, whatever the scale or rotation.
  Vector3 a = pt->InverseTransformPoint(cam->ScreenToWorldPoint(t.pos - t.delta));
  Vector3 b = pt->InverseTransformPoint(cam->ScreenToWorldPoint(t.pos));
  Vector3 d = Mask(b - a);
  if (!dragStarted_) {
    dragStarted_ = true;
    onDragStarted.Invoke();
  }
  if (restrictWithinPanel && dragEffect != DragEffect::None) {
    const Bounds& bb = bounds();
    Vector3 c = p->CalculateConstrainOffset({bb.min.x, bb.min.y}, {bb.max.x, bb.max.y}, PivotOffset(contentPivot));
    // Content already past its limit follows at half speed on that axis, which feels like
    // resistance.
    if (std::fabs(c.x) > 0.1f) d.x *= 0.5f;
    if (std::fabs(c.y) > 0.1f) d.y *= 0.5f;
  }
  // Several drags may arrive in one frame; their sum is turned into speed by LateUpdate or the
  // release.
  frameDrag_ = frameDrag_ + d;
  MoveRelative(d);
  if (restrictWithinPanel && dragEffect == DragEffect::None) RestrictWithinBounds(true);
  CheckEnds();
}

void ScrollView::Scroll(float delta) {
  if (!isActiveAndEnabled() || delta == 0) return;
  Vector2 vmin = ViewMin(), vmax = ViewMax();
  Vector3 d;
  // The wheel moves the vertical axis if it can, otherwise the horizontal one, by a share of the
  // view: delta 1 with factor 0.25 in a view 200 high moves the content down by 50.
  if (canMoveVertically())
    d.y = -delta * scrollWheelFactor * (vmax.y - vmin.y);
  else if (canMoveHorizontally())
    d.x = delta * scrollWheelFactor * (vmax.x - vmin.x);
  DisableSpring();
  // Taken before the move, so CheckEnds compares with the position just before this scroll.
  lastAmount_ = GetDragAmount();
  MoveRelative(d);
  if (restrictWithinPanel) RestrictWithinBounds(true);
  CheckEnds();
}

// Reports an end only on the step that reaches it: going from 0.9 to 1.02 raises kTail, and going
// on to 1.05 raises nothing. lastAmount_ is updated even for axes that are not checked.
void ScrollView::CheckEnds() {
  Vector2 a = GetDragAmount();
  auto check = [this](float now, float before) {
    if (now <= 0 && before > 0) onContentGoToEnd.Invoke(kHead);
    if (now >= 1 && before < 1) onContentGoToEnd.Invoke(kTail);
  };
  if (canMoveVertically() && shouldMoveVertically()) check(a.y, lastAmount_.y);
  if (canMoveHorizontally() && shouldMoveHorizontally()) check(a.x, lastAmount_.x);
  lastAmount_ = a;
}

void ScrollView::LateUpdate() {
  float dt = Time::unscaledDeltaTime();
  if (pressed_) {
    // With the finger held still the frame's drag is zero and the momentum halves each frame, 400
    // to 200 to 100, so a pause before the release leaves little glide.
    if (dt > 0) momentum_ = Vector3::Lerp(momentum_, frameDrag_ / dt, 0.5f);
    frameDrag_ = {};
    return;
  }
  if (!moving_ || springing_) return;
  // The distance of this frame under damping, so a glide goes as far at any frame rate.
  MoveRelative(UIMath::DampedMove(momentum_, dampenStrength, dt));
  onMomentumMove.Invoke();
  momentum_ = UIMath::Dampen(momentum_, dampenStrength, dt);
  CheckEnds();
  if (restrictWithinPanel) {
    const Bounds& b = bounds();
    Panel* p = panel();
    Vector3 c = p ? p->CalculateConstrainOffset({b.min.x, b.min.y}, {b.max.x, b.max.y}, PivotOffset(contentPivot))
                  : Vector3{};
    // Only axes the view may move along can end the glide; an offset on a locked axis could not be
    // corrected.
    if (std::fabs(Mask(c).x) > 0.1f || std::fabs(Mask(c).y) > 0.1f) {
      moving_ = false;
      RestrictWithinBounds(dragEffect != DragEffect::MomentumAndSpring);
      // When a spring has taken over, SpringFinished raises this event at its end instead.
      if (!springing_) onStoppedMoving.Invoke();
      return;
    }
  }
  if (momentum_.Magnitude() < kStopSpeed) {
    momentum_ = {};
    moving_ = false;
    onStoppedMoving.Invoke();
  }
}

// ---------------------------------------------------------------- DragScrollView

ScrollView* DragScrollView::Find() {
  // The nearest view on this object or above is remembered; while none is found, each event
  // searches again.
  if (!scrollView)
    for (Transform* t = transform(); t; t = t->parent())
      if (auto* sv = t->gameObject()->GetComponent<ScrollView>()) {
        scrollView = sv;
        break;
      }
  return scrollView.get();
}

void DragScrollView::Start() { Find(); }

void DragScrollView::OnPress(bool pressed) {
  if (ScrollView* sv = Find()) sv->Press(pressed);
}

void DragScrollView::OnDrag(Vector2) {
  if (ScrollView* sv = Find()) sv->Drag();
}

void DragScrollView::OnScroll(float delta) {
  if (ScrollView* sv = Find()) sv->Scroll(delta);
}

// ---------------------------------------------------------------- SpringPanel

SpringPanel* SpringPanel::Begin(GameObject* go, Vector3 pos, float strength) {
  if (!go) return nullptr;
  auto* sp = go->GetComponent<SpringPanel>();
  // An existing spring is reused and given the new target, so one object does not run two springs
  // against each other.
  if (!sp) sp = go->AddComponent<SpringPanel>();
  sp->target = pos;
  sp->strength = strength;
  sp->set_enabled(true);
  if (auto* sv = go->GetComponent<ScrollView>()) sv->SpringStarted();
  return sp;
}

void SpringPanel::Update() {
  Transform* t = transform();
  float dt = Time::unscaledDeltaTime();
  Vector3 before = t->localPosition();
  Vector3 after = UIMath::SpringStep(before, target, strength, dt);
  bool arrived = (target - after).Magnitude() < 0.01f;
  // The last step lands exactly on the target, so no remainder is left once the spring is switched
  // off.
  if (arrived) after = target;
  Vector3 moved = after - before;
  // The move in the panel's own space (what ShiftContent expects).
  Vector3 s = t->localScale();
  // Undoes the conversion in ShiftContent in reverse order, rotation first and then scale: a step
  // of 20 at scale 2 becomes 10. An axis with zero scale gets no move instead of a division by
  // zero.
  Vector3 inPanel = t->localRotation().Inverse() * moved;
  inPanel = {s.x != 0 ? inPanel.x / s.x : 0, s.y != 0 ? inPanel.y / s.y : 0, s.z != 0 ? inPanel.z / s.z : 0};
  auto* sv = gameObject()->GetComponent<ScrollView>();
  if (sv)
    sv->MoveRelative(inPanel);
  else if (auto* p = gameObject()->GetComponent<Panel>())
    p->ShiftContent(inPanel);
  else
    t->set_localPosition(after);
  if (!arrived) return;
  // Switched off before the events, so a handler that begins a new spring finds it still enabled
  // afterwards.
  set_enabled(false);
  if (sv) sv->SpringFinished();
  onFinished.Invoke();
}

}  // namespace engine::ui
