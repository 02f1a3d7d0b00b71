// The engine's scene objects and images, in the table "engine" (beside the value types
// engine.Vector3, engine.Color, ... of the binding layer's base scripts).
#include <string>

#include "client/scripthost/LuaBinds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Texture.h"
#include "engine/anim/SkeletonAnimation.h"

namespace luabind {

void RegisterEngine(engine::lua::Binder& b) {
  using engine::GameObject;
  b.BeginNamespace("engine");
  b.Class<engine::Object>("Object")
      // obj.name: string
      .Property("name", [](engine::Object& o) { return o.name(); },
                [](engine::Object& o, std::string n) { o.set_name(std::move(n)); })
      // obj:GetInstanceID() -> number
      .Method("GetInstanceID", [](engine::Object& o) { return o.GetInstanceID(); });
  b.Class<GameObject, engine::Object>("GameObject")
      // GameObject.New(name?) -> GameObject
      .Factory([](const std::string& name) { return GameObject::Create(name); })
      .Factory([] { return GameObject::Create(); })
      // GameObject.Find(nameOrPath) -> GameObject or nil
      .Static("Find", [](const std::string& path) { return GameObject::Find(path); })
      // GameObject.Destroy(go)
      .Static("Destroy", [](GameObject* go) { engine::Destroy(go); })
      // go.activeSelf: boolean (read-only)
      .Getter("activeSelf", [](GameObject& g) { return g.activeSelf(); })
      // go:SetActive(on)
      .Method("SetActive", [](GameObject& g, bool on) { g.SetActive(on); });
  b.Class<engine::Texture, engine::Object>("Texture")
      // tex.width, tex.height: number (read-only)
      .Getter("width", [](engine::Texture& t) { return t.width(); })
      .Getter("height", [](engine::Texture& t) { return t.height(); });
  // The animation types are registered on first use.
  using namespace engine::anim;
  b.Lazy<TrackEntry>("TrackEntry", [](engine::lua::ClassBuilder<TrackEntry>& c) {
    // entry.trackIndex: number; entry.animationName: text; entry.loop: boolean (read-only)
    c.Getter("trackIndex", [](const TrackEntry& e) { return e.trackIndex; })
        .Getter("animationName", [](const TrackEntry& e) { return e.animationName; })
        .Getter("loop", [](const TrackEntry& e) { return e.loop; });
  });
  b.Lazy<AnimationState>("AnimationState", [](engine::lua::ClassBuilder<AnimationState>& c) {
    // state:SetAnimation(track, name, loop) -> TrackEntry or nil
    c.Method("SetAnimation", &AnimationState::SetAnimation)
        // state:AddAnimation(track, name, loop, delay) -> TrackEntry or nil
        .Method("AddAnimation", &AnimationState::AddAnimation)
        // state:ClearTracks()
        .Method("ClearTracks", &AnimationState::ClearTracks)
        // state:GetCurrent(track) -> TrackEntry or nil
        .Method("GetCurrent", &AnimationState::GetCurrent);
  });
  b.Lazy<SkeletonAnimation>("SkeletonAnimation", [](engine::lua::ClassBuilder<SkeletonAnimation>& c) {
    // anim.animationName: text; anim.loop: boolean; anim.timeScale: number
    c.Field("animationName", &SkeletonAnimation::animationName)
        .Field("loop", &SkeletonAnimation::loop)
        .Field("timeScale", &SkeletonAnimation::timeScale)
        // anim.state: AnimationState (read-only)
        .Getter("state", [](SkeletonAnimation& a) { return a.state(); })
        // anim:AnimationName() -> text; anim:HasAnimation(name) -> boolean
        .Method("AnimationName", &SkeletonAnimation::AnimationName)
        .Method("HasAnimation", &SkeletonAnimation::HasAnimation);
  });
  b.EndNamespace();
}

}  // namespace luabind
