// A sprite atlas: named rectangles in one texture (x, y from the texture's top-left, in pixels)
// with optional nine-slice borders. It lives on a scene object (usually of a template), and
// sprites refer to it.
//
// In files: "spriteList": [{"name": "btn", "x": 0, "y": 0, "width": 64, "height": 32,
//                           "borderLeft": 8, "borderRight": 8, "borderTop": 4, "borderBottom": 4}]
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Texture.h"

namespace engine::ui {

struct SpriteData {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  bool operator==(const SpriteData&) const = default;
};

class Atlas : public Component {
 public:
  Atlas() = default;
  std::string TypeName() const override { return "UIAtlas"; }

  std::vector<SpriteData> spriteList;
  int textureWidth = 0, textureHeight = 0;  // used when no texture is set
  std::shared_ptr<Texture> texture;

  const SpriteData* GetSprite(std::string_view name) const {
    for (auto& s : spriteList)
      if (s.name == name) return &s;
    return nullptr;
  }
  int width() const { return texture ? texture->width() : textureWidth; }
  int height() const { return texture ? texture->height() : textureHeight; }
};

}  // namespace engine::ui

namespace engine {
template <>
struct FieldCodec<ui::SpriteData> {
  static ui::SpriteData Read(const Json& j, RefResolver&) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) throw FieldError("a sprite needs a name");
    ui::SpriteData d;
    d.name = j["name"].get<std::string>();
    auto num = [&j](const char* key) {
      auto it = j.find(key);
      if (it == j.end()) return 0;
      if (!it->is_number_integer()) throw FieldError(std::string("sprite ") + key + " is not an integer");
      return it->get<int>();
    };
    d.x = num("x");
    d.y = num("y");
    d.width = num("width");
    d.height = num("height");
    d.borderLeft = num("borderLeft");
    d.borderRight = num("borderRight");
    d.borderTop = num("borderTop");
    d.borderBottom = num("borderBottom");
    if (d.width < 0 || d.height < 0) throw FieldError("sprite " + d.name + " has a negative size");
    return d;
  }
  static Json Write(const ui::SpriteData& d, RefWriter&) {
    return Json{{"name", d.name},           {"x", d.x},
                {"y", d.y},                 {"width", d.width},
                {"height", d.height},       {"borderLeft", d.borderLeft},
                {"borderRight", d.borderRight}, {"borderTop", d.borderTop},
                {"borderBottom", d.borderBottom}};
  }
};
}  // namespace engine
