// A widget that shows one sprite of an atlas: simple, nine-sliced, tiled, filled (a part of it,
// by fillAmount, along fillDirection) or flipped. MakePixelPerfect takes the sprite's size.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

enum class SpriteType { Simple, Sliced, Tiled, Filled, Advanced };
enum class FillDirection { Horizontal, Vertical, Radial90, Radial180, Radial360 };
enum class Flip { Nothing, Horizontally, Vertically, Both };

class Sprite : public Widget {
 public:
  Sprite() = default;
  std::string TypeName() const override { return "UISprite"; }

  Ref<Atlas> atlas;
  const std::string& spriteName() const { return spriteName_; }
  void set_spriteName(std::string n) { spriteName_ = std::move(n); }
  SpriteType type = SpriteType::Simple;
  FillDirection fillDirection = FillDirection::Radial360;
  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float v) { fillAmount_ = Clamp01(v); }
  bool invert = false;
  Flip flip = Flip::Nothing;
  bool fillCenter = true;

  // One image per language: mMulitLanguageList[i] is the sprite shown for the language code
  // mCommonSupLang[i]; with mIsMulitLanguageSnap the widget takes the new image's pixel size after
  // a switch. Only the localization layer switches images; the widget just carries the settings.
  bool mIsMulitLanguage = false;
  std::vector<std::string> mMulitLanguageList;
  std::vector<std::string> mCommonSupLang;
  bool mIsMulitLanguageSnap = false;

  // The sprite's entry in the atlas; none without an atlas or with a name it does not hold.
  const SpriteData* GetAtlasSprite() const;

  bool HasGeometry() const override { return type != SpriteType::Filled || fillAmount_ > 0.001f; }
  std::string MaterialKey() const override;
  void MakePixelPerfect() override;

 private:
  std::string spriteName_;
  float fillAmount_ = 1;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::SpriteType, "Simple", "Sliced", "Tiled", "Filled", "Advanced")
UI_ENUM_NAMES(engine::ui::FillDirection, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360")
UI_ENUM_NAMES(engine::ui::Flip, "Nothing", "Horizontally", "Vertically", "Both")
