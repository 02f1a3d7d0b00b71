// The common base of widgets and panels: a rectangle on a scene object whose four edges may be
// anchored to other objects.
//
// Each edge has an AnchorPoint {target, relative, absolute}. With a target, the edge follows a
// side of the target's rectangle:
//   left   = target.left   + relative × target.width  + absolute   (relative 0 = left, 1 = right)
//   bottom = target.bottom + relative × target.height + absolute   (relative 0 = bottom, 1 = top)
// and the same for right and top. The target's rectangle is a widget's corners, a panel's clip
// region (the screen as its camera sees it when it does not clip), the screen when the target is
// a UI camera, or the screen in root units around the root when the target is a UI root. A target
// with none of these counts as a point: its position plus the absolute offset. An edge without a
// target (or whose target was destroyed) stays where it is.
//
// Edges are computed in the space of the rectangle's parent (a panel: in its own space, then moved
// into baseClipRegion). A widget takes the result as its position (through its pivot) and size; a
// clipping panel as its clip region; a panel that does not clip ignores its anchors.
//
// updateAnchors says when the anchors are evaluated: OnUpdate every frame (targets that are
// rectangles are brought up to date first within the frame), OnEnable at the start and once after
// each enabling, OnStart once when the component starts. SetAnchor, UpdateAnchors and ResetAndUpdateAnchors
// evaluate at once whatever the setting.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Fields.h"

namespace engine::ui {

class UIRect;
class Camera;
class Root;

enum class AnchorUpdate { OnEnable, OnUpdate, OnStart };

struct AnchorPoint {
  AnchorPoint() = default;
  explicit AnchorPoint(float rel) : relative(rel) {}

  Ref<Transform> target;
  float relative = 0;  // 0..1 across the target's side
  int absolute = 0;    // units added after the relative part

  void Set(float rel, float abs);
  void Set(Transform* t, float rel, float abs);
  // The widget or panel on the target; none for other targets or none at all.
  UIRect* rect() const;
  // The target's sides (midpoints of left, top, right, bottom) in relativeTo's space (world space
  // without one); none when the target is gone or is a plain point.
  std::optional<std::array<Vector3, 4>> GetSides(const Transform* relativeTo) const;
  // Keeps relative and sets absolute so that the edge lies at localPos (in parent's space).
  void SetHorizontal(const Transform* parent, float localPos);
  void SetVertical(const Transform* parent, float localPos);
  // Where the edge lies in relativeTo's space before the absolute part (0 without a target).
  float Side(const Transform* relativeTo, bool horizontal) const;
};

class UIRect : public Behaviour {
 public:
  std::string TypeName() const override { return "UIRect"; }

  // Never null; a script or a template may put another anchor in place.
  std::shared_ptr<AnchorPoint> leftAnchor = std::make_shared<AnchorPoint>(0.0f);
  std::shared_ptr<AnchorPoint> rightAnchor = std::make_shared<AnchorPoint>(1.0f);
  std::shared_ptr<AnchorPoint> bottomAnchor = std::make_shared<AnchorPoint>(0.0f);
  std::shared_ptr<AnchorPoint> topAnchor = std::make_shared<AnchorPoint>(1.0f);
  AnchorUpdate updateAnchors = AnchorUpdate::OnUpdate;

  virtual float alpha() const = 0;
  virtual void set_alpha(float a) = 0;
  virtual float finalAlpha() const = 0;
  // Corners in order bottom-left, top-left, top-right, bottom-right.
  virtual std::array<Vector3, 4> localCorners() const = 0;
  virtual std::array<Vector3, 4> worldCorners() const = 0;
  // Midpoints of the left, top, right and bottom sides in relativeTo's space (world without one).
  virtual std::array<Vector3, 4> GetSides(const Transform* relativeTo) const;
  // Whether anchors do anything on this rectangle (a panel only anchors its clip region).
  virtual bool canBeAnchored() const { return true; }

  bool isAnchored() const { return isAnchoredHorizontally() || isAnchoredVertically(); }
  bool isAnchoredHorizontally() const { return leftAnchor->target || rightAnchor->target; }
  bool isAnchoredVertically() const { return bottomAnchor->target || topAnchor->target; }
  bool isFullyAnchored() const {
    return leftAnchor->target && rightAnchor->target && bottomAnchor->target && topAnchor->target;
  }
  // The nearest rectangle above this one; none at the top.
  UIRect* parent() const;
  Root* root() const;
  // The UI camera that sees this object's layer.
  Camera* anchorCamera() const;
  // Distance from the anchor camera to this object along the camera's view (0 without a camera).
  float cameraRayDistance() const;

  // Every edge to t with its current relative and absolute parts (none: no anchors).
  void SetAnchor(Transform* t);
  // Edges to t's sides (left and bottom at relative 0, right and top at 1) plus these offsets.
  void SetAnchor(Transform* t, int left, int bottom, int right, int top);
  // Edges to t at these relative places, no offsets.
  void SetAnchor(Transform* t, float left, float bottom, float right, float top);
  void SetAnchor(Transform* t, float leftRelative, int leftAbsolute, float bottomRelative, int bottomAbsolute,
                 float rightRelative, int rightAbsolute, float topRelative, int topAbsolute);
  // Asks for an evaluation at the next update whatever updateAnchors says.
  void ResetAnchors() { pending_ = true; }
  // Evaluates the anchors now.
  void UpdateAnchors();
  void ResetAndUpdateAnchors() {
    ResetAnchors();
    UpdateAnchors();
  }

  void OnEnable() override;
  void Start() override;
  void Update() override;
  bool WantsUpdate() const override;

 protected:
  UIRect() = default;
  // Edges in relativeTo's space: left, bottom, right, top.
  struct Edges {
    float left, bottom, right, top;
  };
  // The anchored edges, each unanchored one taken from current.
  Edges AnchoredEdges(const Transform* relativeTo, Edges current) const;
  // Applies the anchored edges to the rectangle.
  virtual void OnAnchor() = 0;

 private:
  void UpdateAnchorsInternal(int frame);
  int updateFrame_ = -1;
  bool pending_ = false;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::AnchorUpdate, "OnEnable", "OnUpdate", "OnStart")

