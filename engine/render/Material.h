// A material: a shader with the values it draws with (colour, main texture, render queue).
#pragma once
#include <memory>
#include <string>

#include "engine/core/Held.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture.h"
#include "engine/render/Shader.h"

namespace engine {

class Material final : public Object {
 public:
  explicit Material(std::shared_ptr<Shader> shader);
  // A copy with its own values (a renderer's own material is made this way).
  explicit Material(const Material& source);

  std::string TypeName() const override { return "Material"; }

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void set_shader(std::shared_ptr<Shader> s);
  // The queue drawn in: the shader's unless set (-1 goes back to the shader's).
  int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_ ? shader_->renderQueue() : Shader::kGeometryQueue; }
  void set_renderQueue(int q) { renderQueue_ = q < -1 ? -1 : q > 5000 ? 5000 : q; }

  Color color = Color::white();
  Held<Texture> mainTexture;

 private:
  std::shared_ptr<Shader> shader_;
  int renderQueue_ = -1;
};

}  // namespace engine
