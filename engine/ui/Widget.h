// The base of everything the toolkit draws or hit-tests: a rectangle of width × height units
// placed around its transform by its pivot, with a depth (order inside its panel), a colour and
// an alpha that multiplies with the alpha of the widget or panel above it.
//
// The rectangle in local space runs from -pivotOffset × size to (1 - pivotOffset) × size; the
// pivot offset is the pivot's place as a fraction of the size, y counted from the bottom
// (TopLeft = (0, 1), Center = (0.5, 0.5), BottomRight = (1, 0)). Changing the pivot keeps the
// transform where it is and moves the rectangle around it.
//
// A plain widget draws nothing; it serves as a container, an alpha group or a hit area. Hit
// tests (the UI camera) consider widgets whose raycastTarget is set. Its edges may follow other
// objects (anchors, UIRect.h).
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/Held.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/ui/Fields.h"
#include "engine/ui/UIRect.h"

namespace engine::ui {

enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
Vector2 PivotOffset(Pivot p);

enum class AspectRatioSource { Free, BasedOnWidth, BasedOnHeight };

class Panel;

class Widget : public UIRect {
 public:
  static constexpr int kMinSize = 2;

  Widget() = default;
  std::string TypeName() const override { return "UIWidget"; }

  int width() const { return width_; }
  void set_width(int w) { SetDimensions(w, height_); }
  int height() const { return height_; }
  void set_height(int h) { SetDimensions(width_, h); }
  // Sizes below kMinSize are raised to it; the aspect-ratio setting may adjust the other side.
  void SetDimensions(int w, int h);
  Vector2 localSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

  Pivot pivot() const { return pivot_; }
  void set_pivot(Pivot p) { pivot_ = p; }
  Vector2 pivotOffset() const { return PivotOffset(pivot_); }

  int depth() const { return depth_; }
  void set_depth(int d) { depth_ = d; }

  Color color() const { return color_; }
  virtual void set_color(Color c) { color_ = c; }
  float alpha() const override { return color_.a; }
  void set_alpha(float a) override { color_.a = a; }
  // Own alpha times the final alpha of the nearest widget or panel on this object or above.
  float finalAlpha() const override;

  AspectRatioSource keepAspectRatio = AspectRatioSource::Free;
  float aspectRatio = 1;  // width / height
  // The part of the rectangle that is drawn, as fractions (x0, y0, x1, y1); bars use it.
  Vector4 drawRegion{0, 0, 1, 1};
  bool raycastTarget = false;
  // Optional finer hit test in world space after the rectangle test.
  std::function<bool(Vector3)> hitCheck;
  // Raised when the width or height changed (and only then: not for colour, depth or pivot).
  Delegate<> onChange;
  // Raised for each widget the draw list holds, after the whole list is built: the widget, the
  // world corners of its drawn rectangle (bottom-left, top-left, top-right, bottom-right) and the
  // colour it is drawn with (its alpha the final alpha).
  Delegate<Widget*, const std::vector<Vector3>&, Color> onPostFill;
  // The widget's own material (none: the default of its kind). A widget with one is drawn in a
  // draw call of its own, whose material starts as a copy of it (DrawList.h).
  Held<Material> material;
  // The draw hook: raised for each widget the draw list holds, after the whole list is built and
  // the onPostFill handlers ran, with the material of the draw call that draws it. A draw call
  // keeps its material from one list to the next while it draws the same thing; handlers may
  // write their values into it.
  Delegate<Material*> onRender;

  // Corners in order bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> localCorners() const override;
  std::array<Vector3, 4> worldCorners() const override;
  // The drawn rectangle (after drawRegion) in local space as (x0, y0, x1, y1).
  Vector4 drawingDimensions() const;
  // True when the world point lies inside the rectangle (tested in local space) and hitCheck agrees.
  bool ContainsWorldPoint(Vector3 world) const;

  // Nearest enabled panel on this object or above; none when the widget is not under a panel.
  Panel* panel() const;
  // Would be drawn now: active and enabled, something to draw, not clipped out, not transparent.
  bool isVisible() const;
  // Whether this kind of widget produces geometry (a plain widget does not).
  virtual bool HasGeometry() const { return false; }
  // Widgets drawn one after another with the same key share a draw call.
  virtual std::string MaterialKey() const { return {}; }
  // Sets the size from the content (sprite, texture, text); the base does nothing.
  virtual void MakePixelPerfect() {}

 protected:
  // Anchored edges become the position (through the pivot) and the size.
  void OnAnchor() override;
  // Called after the width or height changed (before onChange).
  virtual void OnDimensionsChanged() {}
  // Sets the size without the change hook (for widgets that size themselves from content).
  void SetSizeQuietly(int w, int h);

 private:
  int width_ = 100, height_ = 100;
  Pivot pivot_ = Pivot::Center;
  int depth_ = 0;
  Color color_ = Color::white();
};

// Alpha of the nearest widget or panel on `from` or above (1 when there is none).
float InheritedAlpha(const Transform* from);

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::Pivot, "TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom",
              "BottomRight")
UI_ENUM_NAMES(engine::ui::AspectRatioSource, "Free", "BasedOnWidth", "BasedOnHeight")
