// Shaders by name. Headless nothing is compiled: a shader is a name with a default render queue.
// Find gives the same object for the same name for the life of the process; any non-empty name
// is found (the first Find makes it), so content naming a shader this build does not know still
// gets one. The well-known names of the game's art are made at start (see README.md).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Shader final : public Object {
 public:
  static constexpr int kGeometryQueue = 2000;
  static constexpr int kTransparentQueue = 3000;

  // The shader of that name (made on first use); none for an empty name.
  static std::shared_ptr<Shader> Find(const std::string& name);
  // The names made so far, the well-known ones first.
  static std::vector<std::string> KnownNames();

  std::string TypeName() const override { return "Shader"; }
  int renderQueue() const { return renderQueue_; }
  bool isSupported() const { return true; }

  explicit Shader(std::string name, int renderQueue);

 private:
  int renderQueue_;
};

}  // namespace engine
