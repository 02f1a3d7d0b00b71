/*
 * Forwards the UI camera's global press and drag notifications to the two static delegates, under
 * event names that tell them apart. Start subscribes and OnDestroy unsubscribes, with the three
 * handles as the record of what is attached.
 */
#include "client/ui/GuestureCheck.h"

#include "engine/ui/Camera.h"

void GuestureCheck::Start() {
  // A nonzero press_ means the handlers are already attached; a duplicate instance would report
  // each event twice.
  if (duplicate_ || press_) return;
  engine::Ref<GuestureCheck> self(this);
  press_ = engine::ui::Camera::onPress.Add([self](engine::GameObject* go, bool state) {
    if (GuestureCheck* g = self.get()) g->onPress(go, state);
  });
  dragStart_ = engine::ui::Camera::onDragStart.Add([self](engine::GameObject* go) {
    if (GuestureCheck* g = self.get()) g->onDragStart(go);
  });
  dragEnd_ = engine::ui::Camera::onDragEnd.Add([self](engine::GameObject* go) {
    if (GuestureCheck* g = self.get()) g->OnDragEnd(go);
  });
}

void GuestureCheck::Detach() {
  if (press_) engine::ui::Camera::onPress.RemoveHandle(press_);
  if (dragStart_) engine::ui::Camera::onDragStart.RemoveHandle(dragStart_);
  if (dragEnd_) engine::ui::Camera::onDragEnd.RemoveHandle(dragEnd_);
  // Zero marks each handle as not attached, so a further Detach removes nothing.
  press_ = dragStart_ = dragEnd_ = 0;
}

void GuestureCheck::OnDestroy() {
  Detach();
  SingletonComponent<GuestureCheck>::OnDestroy();
}

void GuestureCheck::onPress(engine::GameObject* go, bool state) { pressNotify.Invoke("GuestureEvent.OnPress", state, go); }
void GuestureCheck::onDragStart(engine::GameObject* go) { dragNotify.Invoke("GuestureEvent.OnDragStart", go); }
void GuestureCheck::OnDragEnd(engine::GameObject* go) { dragNotify.Invoke("GuestureEvent.OnDragEnd", go); }
