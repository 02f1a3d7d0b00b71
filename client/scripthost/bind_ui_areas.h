// The widget toolkit's binding by concern, one file each: widgets (bind_ui_widgets.cpp: rect,
// widget, label, sprites, texture, panel, the text alignment), layout (bind_ui_layout.cpp:
// containers, grid, table, scroll view, spring panel, centring, root), tweens (bind_ui_tweens.cpp)
// and input (bind_ui_input.cpp: button colours, buttons, toggles, inputs, bars and sliders, the
// event listener, the UI camera). bind_ui.cpp calls them in the fixed registration order and
// releases the script hooks.
#pragma once
#include <initializer_list>
#include <utility>

#include "engine/lua/Binder.h"

namespace luabind::toolkit {

template <class E>
void Values(engine::lua::EnumBuilder<E>&& e, std::initializer_list<std::pair<const char*, E>> values) {
  for (const auto& [name, v] : values) e.Value(name, v);
}

// Classes (RegisterToolkit).
void RegisterWidgetClasses(engine::lua::Binder& b);   // UIRect, UIWidget, UILabel, UIBasicSprite, UISprite, UITexture, UIPanel
void RegisterLayoutClasses(engine::lua::Binder& b);   // UIWidgetContainer, UIGrid, UITable, UIScrollView, UICenterOnChild, SpringPanel
void RegisterControlClasses(engine::lua::Binder& b);  // UIButtonColor, UIButton, UIToggle, UIInput, UIProgressBar, UISlider, UIEventListener
void RegisterTweenClasses(engine::lua::Binder& b);    // UITweener and the tweens
void RegisterCameraClass(engine::lua::Binder& b);     // UICamera
void RegisterRootClass(engine::lua::Binder& b);       // UIRoot

// Enumerations and tables under the classes (RegisterToolkitNested).
void RegisterWidgetNested(engine::lua::Binder& b);  // UIRect, UIWidget, UILabel, the image widgets, UIPanel
void RegisterLayoutNested(engine::lua::Binder& b);  // UIWidgetContainer, UIGrid, UITable, UIScrollView
void RegisterInputNested(engine::lua::Binder& b);   // UIInput, UIProgressBar
void RegisterTweenNested(engine::lua::Binder& b);   // UITweener
void RegisterButtonNested(engine::lua::Binder& b);  // UIButtonColor
void RegisterRootNested(engine::lua::Binder& b);    // UIRoot
void RegisterCameraNested(engine::lua::Binder& b);  // UICamera.MouseOrTouch, UICamera.Touch

// Handler types (RegisterToolkitCallbacks).
void RegisterEventCallbacks(engine::lua::Binder& b);     // EventDelegate, UIEventListener, UIToggle
void RegisterWidgetCallbacks(engine::lua::Binder& b);    // UIWidget, UILabel, UIPanel
void RegisterLayoutCallbacks(engine::lua::Binder& b);    // UIGrid, UITable, UIScrollView
void RegisterProgressCallbacks(engine::lua::Binder& b);  // UIProgressBar
void RegisterSpringCallbacks(engine::lua::Binder& b);    // SpringPanel, UICenterOnChild
void RegisterCameraCallbacks(engine::lua::Binder& b);    // UICamera

}  // namespace luabind::toolkit
