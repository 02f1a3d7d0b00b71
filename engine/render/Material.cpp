#include "engine/render/Material.h"

namespace engine {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  set_name(shader_ ? shader_->name() : std::string());
}

Material::Material(const Material& source)
    : Object(), color(source.color), mainTexture(source.mainTexture), shader_(source.shader_),
      renderQueue_(source.renderQueue_) {
  set_name(source.name());
}

void Material::set_shader(std::shared_ptr<Shader> s) {
  if (s) shader_ = std::move(s);
}

}  // namespace engine
