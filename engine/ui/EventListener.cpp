/*
 * Finds or adds an object's listener, and reports the start of a drag with the movement held by
 * the camera's current touch.
 */
#include "engine/ui/EventListener.h"

#include "engine/ui/Camera.h"

namespace engine::ui {

EventListener* EventListener::Get(GameObject* go) {
  if (!go) return nullptr;
  if (auto* l = go->GetComponent<EventListener>()) return l;
  return go->AddComponent<EventListener>();
}

void EventListener::OnDragStart() {
  // Without a current touch the handlers still run, with a default vector.
  Vector2 v = Camera::currentTouch ? Camera::currentTouch->totalDelta : Vector2{};
  onDragStart.Invoke(gameObject(), v);
}

}  // namespace engine::ui
