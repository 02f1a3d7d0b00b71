// A panel groups the widgets below it for drawing: panels are drawn in order of their depth
// (over the whole screen, not by hierarchy), and the widgets of one panel in order of their
// depth. Its alpha multiplies into every widget below it. A clipping panel shows only what lies
// inside its clip region: baseClipRegion (centre x, centre y, width, height in the panel's
// space) moved by clipOffset, with soft edges clipSoftness wide on the inside. Scrolling a panel
// moves its transform and its clip offset in opposite directions, so the window stays on screen
// while the content slides (ShiftContent).
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/ui/Fields.h"
#include "engine/ui/UIRect.h"

namespace engine::ui {

class Widget;
struct DrawEntry;

enum class Clipping { None, SoftClip, ConstrainButDontClip };
// Automatic: draw calls continue the running render queue; StartAt: they start at
// startingRenderQueue and go on from there; Explicit: all of them use startingRenderQueue.
enum class RenderQueue { Automatic, StartAt, Explicit };

class Panel : public UIRect {
 public:
  static constexpr int kFirstRenderQueue = 3000;

  Panel() = default;
  std::string TypeName() const override { return "UIPanel"; }

  int depth() const { return depth_; }
  void set_depth(int d) { depth_ = d; }
  float alpha() const override { return alpha_; }
  void set_alpha(float a) override { alpha_ = Clamp01(a); }
  // Own alpha times the final alpha of the nearest widget or panel above.
  float finalAlpha() const override;

  RenderQueue renderQueue = RenderQueue::Automatic;
  int startingRenderQueue = kFirstRenderQueue;

  Clipping clipping = Clipping::None;
  bool hasClipping() const { return clipping == Clipping::SoftClip; }
  Vector4 baseClipRegion() const { return baseClipRegion_; }
  void set_baseClipRegion(Vector4 r);
  Vector2 clipOffset() const { return clipOffset_; }
  void set_clipOffset(Vector2 o);
  Vector2 clipSoftness;
  // Clipping panels from this one up through its parents.
  int clipCount() const;
  // The region in the panel's space (centre x, centre y, width, height): the clip region moved by
  // the clip offset, or, without clipping, the screen as the UI camera sees it.
  Vector4 finalClipRegion() const;
  // Corners of the final clip region in the panel's space and in world space: bottom-left,
  // top-left, top-right, bottom-right.
  std::array<Vector3, 4> localCorners() const override;
  std::array<Vector3, 4> worldCorners() const override;
  // Only a clipping panel moves its clip region with its anchors.
  bool canBeAnchored() const override { return clipping != Clipping::None; }

  // Not clipped out by this panel or any clipping panel above it.
  bool IsVisible(const Widget* w) const;
  bool IsVisible(const std::array<Vector3, 4>& worldCorners) const;
  bool IsVisible(Vector3 worldPoint) const;

  // The move (in the panel's space) that brings content spanning min..max inside the region
  // (inset by the softness). Content larger than the region is only kept from leaving a gap;
  // smaller content is placed by pivotWhenSmaller (a pivot offset: (0, 1) = top-left).
  Vector3 CalculateConstrainOffset(Vector2 min, Vector2 max, Vector2 pivotWhenSmaller = {0, 1}) const;

  // Moves the content by delta (panel space) while the window stays: the transform moves by delta
  // and the clip offset by -delta. Raises onClipMove.
  void ShiftContent(Vector3 delta);

  Panel* parentPanel() const;
  // Raised when the clip offset or region changed.
  Delegate<Panel*> onClipMove;

  // Hooks of the draw list (DrawList.h); each build of the list may raise them.
  // The material of each of the panel's draw calls: given the call's first widget and the
  // material key the list would use, returns the key to use (batching still goes by the widgets'
  // own keys). Asked while the list is built: it must not change the tree.
  std::function<std::string(Widget*, const std::string&)> onCreateMaterial;
  // Raised with the new queue when the render queue of the panel's first draw call differs from
  // the one it had in the last list that drew the panel (also the first time it is drawn).
  Delegate<int> onRenderQueueChanged;
  // Raised after the list is built, once per panel that has widgets in it.
  Delegate<> onGeometryUpdated;
  // The render queue of the panel's first draw call in the last list that drew it; -1 before.
  int drawnRenderQueue() const { return drawnRenderQueue_; }

  // Nearest enabled panel on t or above.
  static Panel* Find(const Transform* t);

 protected:
  // Anchored edges (in the panel's space) become the clip region.
  void OnAnchor() override;

 private:
  int depth_ = 0;
  float alpha_ = 1;
  Vector4 baseClipRegion_{0, 0, 300, 200};
  Vector2 clipOffset_;
  int drawnRenderQueue_ = -1;
  friend std::vector<DrawEntry> BuildDrawList();
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::Clipping, "None", "SoftClip", "ConstrainButDontClip")
UI_ENUM_NAMES(engine::ui::RenderQueue, "Automatic", "StartAt", "Explicit")
