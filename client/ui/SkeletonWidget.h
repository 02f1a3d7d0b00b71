// Lets a skeletal animation on the same object take part in its panel's depth order: the widget
// draws with its own copy of the skeleton's first atlas material (so it gets a draw call of its
// own), and just before the skeleton is drawn every material the skeleton uses takes the render
// queue of that draw call. With IsTempMat the skeleton draws with temporary copies of its atlas
// materials ("[temp]" + name) so the queues set here never touch the shared ones.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/ui/Widget.h"

// Source atlas material -> its temporary copy, in atlas order.
using SkeletonMaterialCopies = std::vector<std::pair<std::shared_ptr<engine::Material>, std::shared_ptr<engine::Material>>>;
// Copies of every atlas material of the skeleton ("[temp]" + name).
SkeletonMaterialCopies CopySkeletonMaterials(engine::anim::SkeletonAnimation& skeleton);

class SkeletonWidget : public engine::ui::Widget {
 public:
  std::string TypeName() const override { return "SkeletonWidget"; }

  engine::Ref<engine::anim::SkeletonAnimation> _skeletonRenderer;
  SkeletonMaterialCopies _customMaterials;
  std::shared_ptr<engine::Material> useDcMat, oriMat;

  bool IsTempMat() const { return isTempMat_; }
  void SetIsTempMat(bool on);

  float alpha() const override { return Widget::alpha(); }
  void set_alpha(float a) override;

  std::shared_ptr<engine::Material> material() const { return mMaterial; }
  void set_material(std::shared_ptr<engine::Material> m);
  std::shared_ptr<engine::Shader> shader() const { return mShader; }
  void set_shader(std::shared_ptr<engine::Shader> s) { mShader = std::move(s); }
  engine::Texture* mainTexture() const { return mMaterial ? mMaterial->mainTexture.get() : nullptr; }

  void SetCustomMaterialOverrides();
  void RemoveCustomMaterialOverrides();
  // The skeleton's colour follows the widget's alpha.
  void AlphaChange();
  // One flat quad (it covers nothing on screen): it only gives the widget a draw call.
  void OnFill(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
              std::vector<engine::Color>& cols) const;
  // Before the skeleton draws: its materials take the render queue of this widget's draw call.
  void OnBeforeDraw();
  // The render queue of this widget's draw call in the frame's draw list; -1 without one.
  int drawCallRenderQueue() const;

  bool HasGeometry() const override { return true; }
  std::string MaterialKey() const override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool isTempMat_ = true;
  std::shared_ptr<engine::Material> mMaterial;
  std::shared_ptr<engine::Shader> mShader;
  std::uint64_t hook_ = 0;
  engine::Ref<engine::anim::SkeletonAnimation> hooked_;
};
