// What every image the engine can show has in common: a size in pixels. The image types of the
// media layer derive from it, so widgets and other users can hold any of them without knowing
// how the pixels are stored.
#pragma once
#include <string>

#include "engine/core/Object.h"

namespace engine {

class Texture : public Object {
 public:
  std::string TypeName() const override { return "Texture"; }
  virtual int width() const = 0;
  virtual int height() const = 0;
};

}  // namespace engine
