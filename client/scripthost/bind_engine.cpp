// The engine's scene objects and images, in the table "engine" (beside the value types
// engine.Vector3, engine.Color, ... of the binding layer's base scripts).
#include <string>

#include "client/scripthost/LuaBinds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Texture.h"

namespace luabind {

void RegisterEngine(engine::lua::Binder& b) {
  using engine::GameObject;
  b.BeginNamespace("engine");
  b.Class<GameObject>("GameObject")
      // GameObject.New(name?) -> GameObject
      .Factory([](const std::string& name) { return GameObject::Create(name); })
      .Factory([] { return GameObject::Create(); })
      // GameObject.Find(nameOrPath) -> GameObject or nil
      .Static("Find", [](const std::string& path) { return GameObject::Find(path); })
      // GameObject.Destroy(go)
      .Static("Destroy", [](GameObject* go) { engine::Destroy(go); })
      // go.name: string
      .Property("name", [](GameObject& g) { return g.name(); }, [](GameObject& g, std::string n) { g.set_name(std::move(n)); })
      // go.activeSelf: boolean (read-only)
      .Getter("activeSelf", [](GameObject& g) { return g.activeSelf(); })
      // go:SetActive(on)
      .Method("SetActive", [](GameObject& g, bool on) { g.SetActive(on); })
      // go:GetInstanceID() -> number
      .Method("GetInstanceID", [](GameObject& g) { return g.GetInstanceID(); });
  b.Class<engine::Texture>("Texture")
      // tex.width, tex.height: number (read-only)
      .Getter("width", [](engine::Texture& t) { return t.width(); })
      .Getter("height", [](engine::Texture& t) { return t.height(); });
  b.EndNamespace();
}

}  // namespace luabind
