// Tells the scripts when a scene object they track comes to life and when it is destroyed:
// gameobjectNotify(id text, "Start") before the object's first frame and (id text, "Destroy")
// when it goes, both only when LuaObjectID is not -1. The start notice waits for the object's
// first frame (not its creation) so that the id set by a script right after creating the
// object, as well as one stored on the template, is seen. A failing notice is logged: it never
// unwinds through the engine's lifecycle calls.
#pragma once
#include "client/base/KelvoraDelegates.h"
#include "engine/core/Component.h"

class LuaModule;

class LuaGameObjectBridge final : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "LuaGameObjectBridge"; }
  bool WantsUpdate() const override { return false; }

  int LuaObjectID = -1;
  LuaModule* luaModule = nullptr;
  static inline KelvoraDelegates::ObjectDelegate gameobjectNotify;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The template field table entry ("LuaGameObjectBridge" with LuaObjectID).
  static void RegisterType();
};
