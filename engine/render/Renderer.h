// What makes an object visible: its materials and where it sorts. Headless nothing is drawn; the
// values are kept for the scripts and for a drawing backend.
//
// `sharedMaterial` is the material as given, possibly shared with other renderers. Reading
// `material` gives this renderer its own copy of it first (named "<name> (Instance)"), so a
// change made through it touches this renderer only; later reads give the same copy.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer : public Component {
 public:
  Renderer() = default;
  std::string TypeName() const override { return "Renderer"; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool on) { enabled_ = on; }
  // Visible: enabled, on an active object, with a material.
  bool isVisible() const;

  int sortingOrder = 0;
  std::string sortingLayerName = "Default";

  std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  void set_sharedMaterial(std::shared_ptr<Material> m);
  std::shared_ptr<Material> material();  // this renderer's own copy (see above)
  void set_material(std::shared_ptr<Material> m) { set_sharedMaterial(std::move(m)); }

  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void set_sharedMaterials(std::vector<std::shared_ptr<Material>> ms);
  // Every material, each made this renderer's own as `material` does.
  std::vector<std::shared_ptr<Material>> materials();
  void set_materials(std::vector<std::shared_ptr<Material>> ms) { set_sharedMaterials(std::move(ms)); }

  // The shader name of the first material (a template field: a material of that shader).
  std::string shaderName() const;
  void set_shaderName(const std::string& name);

 private:
  std::shared_ptr<Material> Own(size_t i);
  bool enabled_ = true;
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> owned_;  // materials_[i] is this renderer's own copy
};

}  // namespace engine
