// A widget that shows a whole texture (or the uvRect part of it), laid out as its basic-sprite
// settings say: a texture can be filled (a round timer, a progress ring), sliced or flipped like a
// sprite. MakePixelPerfect takes the texture's size (times the uvRect).
#pragma once
#include <memory>
#include <string>

#include "engine/core/Texture.h"
#include "engine/ui/BasicSprite.h"

namespace engine::ui {

class TextureWidget : public BasicSprite {
 public:
  TextureWidget() = default;
  std::string TypeName() const override { return "UITexture"; }

  std::shared_ptr<Texture> mainTexture;
  Rect uvRect{0, 0, 1, 1};

  std::string MaterialKey() const override;
  void MakePixelPerfect() override;
};

}  // namespace engine::ui
