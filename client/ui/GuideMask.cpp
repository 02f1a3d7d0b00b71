/*
 * Cuts a hole over a target widget by writing shader values into the material of a texture widget.
 * The ShowMask that takes a duration only records a request; the texture's render callback later
 * hands OnRender the material, and the other ShowMask writes shape, offset and matrix into it.
 * Update times the following and clears the hole when the target is destroyed. currentMaterial
 * remembers the last material written, for ResetMask and for the return of focus.
 */
#include "client/ui/GuideMask.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/Root.h"

using engine::Material;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;
namespace ui = engine::ui;

namespace {

constexpr const char* kVertexOffset = "vertexOffset";
constexpr const char* kClipAtten = "internalClipAtten";
constexpr const char* kMaskMatrix = "internalWorldToMaskMatrix";
constexpr const char* kMaskTex = "_MaskTex";
constexpr const char* kOffset = "_Offset";
constexpr const char* kSpriteKeyword = "UseUISprite";

// The shape a request can be drawn with: a sprite or texture shape needs a widget of that kind
// with an image; anything else is the rectangle.
GuideMask::MaskType ShapeOf(int maskType, const ui::Widget* target) {
  if (maskType == static_cast<int>(GuideMask::MaskType::UISprite)) {
    auto* s = dynamic_cast<const ui::Sprite*>(target);
    const ui::Atlas* atlas = s ? s->atlas.get() : nullptr;
    // SetUISpriteMask divides by the atlas size and reads the sprite data without checks, so both
    // are tested here.
    if (atlas && atlas->texture && atlas->width() > 0 && atlas->height() > 0 && s->GetAtlasSprite())
      return GuideMask::MaskType::UISprite;
  } else if (maskType == static_cast<int>(GuideMask::MaskType::UITexture)) {
    auto* t = dynamic_cast<const ui::TextureWidget*>(target);
    if (t && t->mainTexture) return GuideMask::MaskType::UITexture;
  }
  return GuideMask::MaskType::UIWidget;
}

}  // namespace

void GuideMask::RegisterType() { engine::ComponentRegistry::Register<GuideMask>("GuideMask"); }

void GuideMask::OnEnable() {
  // Enabling again must not leave two handlers on the texture or on the focus event.
  Detach();
  m_texture = gameObject()->GetComponentInChildren<ui::TextureWidget>(true);
  m_uiPanel = m_texture ? ui::Panel::Find(m_texture->transform()) : ui::Panel::Find(transform());
  Vector3 fromPanel = transform()->position() - (m_uiPanel ? m_uiPanel->transform()->position() : Vector3{});
  ui::Root* root = ui::Root::Find(transform());
  m_startVertexOffset = root ? root->transform()->worldToLocalMatrix().MultiplyVector(fromPanel) : fromPanel;
  if (ui::TextureWidget* t = m_texture.get()) {
    engine::Ref<GuideMask> self(this);
    renderHandle_ = t->onRender.Add([self](Material* m) {
      if (GuideMask* g = self.get()) g->OnRender(m);
    });
    hooked_ = t;
  }
  engine::Ref<GuideMask> self(this);
  focusHandle_ = engine::Application::focusChanged.Add([self](bool focused) {
    GuideMask* g = self.get();
    // Materials may have been reset while the app was away: the last one is written again.
    if (g && focused && g->currentMaterial) g->Recompute();
  });
}

void GuideMask::OnDisable() { Detach(); }

void GuideMask::Detach() {
  // hooked_ is the texture the handle was taken from, so the handle goes back to the right widget.
  if (ui::TextureWidget* t = hooked_.get()) t->onRender.RemoveHandle(renderHandle_);
  hooked_.reset();
  renderHandle_ = 0;
  if (focusHandle_) engine::Application::focusChanged.RemoveHandle(focusHandle_);
  focusHandle_ = 0;
}

void GuideMask::ShowMask(float atten, ui::Widget* target, int maskType, float alpha, float followTargetDuration,
                         float scale, Vector3 offset) {
  tempFollow = false;
  isAlwaysFollow = false;
  currentAtten = atten;
  currentTarget = target;
  curretnMaskType = maskType;
  currentAlpha = alpha;
  targetTweenDuration = followTargetDuration;
  m_scale = scale;
  m_offset = offset;
  timer = 0;  // each request follows for its own duration
  requested_ = true;
  // A positive duration follows the target for that many unscaled seconds, a negative one until
  // the next request or reset, and 0 places the hole once.
  if (followTargetDuration > 0)
    tempFollow = true;
  else if (followTargetDuration < 0)
    isAlwaysFollow = true;
  if (!target) {
    engine::Log::Warning("GuideMask.ShowMask: no target; the mask shows no hole");
  } else if (maskType != static_cast<int>(ShapeOf(maskType, target))) {
    engine::Log::Warning("GuideMask.ShowMask: mask type " + std::to_string(maskType) + " does not fit '" +
                         target->gameObject()->name() + "' (" + target->TypeName() + "); its rectangle is used");
  }
}

void GuideMask::ResetMask() {
  tempFollow = false;
  isAlwaysFollow = false;
  requested_ = false;
  timer = 0;
  currentTarget.reset();
  // The second component is the flag that ShowMask writes as 0 for a target without size: no hole.
  if (Material* m = currentMaterial.get()) m->SetVector(kClipAtten, {0.5f, 0, 0, 0});
}

void GuideMask::Update() {
  if (currentTarget.was_set() && !currentTarget) {  // the target was destroyed: no hole
    ResetMask();
    return;
  }
  if (!tempFollow) return;
  // Unscaled time lets the follow run out even when the game's time scale is 0.
  timer += engine::Time::unscaledDeltaTime();
  if (timer > targetTweenDuration) {
    tempFollow = false;
    timer = 0;
  }
}

void GuideMask::OnRender(Material* material) {
  if (!material) return;
  // A material not seen before has none of the mask values yet, so with a target it is written
  // even when nothing is being followed.
  bool newMaterial = material != currentMaterial.get();
  if (!(requested_ || isAlwaysFollow || tempFollow || (newMaterial && currentTarget))) return;
  if (!currentTarget) {
    // Asked for a target that is gone (or never was): no hole, on this material too.
    currentMaterial = material;
    // ResetMask writes to currentMaterial, so the new material has to be stored first.
    ResetMask();
    return;
  }
  requested_ = false;
  ShowMask(material, currentAtten, curretnMaskType, currentTarget.get());
}

// Writes the last material directly, without the conditions OnRender puts on a write.
void GuideMask::Recompute() {
  if (currentTarget) {
    ShowMask(currentMaterial.get(), currentAtten, curretnMaskType, currentTarget.get());
  } else if (currentTarget.was_set()) {
    ResetMask();
  }
}

void GuideMask::ShowMask(Material* material, float atten, int maskType, ui::Widget* target) {
  if (!material) return;
  if (!target) {
    currentMaterial = material;
    ResetMask();
    return;
  }
  if (ui::TextureWidget* t = m_texture.get()) t->set_alpha(currentAlpha);
  currentMaterial = material;
  Vector3 v = m_startVertexOffset + m_offset;
  material->SetVector(kVertexOffset, {v.x, v.y, v.z, 0});

  // The shape is worked out again because the target may have lost its image since the request;
  // this also makes the casts below valid.
  switch (ShapeOf(maskType, target)) {
    case MaskType::UISprite: SetUISpriteMask(material, static_cast<ui::Sprite*>(target)); break;
    case MaskType::UITexture: SetUITextureMask(material, static_cast<ui::TextureWidget*>(target)); break;
    case MaskType::UIWidget: SetUIWidgetMask(material); break;
  }

  Matrix4x4 a = GetMaskAreaMatrix(target);
  Vector3 ts = target->transform()->lossyScale();
  // A target scaled to 0 has no usable inverse matrix, so it is treated like one without size.
  bool hasSize = !(a == Matrix4x4::zero()) && ts.x != 0 && ts.y != 0;
  // Read from the right: a point of the mask goes to world space, then into the target's local
  // space, then to 0..1 across the target's area.
  m_MaskAreaMatrix = hasSize ? a * target->transform()->worldToLocalMatrix() * transform()->localToWorldMatrix()
                             : Matrix4x4::zero();
  material->SetMatrix(kMaskMatrix, m_MaskAreaMatrix);
  material->SetVector(kClipAtten, {atten, hasSize ? 1.0f : 0.0f, 0, 0});
}

void GuideMask::SetUIWidgetMask(Material* material) {
  // The material may have drawn a sprite or texture before, so the texture and the keyword are
  // cleared explicitly.
  material->SetTexture(kMaskTex, nullptr);
  material->SetVector(kOffset, {1, 1, 0, 0});
  material->DisableKeyword(kSpriteKeyword);
}

void GuideMask::SetUITextureMask(Material* material, ui::TextureWidget* texture) {
  material->SetTexture(kMaskTex, engine::Held<engine::Texture>(texture->mainTexture));
  material->SetVector(kOffset, {1, 1, 0, 0});
  material->DisableKeyword(kSpriteKeyword);
}

void GuideMask::SetUISpriteMask(Material* material, ui::Sprite* sprite) {
  const ui::Atlas* atlas = sprite->atlas.get();
  const ui::SpriteData* d = sprite->GetAtlasSprite();
  // For an atlas of 100 x 200 and a sprite of 50 x 40 at (10, 20), the offset holds the scale 0.5
  // and 0.2 and the start 0.1 and 0.7, the last from (200 - 20 - 40) / 200.
  float w = static_cast<float>(atlas->width()), h = static_cast<float>(atlas->height());
  material->SetTexture(kMaskTex, engine::Held<engine::Texture>(atlas->texture));
  // The atlas counts y from its top, the texture's 0..1 from its bottom.
  material->SetVector(kOffset, {d->width / w, d->height / h, d->x / w, (h - d->y - d->height) / h});
  material->EnableKeyword(kSpriteKeyword);
}

Matrix4x4 GuideMask::GetMaskAreaMatrix(const ui::Widget* target) const {
  Matrix4x4 a;
  if (!target) return a;
  float w = static_cast<float>(target->width()) * m_scale, h = static_cast<float>(target->height()) * m_scale;
  if (w == 0 || h == 0 || !std::isfinite(w) || !std::isfinite(h)) return a;
  engine::Vector2 pivot = target->pivotOffset();
  // With width 200, m_scale 1 and pivot 0.5, local x from -100 to 100 maps to 0..1. An m_scale of
  // 2 maps -200 to 200 there, so the hole is twice as wide.
  a(0, 0) = 1 / w;
  a(1, 1) = 1 / h;
  a(0, 3) = pivot.x;
  a(1, 3) = pivot.y;
  a(3, 3) = 1;
  return a;
}
