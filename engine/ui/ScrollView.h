// Scrolls the content of a clipping panel on the same object by dragging, the scroll wheel,
// momentum and code.
//
// Content moves by shifting the panel (Panel::ShiftContent), so its bounds in the panel's space
// stay put and are measured once (bounds(), again after InvalidateBounds, which layouts call).
// Dragging moves the content with the pointer along the allowed axes (movement); past the ends
// it follows at half speed when restricted. Letting go: with momentum the content keeps gliding
// and slows down (dampenStrength per second); with restrictWithinPanel it springs back inside
// the view (MomentumAndSpring) or is put back at once (other effects). The relative position
// (GetDragAmount / SetDragAmount, 0..1 on each axis) is 0 with the content's start (top, left)
// at the view's start and 1 with its end at the view's end; the scroll bars show it.
//
// Notifications: onDragStarted / onDragFinished around a drag, onMomentumMove each frame it
// glides, onStoppedMoving when it comes to rest, onSpringDirection(1 head, 2 tail) when it springs
// back from beyond the start or the end, onContentGoToEnd(1 head, 2 tail) when a drag or glide
// reaches the start or the end.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Object.h"
#include "engine/ui/EventReceiver.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Panel;

class ScrollView : public Behaviour, public EventReceiver {
 public:
  enum class Movement { Horizontal, Vertical, Unrestricted, Custom };
  enum class DragEffect { None, Momentum, MomentumAndSpring };
  enum SpringDirection { kNone = 0, kHead = 1, kTail = 2 };

  ScrollView() = default;
  std::string TypeName() const override { return "UIScrollView"; }
  bool WantsLateUpdate() const override { return true; }
  bool WantsUpdate() const override { return false; }

  Movement movement = Movement::Horizontal;
  DragEffect dragEffect = DragEffect::MomentumAndSpring;
  bool restrictWithinPanel = true;
  bool disableDragIfFits = false;
  float scrollWheelFactor = 0.25f;
  float momentumAmount = 35;
  float dampenStrength = 9;
  Vector2 customMovement{1, 0};
  Pivot contentPivot = Pivot::TopLeft;
  Ref<ProgressBar> horizontalScrollBar, verticalScrollBar;

  Delegate<> onDragStarted, onDragFinished, onMomentumMove, onStoppedMoving;
  Delegate<int> onSpringDirection, onContentGoToEnd;

  Panel* panel() const;
  // Bounds of all widgets under the panel, in its space (measured when needed).
  virtual const Bounds& bounds();
  void InvalidateBounds() { boundsValid_ = false; }

  bool canMoveHorizontally() const;
  bool canMoveVertically() const;
  // The content is larger than the view along that axis.
  bool shouldMoveHorizontally();
  bool shouldMoveVertically();
  bool isDragging() const { return pressed_ && dragStarted_; }
  Vector3 currentMomentum() const { return momentum_; }

  // Moves the content by delta (panel space; only along allowed axes by the callers' choice).
  void MoveRelative(Vector3 delta);
  // Moves the content so that its bounds' minimum sits at pos (panel space).
  void MoveAbsolute(Vector3 pos);
  // Puts the content back inside the view: at once, or with a spring (MomentumAndSpring).
  // Returns true when it was outside.
  bool RestrictWithinBounds(bool instant, bool horizontal = true, bool vertical = true);
  void DisableSpring();
  void SetDragAmount(float x, float y, bool updateScrollbars = true);
  Vector2 GetDragAmount();
  // Back to the content's start (as placed by contentPivot).
  void ResetPosition();
  void UpdateScrollbars(bool recalculateBounds = true);

  // The pointer handling, called by the scroll view's own object or by drag forwarders on items.
  void Press(bool pressed);
  void Drag();
  void Scroll(float delta);

  void OnPress(bool pressed) override { Press(pressed); }
  void OnDrag(Vector2) override { Drag(); }
  void OnScroll(float delta) override { Scroll(delta); }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Called by the spring panel when it starts moving this view's content (gliding stops, so the
  // two never pull against each other) and when it has arrived.
  void SpringStarted();
  void SpringFinished();

 protected:
  Bounds bounds_;
  bool boundsValid_ = false;

 private:
  Vector3 Mask(Vector3 d) const;
  Vector2 ViewMin();
  Vector2 ViewMax();
  void CheckEnds();
  void StartSpring(Vector3 constraint);

  bool pressed_ = false, dragStarted_ = false, springing_ = false, moving_ = false;
  Vector3 momentum_, frameDrag_;
  Vector2 lastAmount_{-1, -1};
  bool ignoreBars_ = false;
};

// Put on items inside a scroll view: pressing and dragging them drags the scroll view.
class DragScrollView : public Behaviour, public EventReceiver {
 public:
  DragScrollView() = default;
  std::string TypeName() const override { return "UIDragScrollView"; }
  bool WantsUpdate() const override { return false; }

  Ref<ScrollView> scrollView;  // found above the object when not set

  void Start() override;
  void OnPress(bool pressed) override;
  void OnDrag(Vector2) override;
  void OnScroll(float delta) override;

 private:
  ScrollView* Find();
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::ScrollView::Movement, "Horizontal", "Vertical", "Unrestricted", "Custom")
UI_ENUM_NAMES(engine::ui::ScrollView::DragEffect, "None", "Momentum", "MomentumAndSpring")
