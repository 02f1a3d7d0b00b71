// The tutorial guide's mask: a component on a full-screen mask object whose first texture widget
// below (the darkening surface) draws through a mask material. Each time that widget's draw call
// renders (the toolkit's draw hook), this component writes the hole over one target widget into
// the call's material: where the target lies relative to the mask, its size, its shape (its
// rectangle, or the alpha of its sprite or texture) and the edge softness. It handles no input.
//
// Material values written:
//   "vertexOffset"              (m_startVertexOffset + m_offset, 0)
//   "internalClipAtten"         (atten, 1, 0, 0) with a hole; (atten, 0, 0, 0) for a hole of no
//                               size (target, or its scale, 0 wide or high); (0.5, 0, 0, 0) after ResetMask
//   "internalWorldToMaskMatrix" GetMaskAreaMatrix(target) x target world-to-local x mask local-to-world
//   "_MaskTex", "_Offset"       the shape texture (none for the rectangle) and its part of it as
//                               (width, height, x, y) in 0..1, y from the bottom
//   keyword "UseUISprite"       on for the sprite shape only
//
// When the hole is computed: at the first draw after every request (ShowMask), at every draw
// while a follow lasts (followTargetDuration > 0: that many seconds of unscaled time from the
// request, the timer starting afresh with each request; < 0: until ResetMask), at a draw with a
// new material while a target is set, and when the app regains focus. A target that has been
// destroyed resets the mask instead. A sprite or texture shape asked of a widget of another kind
// (or a sprite without an atlas texture) is drawn as the rectangle, with a warning at the request.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Widget.h"

class GuideMask : public engine::Behaviour {
 public:
  enum class MaskType { UIWidget = 0, UISprite = 1, UITexture = 2 };

  std::string TypeName() const override { return "GuideMask"; }
  static void RegisterType();

  // The scripts' request: the hole over target, computed at the next draw.
  void ShowMask(float atten, engine::ui::Widget* target, int maskType, float alpha, float followTargetDuration,
                float scale, engine::Vector3 offset);
  // Hides the hole (the material of the last computation is told so).
  void ResetMask();

  // The computation into one material, with the stored alpha, scale and offset.
  void ShowMask(engine::Material* material, float atten, int maskType, engine::ui::Widget* target);
  void SetUIWidgetMask(engine::Material* material);
  void SetUITextureMask(engine::Material* material, engine::ui::TextureWidget* texture);
  void SetUISpriteMask(engine::Material* material, engine::ui::Sprite* sprite);
  // A point of the target's local space to its normalized rectangle (0..1 over the rectangle),
  // scaled by 1 / m_scale about the pivot; the zero matrix for a rectangle or scale of no size.
  engine::Matrix4x4 GetMaskAreaMatrix(const engine::ui::Widget* target) const;
  // The draw hook of the darkening surface.
  void OnRender(engine::Material* material);

  // State, readable for tests and tools.
  engine::Ref<engine::ui::TextureWidget> m_texture;
  engine::Ref<engine::ui::Panel> m_uiPanel;
  engine::Vector3 m_startVertexOffset;
  engine::Matrix4x4 m_MaskAreaMatrix;
  int curretnMaskType = 0;
  float currentAtten = 0;
  engine::Ref<engine::ui::Widget> currentTarget;
  float currentAlpha = 1;
  float m_scale = 1;
  engine::Vector3 m_offset;
  bool isAlwaysFollow = false;
  bool tempFollow = false;
  float targetTweenDuration = 0;
  float timer = 0;
  engine::Ref<engine::Material> currentMaterial;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Recompute();
  void Detach();

  bool requested_ = false;  // a request not yet drawn
  engine::Ref<engine::ui::TextureWidget> hooked_;
  std::uint64_t renderHandle_ = 0;
  std::uint64_t focusHandle_ = 0;
};
