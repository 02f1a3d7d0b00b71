// One binding of a screen object's event to the scripts (made by UITools::AddEvtArg): the
// component forwards what its source raises, with its id first, to the static handlers that the
// script host attaches ("LuaAPI.UI.OnEvent"). Several may sit on one object, one per binding; a
// disabled one is free for the next binding. Destroying the object removes its live bindings.
// TweenMotionEvent carries the start, update and completion of a path move to such bindings.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/base/KelvoraDelegates.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine::ui {
class Panel;
}
namespace engine::anim {
struct TrackEntry;
}

class UIEventHandle : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "UIEventHandle"; }
  bool WantsUpdate() const override { return false; }

  // The binding's id: the component's instance id.
  int EvtID() const { return GetInstanceID(); }
  // The scripts' own values; the host does not read them.
  std::map<std::string, std::any> Args;

  static inline KelvoraDelegates::UIObjectHandle objectHandle;          // (id, argument)
  static inline KelvoraDelegates::UIObject2Handle object2Handle;        // (id, object, argument)
  static inline KelvoraDelegates::UIGameObjectVector2 objectVector2Handle;  // (id, object, x, y)

  void HandleGoCallBack(engine::GameObject* go);
  void HandleNonCallBack();
  void HandleBoolCallBack(engine::GameObject* go, bool b);
  void HandleFloatCallBack(engine::GameObject* go, float f);
  void HandleVectorCallBack(engine::GameObject* go, engine::Vector2 v);
  void HandleObjectCallBack(engine::GameObject* go, engine::GameObject* other);
  // The key goes on as its number (engine/ui/KeyCodes.h).
  void HandleKeyCodeCallBack(engine::GameObject* go, const std::string& key);
  void HandlePanelCallBack(engine::ui::Panel* panel);
  void HandleSpringDirectionCallBack(int direction);
  void HandleIntCallBack(int n);
  void HandleSkeletonAnimationComplete(const std::shared_ptr<engine::anim::TrackEntry>& entry);

 protected:
  void OnDestroy() override;
};

// One live binding.
struct EvtData {
  engine::Ref<UIEventHandle> evtHandle;
  std::string evtStr;
  engine::Ref<engine::GameObject> go;
  // The entry added to a list source (its handle in that list), else 0.
  std::uint64_t evtDel = 0;
  // Takes out of its source exactly what the binding attached (nothing once the source is gone).
  std::function<void()> detach;
};

// Start, update and completion of a path move on its object, each with the moving object.
class TweenMotionEvent : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "TweenMotionEvent"; }
  bool WantsUpdate() const override { return false; }
  engine::Delegate<engine::GameObject*> tweenOnStart, tweenOnUpdate, tweenOnComplete;
};
