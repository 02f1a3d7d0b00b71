// The widget toolkit in the global table (UIRect, UIWidget, UILabel, UIBasicSprite with UISprite and
// UITexture, UIPanel, the
// containers, scroll views, buttons, toggles, inputs, bars, the tweens, the UI camera and root,
// the event listener), and its nested tables: enumerations under their class (UIWidget.Pivot,
// UILabel.Overflow, ...), the anchor point (UIRect.AnchorPoint), the text alignment (UIText.Alignment), the touch record
// (UICamera.MouseOrTouch) and the toolkit's handler types. The areas are bound in
// bind_ui_widgets.cpp, bind_ui_layout.cpp, bind_ui_tweens.cpp and bind_ui_input.cpp; this file
// keeps their registration order and releases the script hooks.
#include <functional>
#include <vector>

#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/bind_ui_areas.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetContainer.h"

namespace luabind {

void RegisterToolkit(engine::lua::Binder& b) {
  toolkit::RegisterWidgetClasses(b);
  toolkit::RegisterLayoutClasses(b);
  toolkit::RegisterControlClasses(b);
  toolkit::RegisterTweenClasses(b);
  toolkit::RegisterCameraClass(b);
  toolkit::RegisterRootClass(b);
  RegisterToolkitTools(b);
}

void RegisterToolkitNested(engine::lua::Binder& b) {
  toolkit::RegisterWidgetNested(b);
  toolkit::RegisterLayoutNested(b);
  toolkit::RegisterInputNested(b);
  toolkit::RegisterTweenNested(b);
  toolkit::RegisterButtonNested(b);
  toolkit::RegisterRootNested(b);
  toolkit::RegisterCameraNested(b);
}

void RegisterToolkitCallbacks(engine::lua::Binder& b) {
  toolkit::RegisterEventCallbacks(b);
  toolkit::RegisterWidgetCallbacks(b);
  toolkit::RegisterLayoutCallbacks(b);
  toolkit::RegisterProgressCallbacks(b);
  toolkit::RegisterSpringCallbacks(b);
  toolkit::RegisterCameraCallbacks(b);
}

namespace {
using namespace engine::ui;

template <class R, class... A>
bool IsScriptFunction(const std::function<R(A...)>& f) {
  return f && f.template target<engine::lua::detail::ScriptCallback<R, A...>>();
}
template <class R, class... A>
void DropScriptFunction(std::function<R(A...)>& f) {
  if (IsScriptFunction(f)) f = nullptr;
}
}  // namespace

namespace {
// Script functions with a result left on live objects would answer with empty values once their state
// is closed (no hits, no text, every toggle refused): the objects go back to their own behaviour.
void ReleaseObjectHooks(engine::GameObject* go) {
  for (const auto& c : go->components()) {
    // (the modifier goes through its setter: the label lays its text out again)
    if (auto* l = dynamic_cast<Label*>(c.get()); l && IsScriptFunction(l->modifier())) l->set_modifier(nullptr);
    if (auto* w = dynamic_cast<Widget*>(c.get())) DropScriptFunction(w->hitCheck);
    if (auto* p = dynamic_cast<Panel*>(c.get())) DropScriptFunction(p->onCreateMaterial);
    if (auto* t = dynamic_cast<Toggle*>(c.get())) DropScriptFunction(t->validator);
    if (auto* in = dynamic_cast<InputField*>(c.get())) DropScriptFunction(in->onValidate);
    if (auto* wc = dynamic_cast<WidgetContainer*>(c.get())) DropScriptFunction(wc->onCustomSort);
  }
  for (engine::Transform* child : go->transform()->children()) ReleaseObjectHooks(child->gameObject());
}
}  // namespace

void ReleaseToolkitHooks() {
  using engine::ui::Camera;
  for (engine::GameObject* root : std::vector<engine::GameObject*>(engine::World::Roots())) ReleaseObjectHooks(root);
  DropScriptFunction(Camera::GetKeyDown);
  DropScriptFunction(Camera::GetKeyUp);
  DropScriptFunction(Camera::GetKey);
  DropScriptFunction(Camera::GetAxis);
  DropScriptFunction(Camera::GetMousePosition);
  DropScriptFunction(Camera::GetTouchCount);
  DropScriptFunction(Camera::GetTouchAt);
}

}  // namespace luabind
