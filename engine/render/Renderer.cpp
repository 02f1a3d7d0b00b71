/*
 * Keeps a renderer's material slots beside a parallel list of flags that tell which slots hold a
 * private copy. The setters store what they are given and clear the flag of what they replace. The
 * material getters go through Own, which copies a slot on its first read and writes the copy back,
 * so these getters change state too.
 */
#include "engine/render/Renderer.h"

#include "engine/core/GameObject.h"

namespace engine {

bool Renderer::isVisible() const {
  return enabled_ && gameObject() && gameObject()->activeInHierarchy() && sharedMaterial() != nullptr;
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) {
    if (!m) return;
    materials_.push_back(nullptr);
    owned_.push_back(false);
  }
  materials_[0] = std::move(m);
  owned_[0] = false;
  // Null in a lone slot empties both lists, so the renderer has no slots rather than one null.
  // With more slots, slot 0 stays as null and the others keep their indices.
  if (!materials_[0] && materials_.size() == 1) {
    materials_.clear();
    owned_.clear();
  }
}

void Renderer::set_sharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
  materials_ = std::move(ms);
  owned_.assign(materials_.size(), false);
}

std::shared_ptr<Material> Renderer::Own(size_t i) {
  if (!materials_[i]) return nullptr;
  if (!owned_[i]) {
    auto copy = std::make_shared<Material>(*materials_[i]);
    copy->set_name(materials_[i]->name() + " (Instance)");
    materials_[i] = std::move(copy);
    owned_[i] = true;
  }
  return materials_[i];
}

std::shared_ptr<Material> Renderer::material() { return materials_.empty() ? nullptr : Own(0); }

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  for (size_t i = 0; i < materials_.size(); ++i) Own(i);
  return materials_;
}

std::string Renderer::shaderName() const {
  auto m = sharedMaterial();
  return m && m->shader() ? m->shader()->name() : std::string();
}

void Renderer::set_shaderName(const std::string& name) {
  auto shader = Shader::Find(name);
  set_sharedMaterial(shader ? std::make_shared<Material>(shader) : nullptr);
}

}  // namespace engine
