// Turns the events the UI camera sends to an object into handler lists that anyone can add to,
// each called with the object: EventListener::Get(button)->onClick.Add(...). onDragStart passes
// the pointer's movement since the press at the moment the drag started.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventReceiver.h"

namespace engine::ui {

class EventListener : public Behaviour, public EventReceiver {
 public:
  using VoidDelegate = Delegate<GameObject*>;
  using BoolDelegate = Delegate<GameObject*, bool>;
  using FloatDelegate = Delegate<GameObject*, float>;
  using VectorDelegate = Delegate<GameObject*, Vector2>;
  using ObjectDelegate = Delegate<GameObject*, GameObject*>;
  using KeyDelegate = Delegate<GameObject*, const std::string&>;

  EventListener() = default;
  std::string TypeName() const override { return "UIEventListener"; }
  bool WantsUpdate() const override { return false; }

  VoidDelegate onClick, onDoubleClick, onDragOver, onDragOut, onDragEnd;
  BoolDelegate onHover, onPress, onSelect, onTooltip;
  FloatDelegate onScroll;
  VectorDelegate onDragStart, onDrag;
  ObjectDelegate onDrop;
  KeyDelegate onKey;

  // The listener of go, added when it has none.
  static EventListener* Get(GameObject* go);

  void OnClick() override { onClick.Invoke(gameObject()); }
  void OnDoubleClick() override { onDoubleClick.Invoke(gameObject()); }
  void OnHover(bool b) override { onHover.Invoke(gameObject(), b); }
  void OnPress(bool b) override { onPress.Invoke(gameObject(), b); }
  void OnSelect(bool b) override { onSelect.Invoke(gameObject(), b); }
  void OnTooltip(bool b) override { onTooltip.Invoke(gameObject(), b); }
  void OnScroll(float d) override { onScroll.Invoke(gameObject(), d); }
  void OnDragStart() override;
  void OnDrag(Vector2 d) override { onDrag.Invoke(gameObject(), d); }
  void OnDragOver(GameObject*) override { onDragOver.Invoke(gameObject()); }
  void OnDragOut(GameObject*) override { onDragOut.Invoke(gameObject()); }
  void OnDragEnd() override { onDragEnd.Invoke(gameObject()); }
  void OnDrop(GameObject* dropped) override { onDrop.Invoke(gameObject(), dropped); }
  void OnKey(const std::string& key) override { onKey.Invoke(gameObject(), key); }
};

}  // namespace engine::ui
