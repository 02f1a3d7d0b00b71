// Reports every press and drag anywhere on the UI: attached to the UI camera's global press,
// drag-start and drag-end notifications from its start to its destruction. The script host sends
// pressNotify and dragNotify on to "LuaAPI.UI.OnNotify". One per app (SingletonComponent).
#pragma once
#include <cstdint>
#include <string>

#include "client/base/KelvoraDelegates.h"
#include "client/base/SingletonComponent.h"
#include "engine/core/GameObject.h"

class GuestureCheck : public SingletonComponent<GuestureCheck> {
 public:
  static constexpr const char* kTypeName = "GuestureCheck";
  std::string TypeName() const override { return "GuestureCheck"; }
  bool WantsUpdate() const override { return false; }

  static inline KelvoraDelegates::BoolGameObjectDelegate pressNotify;  // ("GuestureEvent.OnPress", pressed, go)
  static inline KelvoraDelegates::GameObjectDelegate dragNotify;       // ("GuestureEvent.OnDragStart"/"...OnDragEnd", go)

  void Initialize() override {}
  void onPress(engine::GameObject* go, bool state);
  void onDragStart(engine::GameObject* go);
  void OnDragEnd(engine::GameObject* go);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Detach();
  std::uint64_t press_ = 0, dragStart_ = 0, dragEnd_ = 0;
};
