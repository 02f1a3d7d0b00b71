/*
 * Supplies the material key and pixel-perfect size of atlas sprites and whole textures; a key is
 * built from the instance ID of the atlas or texture, so widgets that share one get equal keys.
 */
#include "engine/ui/Sprite.h"

#include <cmath>

#include "engine/ui/TextureWidget.h"

namespace engine::ui {

const SpriteData* Sprite::GetAtlasSprite() const {
  const Atlas* a = atlas.get();
  return a ? a->GetSprite(spriteName_) : nullptr;
}

std::string Sprite::MaterialKey() const {
  const Atlas* a = atlas.get();
  return a ? "atlas:" + std::to_string(a->GetInstanceID()) : "atlas:none";
}

void Sprite::MakePixelPerfect() {
  const SpriteData* d = GetAtlasSprite();
  if (!d || KeepsSizeWhenPixelPerfect()) return;
  SetDimensions(d->width, d->height);
}

std::string TextureWidget::MaterialKey() const {
  return mainTexture ? "texture:" + std::to_string(mainTexture->GetInstanceID()) : "texture:none";
}

void TextureWidget::MakePixelPerfect() {
  if (!mainTexture || KeepsSizeWhenPixelPerfect()) return;
  // A texture 256 wide with uvRect.width 0.5 gives 128; fractions round to the nearest pixel.
  SetDimensions(static_cast<int>(std::lround(mainTexture->width() * uvRect.width)),
                static_cast<int>(std::lround(mainTexture->height() * uvRect.height)));
}

}  // namespace engine::ui
