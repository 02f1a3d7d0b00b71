// Clips a skeletal animation inside clipping panels: the skeleton draws with temporary copies of
// its atlas materials whose shader is "Hidden/Unlit/Skeleton " + n (n = clipping panels above, at
// most 2), and each frame every clipping panel from the nearest one up gives the copies its clip
// parameters (index 0, 1, ...): "_ClipOffsetN", "_ClipRangeN" and "_ClipArgsN".
#pragma once
#include <array>
#include <map>
#include <string>

#include "client/ui/SkeletonWidget.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Panel.h"

class SkeletonRendererWidgetClip : public engine::Behaviour {
 public:
  static const std::array<std::string, 9>& PropertyNames();  // _ClipRange0.. _ClipArgs0.. _ClipOffset0..

  std::string TypeName() const override { return "SkeletonRendererWidgetClip"; }
  bool WantsUpdate() const override { return false; }
  bool WantsLateUpdate() const override { return true; }

  engine::Ref<engine::ui::Panel> _panel;
  engine::Ref<engine::anim::SkeletonAnimation> _skeletonRenderer;
  SkeletonMaterialCopies _customMaterials;

  bool IsClip() const { return isClip_; }
  void SetIsClip(bool on);

  void SetCustomMaterialOverrides();
  void RemoveCustomMaterialOverrides();
  // cr = (centre x, centre y, half width, half height); soft = the softness; angle in degrees.
  void SetClipping(int index, engine::Vector2 offset, engine::Vector4 cr, engine::Vector2 soft, float angle);
  // The per-frame work (shader choice and every clipping panel's parameters).
  void UpdateClipping();
  // A clip parameter given to a copy ((0, 0, 0, 0) when not set).
  engine::Vector4 GetVector(const engine::Material* copy, const std::string& name) const;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override { UpdateClipping(); }

 private:
  bool isClip_ = true;
  std::map<const engine::Material*, std::map<std::string, engine::Vector4>> params_;
};
