// A material: a shader with the values it draws with (colour, main texture, render queue), and
// the named values and keywords a shader reads: floats, 4-vectors, 4 x 4 matrices and textures
// by parameter name, and a set of enabled keywords. Headless nothing reads them but the code that
// set them and the tests; a drawing backend hands them to its shader. "_Color" and "_MainTex" are
// the colour and the main texture themselves.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

  // Named values. Reading a name never set gives 0, the zero vector, the identity matrix or none.
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const;
  void SetVector(const std::string& name, Vector4 v);
  Vector4 GetVector(const std::string& name) const;
  void SetColor(const std::string& name, Color c) { SetVector(name, {c.r, c.g, c.b, c.a}); }
  void SetMatrix(const std::string& name, const Matrix4x4& m) { matrices_[name] = m; }
  Matrix4x4 GetMatrix(const std::string& name) const;
  // A texture by name (held as given: owned or followed); none clears the slot.
  void SetTexture(const std::string& name, Held<Texture> texture);
  Texture* GetTexture(const std::string& name) const;
  // Whether a value of any kind was set under the name.
  bool HasProperty(const std::string& name) const;

  void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }
  // The enabled keywords in name order.
  std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

 private:
  std::shared_ptr<Shader> shader_;
  int renderQueue_ = -1;
  std::map<std::string, float> floats_;
  std::map<std::string, Vector4> vectors_;
  std::map<std::string, Matrix4x4> matrices_;
  std::map<std::string, Held<Texture>> textures_;
  std::set<std::string> keywords_;
};

}  // namespace engine
