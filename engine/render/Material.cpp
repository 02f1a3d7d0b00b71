/*
 * Stores a material's named values in one map per kind and sends two names elsewhere: "_Color"
 * goes to the color member and "_MainTex" to mainTexture, so access by name and direct access see
 * the same value. The kinds are independent, so one name can hold a float and a matrix at once.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  set_name(shader_ ? shader_->name() : std::string());
}

// The base is built fresh, so the name is carried over in the body. The shader stays shared; the
// maps are copied. A new member must be added to this list, or copies silently lose it.
Material::Material(const Material& source)
    : Object(), color(source.color), mainTexture(source.mainTexture), shader_(source.shader_),
      renderQueue_(source.renderQueue_), floats_(source.floats_), vectors_(source.vectors_),
      matrices_(source.matrices_), textures_(source.textures_), keywords_(source.keywords_) {
  set_name(source.name());
}

void Material::set_shader(std::shared_ptr<Shader> s) {
  // Null is ignored, so the old shader stays. The material's name does not follow the new one.
  if (s) shader_ = std::move(s);
}

namespace {
constexpr const char* kColorName = "_Color";
constexpr const char* kMainTexName = "_MainTex";
}  // namespace

float Material::GetFloat(const std::string& name) const {
  // find, unlike operator[], adds no entry, so reading a name cannot make HasProperty true.
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetVector(const std::string& name, Vector4 v) {
  if (name == kColorName) {
    color = {v.x, v.y, v.z, v.w};
    return;
  }
  vectors_[name] = v;
}

Vector4 Material::GetVector(const std::string& name) const {
  if (name == kColorName) return {color.r, color.g, color.b, color.a};
  auto it = vectors_.find(name);
  return it == vectors_.end() ? Vector4{} : it->second;
}

Matrix4x4 Material::GetMatrix(const std::string& name) const {
  auto it = matrices_.find(name);
  return it == matrices_.end() ? Matrix4x4::identity() : it->second;
}

void Material::SetTexture(const std::string& name, Held<Texture> texture) {
  if (name == kMainTexName) {
    mainTexture = std::move(texture);
    return;
  }
  // An empty texture removes the entry instead of storing it, so HasProperty stops reporting the
  // name.
  if (texture)
    textures_[name] = std::move(texture);
  else
    textures_.erase(name);
}

Texture* Material::GetTexture(const std::string& name) const {
  if (name == kMainTexName) return mainTexture.get();
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.get();
}

bool Material::HasProperty(const std::string& name) const {
  return name == kColorName || name == kMainTexName || floats_.count(name) || vectors_.count(name) ||
         matrices_.count(name) || textures_.count(name);
}

}  // namespace engine
