// The common base of the image widgets (a sprite of an atlas, a texture): how the image covers
// the rectangle. Simple stretches it; Sliced keeps the borders and stretches the middle (drawn
// only with fillCenter); Tiled repeats it; Filled shows the part fillAmount (0..1) of it along
// fillDirection (invert fills from the other end, a radial fill turns the other way); flip
// mirrors it. A filled image with nothing to show draws nothing.
//
// On its own (type name UIBasicSprite) it has no image of its own: files and scripts reach the
// settings through it, the widgets that carry an image derive from it.
#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Fields.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

enum class SpriteType { Simple, Sliced, Tiled, Filled, Advanced };
enum class FillDirection { Horizontal, Vertical, Radial90, Radial180, Radial360 };
enum class Flip { Nothing, Horizontally, Vertically, Both };

class BasicSprite : public Widget {
 public:
  BasicSprite() = default;
  std::string TypeName() const override { return "UIBasicSprite"; }

  SpriteType type = SpriteType::Simple;
  FillDirection fillDirection = FillDirection::Radial360;
  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float v) { fillAmount_ = Clamp01(v); }
  bool invert = false;
  Flip flip = Flip::Nothing;
  bool fillCenter = true;

  bool HasGeometry() const override { return type != SpriteType::Filled || fillAmount_ > 0.001f; }

 protected:
  // Sliced and tiled images are laid out over whatever size they have: pixel-perfect sizing leaves them.
  bool KeepsSizeWhenPixelPerfect() const { return type == SpriteType::Sliced || type == SpriteType::Tiled; }

 private:
  float fillAmount_ = 1;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::SpriteType, "Simple", "Sliced", "Tiled", "Filled", "Advanced")
UI_ENUM_NAMES(engine::ui::FillDirection, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360")
UI_ENUM_NAMES(engine::ui::Flip, "Nothing", "Horizontally", "Vertically", "Both")
