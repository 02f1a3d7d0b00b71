// The widget toolkit's input in the global table: UIButtonColor, UIButton, UIToggle, UIInput,
// UIProgressBar with UISlider, UIEventListener and the UI camera (UICamera with its touch records
// and input hooks), their enumerations and handler types, and EventDelegate.Callback.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/bind_ui_areas.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonColor.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventListener.h"
#include "engine/ui/FieldTables.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Widget.h"

namespace luabind::toolkit {

using namespace engine::ui;
using engine::Behaviour;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

void RegisterControlClasses(engine::lua::Binder& b) {
  b.Class<ButtonColor, Behaviour>("UIButtonColor")
      // The field table (engine/ui/FieldTables.h): bc.tweenTarget: GameObject or nil; bc.hover,
      // bc.pressed, bc.disabledColor: Color; bc.duration: number
      .FieldsFrom()
      // bc.defaultColor: Color (script-only: files give the target's own colour, which it starts from)
      .Property("defaultColor", &ButtonColor::defaultColor, &ButtonColor::set_defaultColor)
      // bc.state: UIButtonColor.State (read-only); bc:SetState(state, instant)
      .Getter("state", &ButtonColor::state)
      .Method("SetState", &ButtonColor::SetState);

  b.Class<Button, ButtonColor>("UIButton")
      // The field table: btn.normalSprite, hoverSprite, pressedSprite, disabledSprite: text;
      // btn.isEnabled: boolean
      .FieldsFrom()
      // btn.onClick: EventDelegate.Callback (a function, or handler + function; script-only: a handler)
      .Field("onClick", &Button::onClick)
      // UIButton.current: the button whose click is being told, or nil (read-only)
      .StaticGetter("current", [] { return Button::current; });

  b.Class<Toggle, Behaviour>("UIToggle")
      // The field table: t.group: number; t.activeSprite: UIWidget or nil; t.startsActive,
      // t.optionCanBeNone: boolean
      .FieldsFrom()
      // t.value: boolean (setting it notifies; script-only: files give startsActive); t:Set(on, notify)
      .Property("value", &Toggle::value, &Toggle::set_value)
      .Method("Set", &Toggle::Set)
      // Script-only (handlers): t.onChange: EventDelegate.Callback; t.validator: UIToggle.Validate
      // (fn(on) -> boolean) or nil
      .Field("onChange", &Toggle::onChange)
      .Field("validator", &Toggle::validator)
      // UIToggle.GetActiveToggle(group) -> UIToggle or nil; UIToggle.current (read-only)
      .Static("GetActiveToggle", &Toggle::GetActiveToggle)
      .StaticGetter("current", [] { return Toggle::current; });

  b.Class<InputField, Behaviour>("UIInput")
      // The field table: in.label: UILabel or nil; in.value, in.defaultText: text; in.characterLimit:
      // number; in.inputType, keyboardType, validation, onReturnKey: UIInput.InputType, KeyboardType,
      // Validation, OnReturnKey
      .FieldsFrom()
      // in.isSelected: boolean (script-only: the keyboard focus at run time)
      .Property("isSelected", &InputField::isSelected, &InputField::set_isSelected)
      // Script-only (handlers): in.onSubmit, in.onChange: EventDelegate.Callback; in.onValidate: UIInput.OnValidate
      // (fn(text, position, char) -> char, 0 refuses) or nil
      .Field("onSubmit", &InputField::onSubmit)
      .Field("onChange", &InputField::onChange)
      .Field("onValidate", &InputField::onValidate)
      // in:Insert(text), in:Submit(), in:RemoveFocus()
      .Method("Insert", [](InputField& i, const std::string& t) { i.Insert(t); })
      .Method("Submit", &InputField::Submit)
      .Method("RemoveFocus", &InputField::RemoveFocus)
      // UIInput.current (read-only)
      .StaticGetter("current", [] { return InputField::current; });

  b.Class<ProgressBar, Behaviour>("UIProgressBar")
      // The field table: bar.value: number (0..1); bar.numberOfSteps: number; bar.foregroundWidget,
      // bar.backgroundWidget: UIWidget or nil; bar.thumb: Transform or nil; bar.fillDirection:
      // UIProgressBar.FillDirection
      .FieldsFrom()
      // bar.alpha: number (0..1; script-only: the widgets' alpha, which files give on the widgets)
      .Property("alpha", &ProgressBar::alpha, &ProgressBar::set_alpha)
      // bar.isHorizontal, isInverted: boolean (read-only)
      .Getter("isHorizontal", &ProgressBar::isHorizontal)
      .Getter("isInverted", &ProgressBar::isInverted)
      // Script-only (handlers): bar.onChange: EventDelegate.Callback; bar.onDragFinished: UIProgressBar.OnDragFinished;
      // bar:ForceUpdate()
      .Field("onChange", &ProgressBar::onChange)
      .Field("onDragFinished", &ProgressBar::onDragFinished)
      .Method("ForceUpdate", &ProgressBar::ForceUpdate)
      // UIProgressBar.current (read-only)
      .StaticGetter("current", [] { return ProgressBar::current; });
  // A slider is a bar the pointer drags.
  b.Class<Slider, ProgressBar>("UISlider");

  using EL = EventListener;
  b.Class<EL, Behaviour>("UIEventListener")
      // UIEventListener.Get(go) -> the listener of the object (added when missing)
      .Static("Get", &EL::Get)
      // l.onClick, onDoubleClick, onDragOver, onDragOut, onDragEnd: UIEventListener.VoidDelegate (fn(go));
      // l.onHover, onPress, onSelect, onTooltip: UIEventListener.BoolDelegate (fn(go, state));
      // l.onScroll: FloatDelegate (fn(go, delta)); l.onDragStart, onDrag: VectorDelegate (fn(go, delta));
      // l.onDrop: ObjectDelegate (fn(go, dropped)); l.onKey: KeyDelegate (fn(go, key))
      .Field("onClick", &EL::onClick)
      .Field("onDoubleClick", &EL::onDoubleClick)
      .Field("onDragOver", &EL::onDragOver)
      .Field("onDragOut", &EL::onDragOut)
      .Field("onDragEnd", &EL::onDragEnd)
      .Field("onHover", &EL::onHover)
      .Field("onPress", &EL::onPress)
      .Field("onSelect", &EL::onSelect)
      .Field("onTooltip", &EL::onTooltip)
      .Field("onScroll", &EL::onScroll)
      .Field("onDragStart", &EL::onDragStart)
      .Field("onDrag", &EL::onDrag)
      .Field("onDrop", &EL::onDrop)
      .Field("onKey", &EL::onKey);
}

void RegisterCameraClass(engine::lua::Binder& b) {
  b.Class<Camera, Behaviour>("UICamera")
      // The field table: cam.orthographicSize, cam.depth: number; cam.eventReceiverMask: layer bits;
      // cam.useMouse, useTouch, useKeyboard: boolean; mouseDragThreshold, mouseClickThreshold,
      // touchDragThreshold, touchClickThreshold: pixels; tooltipDelay: s
      .FieldsFrom()
      // cam:ScreenToWorldPoint(Vector2) -> Vector3; cam:WorldToScreenPoint(Vector3) -> Vector2;
      // cam:HitTest(Vector2) -> UIWidget or nil
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("HitTest", &Camera::HitTest)
      // UICamera.current: UICamera; currentTouch: UICamera.MouseOrTouch; currentTouchID: number;
      // lastEventPosition: Vector2; hoveredObject: GameObject; isDragging: boolean (read-only)
      .StaticGetter("current", [] { return Camera::current; })
      .StaticGetter("currentTouch", [] { return Camera::currentTouch; })
      .StaticGetter("currentTouchID", [] { return Camera::currentTouchID; })
      .StaticGetter("lastEventPosition", [] { return Camera::lastEventPosition; })
      .StaticGetter("hoveredObject", &Camera::hoveredObject)
      .StaticGetter("isDragging", &Camera::isDragging)
      // UICamera.selectedObject: GameObject or nil
      .StaticProperty("selectedObject", &Camera::selectedObject, &Camera::set_selectedObject)
      // UICamera.FindCameraForLayer(layer) -> UICamera or nil; UICamera.IsPressed(go) -> boolean;
      // UICamera.GetTouch(id) -> UICamera.MouseOrTouch or nil
      .Static("FindCameraForLayer", &Camera::FindCameraForLayer)
      .Static("IsPressed", &Camera::IsPressed)
      .Static("GetTouch", &Camera::GetTouch)
      // UICamera.onPress, onHover, onSelect, onTooltip: UIEventListener.BoolDelegate;
      // onClick, onDoubleClick, onDragStart, onDragEnd: UIEventListener.VoidDelegate;
      // onDrag: VectorDelegate; onDragOver, onDragOut, onDrop: ObjectDelegate; onScroll:
      // FloatDelegate; onKey: KeyDelegate; onScreenResize: UICamera.OnScreenResize
      .StaticField("onPress", &Camera::onPress)
      .StaticField("onHover", &Camera::onHover)
      .StaticField("onSelect", &Camera::onSelect)
      .StaticField("onTooltip", &Camera::onTooltip)
      .StaticField("onClick", &Camera::onClick)
      .StaticField("onDoubleClick", &Camera::onDoubleClick)
      .StaticField("onDragStart", &Camera::onDragStart)
      .StaticField("onDragEnd", &Camera::onDragEnd)
      .StaticField("onDrag", &Camera::onDrag)
      .StaticField("onDragOver", &Camera::onDragOver)
      .StaticField("onDragOut", &Camera::onDragOut)
      .StaticField("onDrop", &Camera::onDrop)
      .StaticField("onScroll", &Camera::onScroll)
      .StaticField("onKey", &Camera::onKey)
      .StaticField("onScreenResize", &Camera::onScreenResize)
      // Where the camera reads input (nil: engine/input): UICamera.GetKeyDown, GetKeyUp, GetKey:
      // UICamera.GetKeyStateFunc (fn(keyName) -> boolean); GetAxis: UICamera.GetAxisFunc (fn(axisName)
      // -> number); GetMousePosition: UICamera.GetMousePositionFunc (fn() -> Vector2); GetTouchCount:
      // UICamera.GetTouchCountFunc (fn() -> number); GetTouchAt: UICamera.GetTouchAtFunc (fn(index) ->
      // UICamera.Touch or nil)
      .StaticField("GetKeyDown", &Camera::GetKeyDown)
      .StaticField("GetKeyUp", &Camera::GetKeyUp)
      .StaticField("GetKey", &Camera::GetKey)
      .StaticField("GetAxis", &Camera::GetAxis)
      .StaticField("GetMousePosition", &Camera::GetMousePosition)
      .StaticField("GetTouchCount", &Camera::GetTouchCount)
      .StaticField("GetTouchAt", &Camera::GetTouchAt);
}

void RegisterInputNested(engine::lua::Binder& b) {
  b.BeginNamespace("UIInput");
  using IF = InputField;
  Values(b.Enum<IF::InputType>("InputType"), {{"Standard", IF::InputType::Standard},
                                              {"AutoCorrect", IF::InputType::AutoCorrect},
                                              {"Password", IF::InputType::Password}});
  Values(b.Enum<IF::KeyboardType>("KeyboardType"),
         {{"Default", IF::KeyboardType::Default}, {"ASCIICapable", IF::KeyboardType::ASCIICapable},
          {"NumbersAndPunctuation", IF::KeyboardType::NumbersAndPunctuation}, {"URL", IF::KeyboardType::URL},
          {"NumberPad", IF::KeyboardType::NumberPad}, {"PhonePad", IF::KeyboardType::PhonePad},
          {"NamePhonePad", IF::KeyboardType::NamePhonePad}, {"EmailAddress", IF::KeyboardType::EmailAddress}});
  Values(b.Enum<IF::Validation>("Validation"),
         {{"None", IF::Validation::None}, {"Integer", IF::Validation::Integer}, {"Float", IF::Validation::Float},
          {"Alphanumeric", IF::Validation::Alphanumeric}, {"Username", IF::Validation::Username},
          {"Name", IF::Validation::Name}, {"Filename", IF::Validation::Filename}});
  Values(b.Enum<IF::OnReturnKey>("OnReturnKey"), {{"Default", IF::OnReturnKey::Default},
                                                  {"Submit", IF::OnReturnKey::Submit},
                                                  {"NewLine", IF::OnReturnKey::NewLine}});
  // UIInput.OnValidate(fn(text, position, char) -> char)
  b.Callback<std::function<char32_t(const std::string&, int, char32_t)>>("OnValidate");
  b.EndNamespace();
  b.BeginNamespace("UIProgressBar");
  Values(b.Enum<ProgressBar::FillDirection>("FillDirection"),
         {{"LeftToRight", ProgressBar::FillDirection::LeftToRight},
          {"RightToLeft", ProgressBar::FillDirection::RightToLeft},
          {"BottomToTop", ProgressBar::FillDirection::BottomToTop},
          {"TopToBottom", ProgressBar::FillDirection::TopToBottom}});
  b.EndNamespace();
}

void RegisterButtonNested(engine::lua::Binder& b) {
  b.BeginNamespace("UIButtonColor");
  Values(b.Enum<ButtonColor::State>("State"), {{"Normal", ButtonColor::State::Normal},
                                               {"Hover", ButtonColor::State::Hover},
                                               {"Pressed", ButtonColor::State::Pressed},
                                               {"Disabled", ButtonColor::State::Disabled}});
  b.EndNamespace();
}

void RegisterCameraNested(engine::lua::Binder& b) {
  b.BeginNamespace("UICamera");
  b.Class<MouseOrTouch>("MouseOrTouch")
      // touch.pointerId: number; pos, lastPos, delta, totalDelta, pressPos: Vector2;
      // pressed, current, dragged: GameObject or nil; isDown, dragStarted: boolean (read-only)
      .Getter("pointerId", [](MouseOrTouch& t) { return t.pointerId; })
      .Getter("pos", [](MouseOrTouch& t) { return t.pos; })
      .Getter("lastPos", [](MouseOrTouch& t) { return t.lastPos; })
      .Getter("delta", [](MouseOrTouch& t) { return t.delta; })
      .Getter("totalDelta", [](MouseOrTouch& t) { return t.totalDelta; })
      .Getter("pressPos", [](MouseOrTouch& t) { return t.pressPos; })
      .Getter("pressed", [](MouseOrTouch& t) { return t.pressed.get(); })
      .Getter("current", [](MouseOrTouch& t) { return t.current.get(); })
      .Getter("dragged", [](MouseOrTouch& t) { return t.dragged.get(); })
      .Getter("isDown", [](MouseOrTouch& t) { return t.isDown; })
      .Getter("dragStarted", [](MouseOrTouch& t) { return t.dragStarted; });
  b.Class<PolledTouch>("Touch")
      // UICamera.Touch.New(fingerId, position): a held touch as a replaced touch source gives it;
      // t.fingerId: number (0 and up); t.position: Vector2 (screen pixels)
      .Factory([](int fingerId, Vector2 position) { return std::make_shared<PolledTouch>(PolledTouch{fingerId, position}); })
      .Field("fingerId", &PolledTouch::fingerId)
      .Field("position", &PolledTouch::position);
  b.EndNamespace();
}

void RegisterEventCallbacks(engine::lua::Binder& b) {
  // EventDelegate.Callback(fn): the toolkit's plain notification (clicks, changes, ends)
  b.BeginNamespace("EventDelegate");
  b.Callback<engine::Delegate<>>("Callback");
  b.EndNamespace();
  // UIEventListener.VoidDelegate(fn(go)), BoolDelegate(fn(go, state)), FloatDelegate(fn(go, delta)),
  // VectorDelegate(fn(go, delta)), ObjectDelegate(fn(go, other)), KeyDelegate(fn(go, key))
  b.BeginNamespace("UIEventListener");
  b.Callback<EventListener::VoidDelegate>("VoidDelegate");
  b.Callback<EventListener::BoolDelegate>("BoolDelegate");
  b.Callback<EventListener::FloatDelegate>("FloatDelegate");
  b.Callback<EventListener::VectorDelegate>("VectorDelegate");
  b.Callback<EventListener::ObjectDelegate>("ObjectDelegate");
  b.Callback<EventListener::KeyDelegate>("KeyDelegate");
  b.EndNamespace();
  // UIToggle.Validate(fn(on) -> boolean)
  b.BeginNamespace("UIToggle");
  b.Callback<std::function<bool(bool)>>("Validate");
  b.EndNamespace();
}

void RegisterProgressCallbacks(engine::lua::Binder& b) {
  // UIProgressBar.OnDragFinished(fn())
  b.BeginNamespace("UIProgressBar");
  b.Callback<decltype(ProgressBar::onDragFinished)>("OnDragFinished");
  b.EndNamespace();
}

void RegisterCameraCallbacks(engine::lua::Binder& b) {
  // UICamera.OnScreenResize(fn()) and the input hooks: GetKeyStateFunc(fn(key) -> boolean),
  // GetAxisFunc(fn(axis) -> number), GetMousePositionFunc(fn() -> Vector2), GetTouchCountFunc(fn() ->
  // number), GetTouchAtFunc(fn(index) -> UICamera.Touch or nil)
  b.BeginNamespace("UICamera");
  b.Callback<decltype(Camera::onScreenResize)>("OnScreenResize");
  b.Callback<Camera::KeyStateFunc>("GetKeyStateFunc");
  b.Callback<decltype(Camera::GetAxis)>("GetAxisFunc");
  b.Callback<decltype(Camera::GetMousePosition)>("GetMousePositionFunc");
  b.Callback<decltype(Camera::GetTouchCount)>("GetTouchCountFunc");
  b.Callback<decltype(Camera::GetTouchAt)>("GetTouchAtFunc");
  b.EndNamespace();
}

}  // namespace luabind::toolkit
