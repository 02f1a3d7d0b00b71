// A widget that shows a whole texture (or the uvRect part of it). MakePixelPerfect takes the
// texture's size (times the uvRect).
#pragma once
#include <memory>
#include <string>

#include "engine/core/Texture.h"
#include "engine/ui/Sprite.h"

namespace engine::ui {

class TextureWidget : public Widget {
 public:
  TextureWidget() = default;
  std::string TypeName() const override { return "UITexture"; }

  std::shared_ptr<Texture> mainTexture;
  Rect uvRect{0, 0, 1, 1};
  Flip flip = Flip::Nothing;

  bool HasGeometry() const override { return true; }
  std::string MaterialKey() const override;
  void MakePixelPerfect() override;
};

}  // namespace engine::ui
