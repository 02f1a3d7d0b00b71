// A widget that shows one sprite of an atlas, laid out as its basic-sprite settings say (simple,
// nine-sliced, tiled, filled, flipped). MakePixelPerfect takes the sprite's size.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/BasicSprite.h"

namespace engine::ui {

class Sprite : public BasicSprite {
 public:
  Sprite() = default;
  std::string TypeName() const override { return "UISprite"; }

  Ref<Atlas> atlas;
  const std::string& spriteName() const { return spriteName_; }
  void set_spriteName(std::string n) { spriteName_ = std::move(n); }

  // One image per language: mMulitLanguageList[i] is the sprite shown for the language code
  // mCommonSupLang[i]; with mIsMulitLanguageSnap the widget takes the new image's pixel size after
  // a switch. Only the localization layer switches images; the widget just carries the settings.
  bool mIsMulitLanguage = false;
  std::vector<std::string> mMulitLanguageList;
  std::vector<std::string> mCommonSupLang;
  bool mIsMulitLanguageSnap = false;

  // The sprite's entry in the atlas; none without an atlas or with a name it does not hold.
  const SpriteData* GetAtlasSprite() const;

  std::string MaterialKey() const override;
  void MakePixelPerfect() override;

 private:
  std::string spriteName_;
};

}  // namespace engine::ui
