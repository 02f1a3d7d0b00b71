// What a component implements to hear pointer and key events that the UI camera sends to its
// object. Only enabled components of active objects receive them. Drag deltas are in screen
// pixels; a drop goes to the object the pointer is over, with the object that was dragged.
#pragma once
#include <string>

#include "engine/core/Math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class EventReceiver {
 public:
  virtual ~EventReceiver() = default;
  virtual void OnHover(bool /*isOver*/) {}
  virtual void OnPress(bool /*isPressed*/) {}
  virtual void OnClick() {}
  virtual void OnDoubleClick() {}
  virtual void OnSelect(bool /*selected*/) {}
  virtual void OnDragStart() {}
  virtual void OnDrag(Vector2 /*delta*/) {}
  virtual void OnDragEnd() {}
  virtual void OnDragOver(GameObject* /*dragged*/) {}
  virtual void OnDragOut(GameObject* /*dragged*/) {}
  virtual void OnDrop(GameObject* /*dropped*/) {}
  virtual void OnScroll(float /*delta*/) {}
  virtual void OnKey(const std::string& /*key*/) {}
  virtual void OnTooltip(bool /*show*/) {}
};

}  // namespace engine::ui
