/*
 * Brings the differently shaped callbacks of UI sources down to three static delegates, each
 * called with this handle's id first so that a receiver can tell the bindings apart. Arguments
 * without a parameter of their own travel in a std::any, which holds exactly the type passed here,
 * so the receiver has to cast to that same type. On destruction the bindings are taken out through
 * UITools.
 */
#include "client/ui/UIEventHandle.h"

#include "client/ui/UITools.h"
#include "engine/ui/KeyCodes.h"
#include "engine/ui/Panel.h"

void UIEventHandle::HandleGoCallBack(engine::GameObject* go) { objectHandle.Invoke(EvtID(), std::any(go)); }

// For sources that pass no argument: the scripts get the object this handle sits on.
void UIEventHandle::HandleNonCallBack() { HandleGoCallBack(gameObject()); }

void UIEventHandle::HandleBoolCallBack(engine::GameObject* go, bool b) { object2Handle.Invoke(EvtID(), go, std::any(b)); }

void UIEventHandle::HandleFloatCallBack(engine::GameObject* go, float f) { object2Handle.Invoke(EvtID(), go, std::any(f)); }

void UIEventHandle::HandleVectorCallBack(engine::GameObject* go, engine::Vector2 v) {
  objectVector2Handle.Invoke(EvtID(), go, v.x, v.y);
}

void UIEventHandle::HandleObjectCallBack(engine::GameObject* go, engine::GameObject* other) {
  object2Handle.Invoke(EvtID(), go, std::any(other));
}

void UIEventHandle::HandleKeyCodeCallBack(engine::GameObject* go, const std::string& key) {
  object2Handle.Invoke(EvtID(), go, std::any(engine::ui::KeyCodeOf(key)));
}

void UIEventHandle::HandlePanelCallBack(engine::ui::Panel* panel) {
  object2Handle.Invoke(EvtID(), gameObject(), std::any(panel));
}

void UIEventHandle::HandleSpringDirectionCallBack(int direction) { objectHandle.Invoke(EvtID(), std::any(direction)); }

void UIEventHandle::HandleIntCallBack(int n) { objectHandle.Invoke(EvtID(), std::any(n)); }

// The track entry is not passed on; the scripts get only the handle's object.
void UIEventHandle::HandleSkeletonAnimationComplete(const std::shared_ptr<engine::anim::TrackEntry>&) {
  objectHandle.Invoke(EvtID(), std::any(gameObject()));
}

void UIEventHandle::OnDestroy() {
  // Every live binding of the object goes with it; a disabled handle's own binding (disabled
  // from outside while bound) too.
  UITools::DelGameEvtArg(gameObject());
  if (UITools::UIEventHandleMap.count(EvtID())) UITools::DelEvtArg(EvtID());
}
