// The widget toolkit in the global table (UIRect, UIWidget, UILabel, UIBasicSprite with UISprite and
// UITexture, UIPanel, the
// containers, scroll views, buttons, toggles, inputs, bars, the tweens, the UI camera and root,
// the event listener), and its nested tables: enumerations under their class (UIWidget.Pivot,
// UILabel.Overflow, ...), the anchor point (UIRect.AnchorPoint), the text alignment (UIText.Alignment), the touch record
// (UICamera.MouseOrTouch) and the toolkit's handler types.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "client/scripthost/LuaBinds.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/BasicSprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonColor.h"
#include "engine/ui/Camera.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/EventListener.h"
#include "engine/ui/Grid.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Root.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpringPanel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Table.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/TweenFill.h"
#include "engine/ui/TweenHeight.h"
#include "engine/ui/TweenPosition.h"
#include "engine/ui/TweenRotation.h"
#include "engine/ui/TweenScale.h"
#include "engine/ui/TweenWidth.h"
#include "engine/ui/Tweener.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetContainer.h"

namespace luabind {
namespace {

using namespace engine::ui;
using engine::Behaviour;
using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

std::vector<Vector3> Corners(const std::array<Vector3, 4>& c) { return {c.begin(), c.end()}; }

// An anchor slot of a rectangle: reading gives the rectangle's own anchor (writing its fields moves
// the edge); writing puts another anchor in its place, nil a fresh one without a target.
template <auto Member>
auto AnchorSlot(float defaultRelative) {
  return std::make_pair([](UIRect& r) { return r.*Member; },
                        [defaultRelative](UIRect& r, std::shared_ptr<AnchorPoint> a) {
                          r.*Member = a ? std::move(a) : std::make_shared<AnchorPoint>(defaultRelative);
                        });
}

void RegisterRect(engine::lua::Binder& b) {
  using engine::Transform;
  auto left = AnchorSlot<&UIRect::leftAnchor>(0);
  auto right = AnchorSlot<&UIRect::rightAnchor>(1);
  auto bottom = AnchorSlot<&UIRect::bottomAnchor>(0);
  auto top = AnchorSlot<&UIRect::topAnchor>(1);
  b.Class<UIRect, Behaviour>("UIRect")
      // r.leftAnchor, r.rightAnchor, r.bottomAnchor, r.topAnchor: UIRect.AnchorPoint
      .Property("leftAnchor", left.first, left.second)
      .Property("rightAnchor", right.first, right.second)
      .Property("bottomAnchor", bottom.first, bottom.second)
      .Property("topAnchor", top.first, top.second)
      // r.updateAnchors: UIRect.AnchorUpdate; r.alpha: number
      .Field("updateAnchors", &UIRect::updateAnchors)
      .Property("alpha", [](UIRect& r) { return r.alpha(); }, [](UIRect& r, float a) { r.set_alpha(a); })
      // r.finalAlpha: number; r.isAnchored, isAnchoredHorizontally, isAnchoredVertically,
      // isFullyAnchored, canBeAnchored: boolean (read-only)
      .Getter("finalAlpha", [](UIRect& r) { return r.finalAlpha(); })
      .Getter("isAnchored", &UIRect::isAnchored)
      .Getter("isAnchoredHorizontally", &UIRect::isAnchoredHorizontally)
      .Getter("isAnchoredVertically", &UIRect::isAnchoredVertically)
      .Getter("isFullyAnchored", &UIRect::isFullyAnchored)
      .Getter("canBeAnchored", [](UIRect& r) { return r.canBeAnchored(); })
      // r.parent: UIRect or nil; r.root: UIRoot or nil; r.anchorCamera: UICamera or nil;
      // r.cameraRayDistance: number; r.cachedGameObject: GameObject; r.cachedTransform: Transform
      .Getter("parent", &UIRect::parent)
      .Getter("root", &UIRect::root)
      .Getter("anchorCamera", &UIRect::anchorCamera)
      .Getter("cameraRayDistance", &UIRect::cameraRayDistance)
      .Getter("cachedGameObject", [](UIRect& r) { return r.gameObject(); })
      .Getter("cachedTransform", [](UIRect& r) { return r.transform(); })
      // r.localCorners, r.worldCorners: {Vector3 x4}: bottom-left, top-left, top-right, bottom-right
      .Getter("localCorners", [](UIRect& r) { return Corners(r.localCorners()); })
      .Getter("worldCorners", [](UIRect& r) { return Corners(r.worldCorners()); })
      // r:GetSides([relativeTo]) -> {Vector3 x4}: left, top, right, bottom midpoints
      .Method("GetSides", [](UIRect& r, Transform* t) { return Corners(r.GetSides(t)); })
      .Method("GetSides", [](UIRect& r) { return Corners(r.GetSides(nullptr)); })
      // r:SetAnchor(go or transform or nil): every edge to it (nil: no anchors);
      // r:SetAnchor(go, left, bottom, right, top): to its sides plus these offsets;
      // r:SetAnchor(go, leftRel, leftAbs, bottomRel, bottomAbs, rightRel, rightAbs, topRel, topAbs)
      .Method("SetAnchor", [](UIRect& r, Transform* t) { r.SetAnchor(t); })
      .Method("SetAnchor", [](UIRect& r, GameObject* go) { r.SetAnchor(go ? go->transform() : nullptr); })
      .Method("SetAnchor",
              [](UIRect& r, GameObject* go, int left, int bottom, int right, int top) {
                r.SetAnchor(go ? go->transform() : nullptr, left, bottom, right, top);
              })
      .Method("SetAnchor",
              [](UIRect& r, GameObject* go, float lr, int la, float br, int ba, float rr, int ra, float tr, int ta) {
                r.SetAnchor(go ? go->transform() : nullptr, lr, la, br, ba, rr, ra, tr, ta);
              })
      // r:ResetAnchors(), r:UpdateAnchors(), r:ResetAndUpdateAnchors()
      .Method("ResetAnchors", &UIRect::ResetAnchors)
      .Method("UpdateAnchors", &UIRect::UpdateAnchors)
      .Method("ResetAndUpdateAnchors", &UIRect::ResetAndUpdateAnchors);
}

void RegisterWidgets(engine::lua::Binder& b) {
  RegisterRect(b);
  b.Class<Widget, UIRect>("UIWidget")
      // w.width, w.height, w.depth: number; w.color: Color; w.alpha: number; w.pivot: UIWidget.Pivot
      .Property("width", &Widget::width, &Widget::set_width)
      .Property("height", &Widget::height, &Widget::set_height)
      .Property("depth", &Widget::depth, &Widget::set_depth)
      .Property("color", &Widget::color, [](Widget& w, Color c) { w.set_color(c); })
      .Property("pivot", &Widget::pivot, &Widget::set_pivot)
      // w.keepAspectRatio: UIWidget.AspectRatioSource; w.aspectRatio: number; w.raycastTarget: boolean
      .Field("keepAspectRatio", &Widget::keepAspectRatio)
      .Field("aspectRatio", &Widget::aspectRatio)
      .Field("raycastTarget", &Widget::raycastTarget)
      // w.hitCheck: UIWidget.HitCheck (fn(worldPoint) -> boolean) or nil;
      // w.onChange: UIWidget.OnDimensionsChanged (width or height changed);
      // w.onPostFill: UIWidget.OnPostFill (fn(widget, {Vector3 x4}, color) for each draw list built)
      .Field("hitCheck", &Widget::hitCheck)
      .Field("onChange", &Widget::onChange)
      .Field("onPostFill", &Widget::onPostFill)
      // w.localSize: Vector2; w.isVisible: boolean; w.panel: UIPanel (read-only)
      .Getter("localSize", &Widget::localSize)
      .Getter("isVisible", &Widget::isVisible)
      .Getter("panel", &Widget::panel)
      // w:SetDimensions(width, height), w:MakePixelPerfect()
      .Method("SetDimensions", &Widget::SetDimensions)
      .Method("MakePixelPerfect", [](Widget& w) { w.MakePixelPerfect(); });

  b.Class<Label, Widget>("UILabel")
      // l.text, l.font: text; l.fontSize, l.maxLineCount: number; l.spacingX, l.spacingY: number
      .Property("text", [](Label& l) { return l.text(); }, [](Label& l, std::string t) { l.set_text(std::move(t)); })
      .Property("font", [](Label& l) { return l.font(); }, [](Label& l, std::string f) { l.set_font(std::move(f)); })
      .Property("fontSize", &Label::fontSize, &Label::set_fontSize)
      .Property("maxLineCount", &Label::maxLineCount, &Label::set_maxLineCount)
      .Property("spacingX", &Label::spacingX, &Label::set_spacingX)
      .Property("spacingY", &Label::spacingY, &Label::set_spacingY)
      // l.overflowMethod: UILabel.Overflow; l.supportEncoding: boolean; l.alignment: UIText.Alignment
      .Property("overflowMethod", &Label::overflowMethod, &Label::set_overflowMethod)
      .Property("supportEncoding", &Label::supportEncoding, &Label::set_supportEncoding)
      .Field("alignment", &Label::alignment)
      // l.effectStyle: UILabel.Effect; l.effectColor: Color; l.effectDistance: Vector2
      .Field("effectStyle", &Label::effectStyle)
      .Field("effectColor", &Label::effectColor)
      .Field("effectDistance", &Label::effectDistance)
      // l.applyGradient: boolean; l.gradientTop, l.gradientBottom: Color
      .Field("applyGradient", &Label::applyGradient)
      .Field("gradientTop", &Label::gradientTop)
      .Field("gradientBottom", &Label::gradientBottom)
      // l.processedText: text; l.printedSize: Vector2; l.finalFontSize: number (read-only)
      .Getter("processedText", [](Label& l) { return l.processedText(); })
      .Getter("printedSize", &Label::printedSize)
      .Getter("finalFontSize", &Label::finalFontSize)
      // l.modifier: UILabel.ModifierFunc (fn(text) -> printed text) or nil
      .Property("modifier", [](Label& l) { return l.modifier(); },
                [](Label& l, Label::Modifier m) { l.set_modifier(std::move(m)); })
      // l:ProcessText()
      .Method("ProcessText", &Label::ProcessText);

  b.Class<BasicSprite, Widget>("UIBasicSprite")
      // s.type: UIBasicSprite.Type; s.fillDirection: UIBasicSprite.FillDirection
      .Field("type", &BasicSprite::type)
      .Field("fillDirection", &BasicSprite::fillDirection)
      // s.fillAmount: number (0..1); s.invert, s.fillCenter: boolean; s.flip: UIBasicSprite.Flip
      .Property("fillAmount", &BasicSprite::fillAmount, &BasicSprite::set_fillAmount)
      .Field("invert", &BasicSprite::invert)
      .Field("fillCenter", &BasicSprite::fillCenter)
      .Field("flip", &BasicSprite::flip);

  b.Class<Sprite, BasicSprite>("UISprite")
      // s.spriteName: text
      .Property("spriteName", [](Sprite& s) { return s.spriteName(); },
                [](Sprite& s, std::string n) { s.set_spriteName(std::move(n)); });

  b.Class<TextureWidget, BasicSprite>("UITexture")
      // t.mainTexture: engine.Texture made by a script (Texture2D.New) or nil
      .Field("mainTexture", &TextureWidget::mainTexture)
      // t.uvRect: Rect
      .Field("uvRect", &TextureWidget::uvRect);

  b.Class<Panel, UIRect>("UIPanel")
      // p.depth, p.startingRenderQueue: number (p.alpha, clamped to 0..1, is the rectangle's)
      .Property("depth", &Panel::depth, &Panel::set_depth)
      .Field("startingRenderQueue", &Panel::startingRenderQueue)
      // p.renderQueue: UIPanel.RenderQueue; p.clipping: UIPanel.Clipping
      .Field("renderQueue", &Panel::renderQueue)
      .Field("clipping", &Panel::clipping)
      // p.clipOffset, p.clipSoftness: Vector2
      .Property("clipOffset", &Panel::clipOffset, &Panel::set_clipOffset)
      .Field("clipSoftness", &Panel::clipSoftness)
      // p.hasClipping: boolean; p.clipCount: number; p.parentPanel: UIPanel (read-only)
      .Getter("hasClipping", &Panel::hasClipping)
      .Getter("clipCount", &Panel::clipCount)
      .Getter("parentPanel", &Panel::parentPanel)
      // p.onClipMove: UIPanel.OnClippingMoved (fn(panel)); p.onRenderQueueChanged:
      // UIPanel.OnRenderQueueChanged (fn(queue)); p.onGeometryUpdated: UIPanel.OnGeometryUpdated;
      // p.onCreateMaterial: UIPanel.OnCreateMaterial (fn(widget, material) -> material) or nil
      .Field("onClipMove", &Panel::onClipMove)
      .Field("onRenderQueueChanged", &Panel::onRenderQueueChanged)
      .Field("onGeometryUpdated", &Panel::onGeometryUpdated)
      .Field("onCreateMaterial", &Panel::onCreateMaterial)
      // p:IsVisible(widget or worldPoint) -> boolean; p:ShiftContent(delta)
      .Method("IsVisible", [](Panel& p, Widget* w) { return w && p.IsVisible(w); })
      .Method("IsVisible", [](Panel& p, Vector3 v) { return p.IsVisible(v); })
      .Method("ShiftContent", &Panel::ShiftContent)
      // UIPanel.Find(transform) -> the panel drawing it or nil
      .Static("Find", [](engine::Transform* t) { return t ? Panel::Find(t) : nullptr; });
}

void RegisterContainers(engine::lua::Binder& b) {
  b.Class<WidgetContainer, Behaviour>("UIWidgetContainer")
      // c.sorting: UIWidgetContainer.Sorting; c.hideInactive, c.keepWithinPanel, c.repositionNow: boolean
      .Field("sorting", &WidgetContainer::sorting)
      .Field("hideInactive", &WidgetContainer::hideInactive)
      .Field("keepWithinPanel", &WidgetContainer::keepWithinPanel)
      .Property("repositionNow", &WidgetContainer::repositionNow, &WidgetContainer::set_repositionNow)
      // c.onReposition: UIGrid.OnReposition / UITable.OnReposition; c.onCustomSort: System.Comparison_Transform
      .Field("onReposition", &WidgetContainer::onReposition)
      .Field("onCustomSort", &WidgetContainer::onCustomSort)
      // c:Reposition(); c:GetChildList() -> {Transform, ...}
      .Method("Reposition", [](WidgetContainer& c) { c.Reposition(); })
      .Method("GetChildList", [](WidgetContainer& c) { return c.GetChildList(); });

  b.Class<Grid, WidgetContainer>("UIGrid")
      // g.arrangement: UIGrid.Arrangement; g.pivot: UIWidget.Pivot; g.maxPerLine: number;
      // g.cellWidth, g.cellHeight: number; g.animateSmoothly: boolean
      .Field("arrangement", &Grid::arrangement)
      .Field("pivot", &Grid::pivot)
      .Field("maxPerLine", &Grid::maxPerLine)
      .Field("cellWidth", &Grid::cellWidth)
      .Field("cellHeight", &Grid::cellHeight)
      .Field("animateSmoothly", &Grid::animateSmoothly);

  b.Class<Table, WidgetContainer>("UITable")
      // t.columns: number; t.direction: UITable.Direction; t.pivot, t.cellAlignment: UIWidget.Pivot;
      // t.padding: Vector2
      .Field("columns", &Table::columns)
      .Field("direction", &Table::direction)
      .Field("pivot", &Table::pivot)
      .Field("cellAlignment", &Table::cellAlignment)
      .Field("padding", &Table::padding);

  b.Class<ScrollView, Behaviour>("UIScrollView")
      // sv.movement: UIScrollView.Movement; sv.dragEffect: UIScrollView.DragEffect;
      // sv.contentPivot: UIWidget.Pivot; sv.customMovement: Vector2
      .Field("movement", &ScrollView::movement)
      .Field("dragEffect", &ScrollView::dragEffect)
      .Field("contentPivot", &ScrollView::contentPivot)
      .Field("customMovement", &ScrollView::customMovement)
      // sv.restrictWithinPanel, sv.disableDragIfFits: boolean; sv.scrollWheelFactor,
      // sv.momentumAmount, sv.dampenStrength: number
      .Field("restrictWithinPanel", &ScrollView::restrictWithinPanel)
      .Field("disableDragIfFits", &ScrollView::disableDragIfFits)
      .Field("scrollWheelFactor", &ScrollView::scrollWheelFactor)
      .Field("momentumAmount", &ScrollView::momentumAmount)
      .Field("dampenStrength", &ScrollView::dampenStrength)
      // sv.horizontalScrollBar, sv.verticalScrollBar: UIProgressBar or nil
      .Field("horizontalScrollBar", &ScrollView::horizontalScrollBar)
      .Field("verticalScrollBar", &ScrollView::verticalScrollBar)
      // sv.onDragStarted, onDragFinished, onMomentumMove, onStoppedMoving: UIScrollView.OnDragNotification;
      // sv.onSpringDirection, onContentGoToEnd: UIScrollView.OnSpringDirection (fn(direction))
      .Field("onDragStarted", &ScrollView::onDragStarted)
      .Field("onDragFinished", &ScrollView::onDragFinished)
      .Field("onMomentumMove", &ScrollView::onMomentumMove)
      .Field("onStoppedMoving", &ScrollView::onStoppedMoving)
      .Field("onSpringDirection", &ScrollView::onSpringDirection)
      .Field("onContentGoToEnd", &ScrollView::onContentGoToEnd)
      // sv.panel: UIPanel; sv.isDragging, canMoveHorizontally, canMoveVertically: boolean;
      // sv.currentMomentum: Vector3 (read-only)
      .Getter("panel", &ScrollView::panel)
      .Getter("isDragging", &ScrollView::isDragging)
      .Getter("canMoveHorizontally", &ScrollView::canMoveHorizontally)
      .Getter("canMoveVertically", &ScrollView::canMoveVertically)
      .Getter("currentMomentum", &ScrollView::currentMomentum)
      // sv:MoveRelative(v), sv:MoveAbsolute(v), sv:RestrictWithinBounds(instant) -> boolean,
      // sv:DisableSpring(), sv:SetDragAmount(x, y[, updateBars]), sv:GetDragAmount() -> Vector2,
      // sv:ResetPosition(), sv:UpdateScrollbars([recalculate]), sv:InvalidateBounds()
      .Method("MoveRelative", &ScrollView::MoveRelative)
      .Method("MoveAbsolute", &ScrollView::MoveAbsolute)
      .Method("RestrictWithinBounds", [](ScrollView& s, bool instant) { return s.RestrictWithinBounds(instant); })
      .Method("DisableSpring", &ScrollView::DisableSpring)
      .Method("SetDragAmount", [](ScrollView& s, float x, float y, bool bars) { s.SetDragAmount(x, y, bars); })
      .Method("SetDragAmount", [](ScrollView& s, float x, float y) { s.SetDragAmount(x, y); })
      .Method("GetDragAmount", &ScrollView::GetDragAmount)
      .Method("ResetPosition", &ScrollView::ResetPosition)
      .Method("UpdateScrollbars", [](ScrollView& s, bool recalc) { s.UpdateScrollbars(recalc); })
      .Method("UpdateScrollbars", [](ScrollView& s) { s.UpdateScrollbars(); })
      .Method("InvalidateBounds", &ScrollView::InvalidateBounds);

  b.Class<CenterOnChild, Behaviour>("UICenterOnChild")
      // c.springStrength: number; c.onCenter: UICenterOnChild.OnCenterCallback (fn(go));
      // c.onFinished: SpringPanel.OnFinished; c.centeredObject: GameObject (read-only)
      .Field("springStrength", &CenterOnChild::springStrength)
      .Field("onCenter", &CenterOnChild::onCenter)
      .Field("onFinished", &CenterOnChild::onFinished)
      .Getter("centeredObject", &CenterOnChild::centeredObject)
      // c:Recenter(), c:CenterOn(transform)
      .Method("Recenter", &CenterOnChild::Recenter)
      .Method("CenterOn", &CenterOnChild::CenterOn);

  b.Class<SpringPanel, Behaviour>("SpringPanel")
      // sp.target: Vector3; sp.strength: number; sp.onFinished: SpringPanel.OnFinished
      .Field("target", &SpringPanel::target)
      .Field("strength", &SpringPanel::strength)
      .Field("onFinished", &SpringPanel::onFinished)
      // SpringPanel.Begin(go, position, strength) -> SpringPanel
      .Static("Begin", &SpringPanel::Begin);
}

void RegisterControls(engine::lua::Binder& b) {
  b.Class<ButtonColor, Behaviour>("UIButtonColor")
      // bc.tweenTarget: GameObject or nil; bc.hover, bc.pressed, bc.disabledColor, bc.defaultColor: Color;
      // bc.duration: number
      .Field("tweenTarget", &ButtonColor::tweenTarget)
      .Field("hover", &ButtonColor::hover)
      .Field("pressed", &ButtonColor::pressed)
      .Field("disabledColor", &ButtonColor::disabledColor)
      .Property("defaultColor", &ButtonColor::defaultColor, &ButtonColor::set_defaultColor)
      .Field("duration", &ButtonColor::duration)
      // bc.state: UIButtonColor.State (read-only); bc:SetState(state, instant)
      .Getter("state", &ButtonColor::state)
      .Method("SetState", &ButtonColor::SetState);

  b.Class<Button, ButtonColor>("UIButton")
      // btn.normalSprite, hoverSprite, pressedSprite, disabledSprite: text
      .Field("normalSprite", &Button::normalSprite)
      .Field("hoverSprite", &Button::hoverSprite)
      .Field("pressedSprite", &Button::pressedSprite)
      .Field("disabledSprite", &Button::disabledSprite)
      // btn.onClick: EventDelegate.Callback (a function, or handler + function)
      .Field("onClick", &Button::onClick)
      // btn.isEnabled: boolean
      .Property("isEnabled", [](Button& btn) { return btn.isEnabled(); }, &Button::set_isEnabled)
      // UIButton.current: the button whose click is being told, or nil (read-only)
      .StaticGetter("current", [] { return Button::current; });

  b.Class<Toggle, Behaviour>("UIToggle")
      // t.group: number; t.activeSprite: UIWidget or nil; t.startsActive, t.optionCanBeNone: boolean
      .Field("group", &Toggle::group)
      .Field("activeSprite", &Toggle::activeSprite)
      .Field("startsActive", &Toggle::startsActive)
      .Field("optionCanBeNone", &Toggle::optionCanBeNone)
      // t.value: boolean (setting it notifies); t:Set(on, notify)
      .Property("value", &Toggle::value, &Toggle::set_value)
      .Method("Set", &Toggle::Set)
      // t.onChange: EventDelegate.Callback; t.validator: UIToggle.Validate (fn(on) -> boolean) or nil
      .Field("onChange", &Toggle::onChange)
      .Field("validator", &Toggle::validator)
      // UIToggle.GetActiveToggle(group) -> UIToggle or nil; UIToggle.current (read-only)
      .Static("GetActiveToggle", &Toggle::GetActiveToggle)
      .StaticGetter("current", [] { return Toggle::current; });

  b.Class<InputField, Behaviour>("UIInput")
      // in.label: UILabel or nil; in.value, in.defaultText: text; in.characterLimit: number
      .Field("label", &InputField::label)
      .Property("value", [](InputField& i) { return i.value(); }, [](InputField& i, std::string v) { i.set_value(std::move(v)); })
      .Field("defaultText", &InputField::defaultText)
      .Field("characterLimit", &InputField::characterLimit)
      // in.inputType, keyboardType, validation, onReturnKey: UIInput.InputType, KeyboardType,
      // Validation, OnReturnKey
      .Field("inputType", &InputField::inputType)
      .Field("keyboardType", &InputField::keyboardType)
      .Field("validation", &InputField::validation)
      .Field("onReturnKey", &InputField::onReturnKey)
      // in.isSelected: boolean
      .Property("isSelected", &InputField::isSelected, &InputField::set_isSelected)
      // in.onSubmit, in.onChange: EventDelegate.Callback; in.onValidate: UIInput.OnValidate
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
      // bar.value, bar.alpha: number (0..1); bar.numberOfSteps: number
      .Property("value", &ProgressBar::value, &ProgressBar::set_value)
      .Property("alpha", &ProgressBar::alpha, &ProgressBar::set_alpha)
      .Field("numberOfSteps", &ProgressBar::numberOfSteps)
      // bar.foregroundWidget, bar.backgroundWidget: UIWidget or nil; bar.thumb: Transform or nil
      .Field("foregroundWidget", &ProgressBar::foregroundWidget)
      .Field("backgroundWidget", &ProgressBar::backgroundWidget)
      .Field("thumb", &ProgressBar::thumb)
      // bar.fillDirection: UIProgressBar.FillDirection; bar.isHorizontal, isInverted: boolean (read-only)
      .Field("fillDirection", &ProgressBar::fillDirection)
      .Getter("isHorizontal", &ProgressBar::isHorizontal)
      .Getter("isInverted", &ProgressBar::isInverted)
      // bar.onChange: EventDelegate.Callback; bar.onDragFinished: UIProgressBar.OnDragFinished;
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

// The members every tween shares, then each tween's own.
void RegisterTweens(engine::lua::Binder& b) {
  b.Class<Tweener, Behaviour>("UITweener")
      // tw.method: UITweener.Method; tw.style: UITweener.Style; tw.ignoreTimeScale: boolean;
      // tw.delay, tw.duration: seconds; tw.tweenGroup: number
      .Field("method", &Tweener::method)
      .Field("style", &Tweener::style)
      .Field("ignoreTimeScale", &Tweener::ignoreTimeScale)
      .Field("delay", &Tweener::delay)
      .Field("duration", &Tweener::duration)
      .Field("tweenGroup", &Tweener::tweenGroup)
      // tw.onFinished: EventDelegate.Callback
      .Field("onFinished", &Tweener::onFinished)
      // tw.tweenFactor: number (0..1); tw.isForward: boolean; tw.amountPerDelta: number (read-only)
      .Property("tweenFactor", &Tweener::tweenFactor, &Tweener::set_tweenFactor)
      .Getter("isForward", &Tweener::isForward)
      .Getter("amountPerDelta", &Tweener::amountPerDelta)
      // tw:Play([forward]), tw:PlayForward(), tw:PlayReverse(), tw:Toggle(), tw:ResetToBeginning(),
      // tw:Finish(), tw:Sample(factor, isFinished), tw:Restart(duration),
      // tw:SetStartToCurrentValue(), tw:SetEndToCurrentValue()
      .Method("Play", [](Tweener& t, bool forward) { t.Play(forward); })
      .Method("Play", [](Tweener& t) { t.Play(); })
      .Method("PlayForward", &Tweener::PlayForward)
      .Method("PlayReverse", &Tweener::PlayReverse)
      .Method("Toggle", &Tweener::Toggle)
      .Method("ResetToBeginning", &Tweener::ResetToBeginning)
      .Method("Finish", &Tweener::Finish)
      .Method("Sample", &Tweener::Sample)
      .Method("Restart", &Tweener::Restart)
      .Method("SetStartToCurrentValue", [](Tweener& t) { t.SetStartToCurrentValue(); })
      .Method("SetEndToCurrentValue", [](Tweener& t) { t.SetEndToCurrentValue(); })
      // UITweener.current: the tween whose end is being told, or nil (read-only)
      .StaticGetter("current", [] { return Tweener::current; });

  // TweenX.Begin(go, duration, target) -> the object's tween (added when missing), started;
  // tw.from, tw.to: the range; tw.value: the current value.
  b.Class<TweenAlpha, Tweener>("TweenAlpha")
      .Field("from", &TweenAlpha::from)
      .Field("to", &TweenAlpha::to)
      .Property("value", &TweenAlpha::value, &TweenAlpha::set_value)
      .Static("Begin", &TweenAlpha::Begin);
  b.Class<TweenPosition, Tweener>("TweenPosition")
      .Field("from", &TweenPosition::from)
      .Field("to", &TweenPosition::to)
      // tw.worldSpace: boolean
      .Field("worldSpace", &TweenPosition::worldSpace)
      .Property("value", &TweenPosition::value, &TweenPosition::set_value)
      // TweenPosition.Begin(go, duration, pos[, worldSpace])
      .Static("Begin", [](GameObject* go, float d, Vector3 p, bool world) { return TweenPosition::Begin(go, d, p, world); })
      .Static("Begin", [](GameObject* go, float d, Vector3 p) { return TweenPosition::Begin(go, d, p); });
  b.Class<TweenScale, Tweener>("TweenScale")
      .Field("from", &TweenScale::from)
      .Field("to", &TweenScale::to)
      // tw.updateTable: boolean
      .Field("updateTable", &TweenScale::updateTable)
      .Property("value", &TweenScale::value, &TweenScale::set_value)
      .Static("Begin", &TweenScale::Begin);
  b.Class<TweenRotation, Tweener>("TweenRotation")
      // tw.from, tw.to: Euler angles (Vector3); tw.value: Quaternion; tw.quaternionLerp: boolean
      .Field("from", &TweenRotation::from)
      .Field("to", &TweenRotation::to)
      .Field("quaternionLerp", &TweenRotation::quaternionLerp)
      .Property("value", &TweenRotation::value, &TweenRotation::set_value)
      .Static("Begin", &TweenRotation::Begin);
  b.Class<TweenColor, Tweener>("TweenColor")
      .Field("from", &TweenColor::from)
      .Field("to", &TweenColor::to)
      .Property("value", &TweenColor::value, &TweenColor::set_value)
      .Static("Begin", &TweenColor::Begin);
  b.Class<TweenFill, Tweener>("TweenFill")
      .Field("from", &TweenFill::from)
      .Field("to", &TweenFill::to)
      .Property("value", &TweenFill::value, &TweenFill::set_value)
      .Static("Begin", &TweenFill::Begin);
  b.Class<TweenWidth, Tweener>("TweenWidth")
      .Field("from", &TweenWidth::from)
      .Field("to", &TweenWidth::to)
      .Field("updateTable", &TweenWidth::updateTable)
      .Property("value", &TweenWidth::value, &TweenWidth::set_value)
      .Static("Begin", &TweenWidth::Begin);
  b.Class<TweenHeight, Tweener>("TweenHeight")
      .Field("from", &TweenHeight::from)
      .Field("to", &TweenHeight::to)
      .Field("updateTable", &TweenHeight::updateTable)
      .Property("value", &TweenHeight::value, &TweenHeight::set_value)
      .Static("Begin", &TweenHeight::Begin);
}

void RegisterCameraAndRoot(engine::lua::Binder& b) {
  b.Class<Camera, Behaviour>("UICamera")
      // cam.orthographicSize, cam.depth: number; cam.eventReceiverMask: layer bits
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("depth", &Camera::depth)
      .Field("eventReceiverMask", &Camera::eventReceiverMask)
      // cam.useMouse, useTouch, useKeyboard: boolean; drag and click thresholds: pixels; tooltipDelay: s
      .Field("useMouse", &Camera::useMouse)
      .Field("useTouch", &Camera::useTouch)
      .Field("useKeyboard", &Camera::useKeyboard)
      .Field("mouseDragThreshold", &Camera::mouseDragThreshold)
      .Field("mouseClickThreshold", &Camera::mouseClickThreshold)
      .Field("touchDragThreshold", &Camera::touchDragThreshold)
      .Field("touchClickThreshold", &Camera::touchClickThreshold)
      .Field("tooltipDelay", &Camera::tooltipDelay)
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

  b.Class<Root, Behaviour>("UIRoot")
      // root.scalingStyle: UIRoot.Scaling; manualWidth, manualHeight, minimumHeight, maximumHeight:
      // pixels; fitWidth, fitHeight: boolean
      .Field("scalingStyle", &Root::scalingStyle)
      .Field("manualWidth", &Root::manualWidth)
      .Field("manualHeight", &Root::manualHeight)
      .Field("minimumHeight", &Root::minimumHeight)
      .Field("maximumHeight", &Root::maximumHeight)
      .Field("fitWidth", &Root::fitWidth)
      .Field("fitHeight", &Root::fitHeight)
      // root.activeHeight: pixels; root.pixelSizeAdjustment: number (read-only)
      .Getter("activeHeight", &Root::activeHeight)
      .Getter("pixelSizeAdjustment", &Root::pixelSizeAdjustment)
      // root:UpdateScale(); UIRoot.GetPixelSizeAdjustment(go) -> number
      .Method("UpdateScale", &Root::UpdateScale)
      .Static("GetPixelSizeAdjustment", &Root::GetPixelSizeAdjustment);
}

template <class E>
void Values(engine::lua::EnumBuilder<E>&& e, std::initializer_list<std::pair<const char*, E>> values) {
  for (const auto& [name, v] : values) e.Value(name, v);
}

}  // namespace

void RegisterToolkit(engine::lua::Binder& b) {
  RegisterWidgets(b);
  RegisterContainers(b);
  RegisterControls(b);
  RegisterTweens(b);
  RegisterCameraAndRoot(b);
  RegisterToolkitTools(b);
}

void RegisterTextAlignment(engine::lua::Binder& b) {
  b.BeginNamespace("UIText");
  // UIText.Alignment.Automatic, Left, Center, Right, Justified
  Values(b.Enum<Alignment>("Alignment"), {{"Automatic", Alignment::Automatic},
                                          {"Left", Alignment::Left},
                                          {"Center", Alignment::Center},
                                          {"Right", Alignment::Right},
                                          {"Justified", Alignment::Justified}});
  b.EndNamespace();
}

void RegisterToolkitNested(engine::lua::Binder& b) {
  b.BeginNamespace("UIRect");
  // UIRect.AnchorUpdate.OnEnable, OnUpdate, OnStart
  Values(b.Enum<AnchorUpdate>("AnchorUpdate"), {{"OnEnable", AnchorUpdate::OnEnable},
                                                {"OnUpdate", AnchorUpdate::OnUpdate},
                                                {"OnStart", AnchorUpdate::OnStart}});
  b.Class<AnchorPoint>("AnchorPoint")
      // UIRect.AnchorPoint.New([relative])
      .Constructor<>()
      .Factory([](float relative) { return std::make_shared<AnchorPoint>(relative); })
      // a.target: Transform or nil; a.relative: number (0..1); a.absolute: whole number
      .Property("target", [](AnchorPoint& a) { return a.target.get(); },
                [](AnchorPoint& a, engine::Transform* t) { a.target = t; })
      .Field("relative", &AnchorPoint::relative)
      .Field("absolute", &AnchorPoint::absolute)
      // a.rect: the target's UIWidget or UIPanel, or nil (read-only)
      .Getter("rect", &AnchorPoint::rect)
      // a:Set(relative, absolute); a:Set(transform, relative, absolute)
      .Method("Set", [](AnchorPoint& a, engine::Transform* t, float rel, float abs) { a.Set(t, rel, abs); })
      .Method("Set", [](AnchorPoint& a, float rel, float abs) { a.Set(rel, abs); })
      // a:SetHorizontal(parent, localX), a:SetVertical(parent, localY): absolute so the edge lies there
      .Method("SetHorizontal", &AnchorPoint::SetHorizontal)
      .Method("SetVertical", &AnchorPoint::SetVertical)
      // a:GetSides([relativeTo]) -> {Vector3 x4} (left, top, right, bottom), or nil for a plain target
      .Method("GetSides",
              [](AnchorPoint& a, engine::Transform* t) -> std::optional<std::vector<Vector3>> {
                if (auto s = a.GetSides(t)) return Corners(*s);
                return std::nullopt;
              });
  b.EndNamespace();
  b.BeginNamespace("UIWidget");
  Values(b.Enum<Pivot>("Pivot"), {{"TopLeft", Pivot::TopLeft}, {"Top", Pivot::Top}, {"TopRight", Pivot::TopRight},
                                  {"Left", Pivot::Left}, {"Center", Pivot::Center}, {"Right", Pivot::Right},
                                  {"BottomLeft", Pivot::BottomLeft}, {"Bottom", Pivot::Bottom},
                                  {"BottomRight", Pivot::BottomRight}});
  Values(b.Enum<AspectRatioSource>("AspectRatioSource"), {{"Free", AspectRatioSource::Free},
                                                          {"BasedOnWidth", AspectRatioSource::BasedOnWidth},
                                                          {"BasedOnHeight", AspectRatioSource::BasedOnHeight}});
  b.EndNamespace();
  b.BeginNamespace("UILabel");
  Values(b.Enum<Overflow>("Overflow"), {{"ShrinkContent", Overflow::ShrinkContent},
                                        {"ClampContent", Overflow::ClampContent},
                                        {"ResizeFreely", Overflow::ResizeFreely},
                                        {"ResizeHeight", Overflow::ResizeHeight}});
  Values(b.Enum<Effect>("Effect"), {{"None", Effect::None}, {"Shadow", Effect::Shadow},
                                    {"Outline", Effect::Outline}, {"Outline8", Effect::Outline8}});
  b.EndNamespace();
  b.BeginNamespace("UIBasicSprite");
  Values(b.Enum<SpriteType>("Type"), {{"Simple", SpriteType::Simple}, {"Sliced", SpriteType::Sliced},
                                      {"Tiled", SpriteType::Tiled}, {"Filled", SpriteType::Filled},
                                      {"Advanced", SpriteType::Advanced}});
  Values(b.Enum<engine::ui::FillDirection>("FillDirection"),
         {{"Horizontal", engine::ui::FillDirection::Horizontal}, {"Vertical", engine::ui::FillDirection::Vertical},
          {"Radial90", engine::ui::FillDirection::Radial90}, {"Radial180", engine::ui::FillDirection::Radial180},
          {"Radial360", engine::ui::FillDirection::Radial360}});
  Values(b.Enum<Flip>("Flip"), {{"Nothing", Flip::Nothing}, {"Horizontally", Flip::Horizontally},
                                {"Vertically", Flip::Vertically}, {"Both", Flip::Both}});
  b.EndNamespace();
  // The same tables under the image widgets, where scripts also look for them (UISprite.Type, ...).
  for (const char* image : {"UISprite", "UITexture"}) {
    b.BeginNamespace(image);
    b.Alias(typeid(SpriteType), "Type");
    b.Alias(typeid(engine::ui::FillDirection), "FillDirection");
    b.Alias(typeid(Flip), "Flip");
    b.EndNamespace();
  }
  b.BeginNamespace("UIPanel");
  Values(b.Enum<Clipping>("Clipping"), {{"None", Clipping::None}, {"SoftClip", Clipping::SoftClip},
                                        {"ConstrainButDontClip", Clipping::ConstrainButDontClip}});
  Values(b.Enum<RenderQueue>("RenderQueue"), {{"Automatic", RenderQueue::Automatic},
                                              {"StartAt", RenderQueue::StartAt},
                                              {"Explicit", RenderQueue::Explicit}});
  // UIPanel.OnClippingMoved(fn(panel))
  b.Callback<engine::Delegate<Panel*>>("OnClippingMoved");
  b.EndNamespace();
  b.BeginNamespace("UIWidgetContainer");
  Values(b.Enum<Sorting>("Sorting"), {{"None", Sorting::None}, {"Alphabetic", Sorting::Alphabetic},
                                      {"Horizontal", Sorting::Horizontal}, {"Vertical", Sorting::Vertical},
                                      {"Custom", Sorting::Custom}});
  b.EndNamespace();
  b.BeginNamespace("UIGrid");
  Values(b.Enum<Grid::Arrangement>("Arrangement"), {{"Horizontal", Grid::Arrangement::Horizontal},
                                                    {"Vertical", Grid::Arrangement::Vertical},
                                                    {"CellSnap", Grid::Arrangement::CellSnap}});
  b.EndNamespace();
  b.BeginNamespace("UITable");
  Values(b.Enum<Table::Direction>("Direction"), {{"Down", Table::Direction::Down}, {"Up", Table::Direction::Up}});
  b.EndNamespace();
  b.BeginNamespace("UIScrollView");
  Values(b.Enum<ScrollView::Movement>("Movement"), {{"Horizontal", ScrollView::Movement::Horizontal},
                                                    {"Vertical", ScrollView::Movement::Vertical},
                                                    {"Unrestricted", ScrollView::Movement::Unrestricted},
                                                    {"Custom", ScrollView::Movement::Custom}});
  Values(b.Enum<ScrollView::DragEffect>("DragEffect"), {{"None", ScrollView::DragEffect::None},
                                                        {"Momentum", ScrollView::DragEffect::Momentum},
                                                        {"MomentumAndSpring", ScrollView::DragEffect::MomentumAndSpring}});
  Values(b.Enum<ScrollView::SpringDirection>("SpringDirection"), {{"None", ScrollView::kNone},
                                                                  {"Head", ScrollView::kHead},
                                                                  {"Tail", ScrollView::kTail}});
  // UIScrollView.OnSpringDirection(fn(direction))
  b.Callback<engine::Delegate<int>>("OnSpringDirection");
  b.EndNamespace();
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
  b.BeginNamespace("UITweener");
  Values(b.Enum<Tweener::Style>("Style"), {{"Once", Tweener::Style::Once}, {"Loop", Tweener::Style::Loop},
                                           {"PingPong", Tweener::Style::PingPong}});
  Values(b.Enum<Tweener::Method>("Method"), {{"Linear", Tweener::Method::Linear}, {"EaseIn", Tweener::Method::EaseIn},
                                             {"EaseOut", Tweener::Method::EaseOut},
                                             {"EaseInOut", Tweener::Method::EaseInOut},
                                             {"BounceIn", Tweener::Method::BounceIn},
                                             {"BounceOut", Tweener::Method::BounceOut}});
  b.EndNamespace();
  b.BeginNamespace("UIButtonColor");
  Values(b.Enum<ButtonColor::State>("State"), {{"Normal", ButtonColor::State::Normal},
                                               {"Hover", ButtonColor::State::Hover},
                                               {"Pressed", ButtonColor::State::Pressed},
                                               {"Disabled", ButtonColor::State::Disabled}});
  b.EndNamespace();
  b.BeginNamespace("UIRoot");
  Values(b.Enum<Scaling>("Scaling"), {{"Flexible", Scaling::Flexible}, {"Constrained", Scaling::Constrained},
                                      {"ConstrainedOnMobiles", Scaling::ConstrainedOnMobiles}});
  b.EndNamespace();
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

void RegisterToolkitCallbacks(engine::lua::Binder& b) {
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
  // UIToggle.Validate(fn(on) -> boolean); UIWidget.HitCheck(fn(worldPoint) -> boolean)
  b.BeginNamespace("UIToggle");
  b.Callback<std::function<bool(bool)>>("Validate");
  b.EndNamespace();
  b.BeginNamespace("UIWidget");
  b.Callback<std::function<bool(Vector3)>>("HitCheck");
  // UIWidget.OnDimensionsChanged(fn()); UIWidget.OnPostFill(fn(widget, corners, color))
  b.Callback<engine::Delegate<>>("OnDimensionsChanged");
  b.Callback<decltype(Widget::onPostFill)>("OnPostFill");
  b.EndNamespace();
  // UILabel.ModifierFunc(fn(text) -> text)
  b.BeginNamespace("UILabel");
  b.Callback<Label::Modifier>("ModifierFunc");
  b.EndNamespace();
  // UIPanel.OnRenderQueueChanged(fn(queue)), OnGeometryUpdated(fn()), OnCreateMaterial(fn(widget, material) -> material)
  b.BeginNamespace("UIPanel");
  b.Callback<decltype(Panel::onRenderQueueChanged)>("OnRenderQueueChanged");
  b.Callback<decltype(Panel::onGeometryUpdated)>("OnGeometryUpdated");
  b.Callback<decltype(Panel::onCreateMaterial)>("OnCreateMaterial");
  b.EndNamespace();
  // UIGrid.OnReposition(fn()), UITable.OnReposition(fn())
  b.BeginNamespace("UIGrid");
  b.Callback<decltype(WidgetContainer::onReposition)>("OnReposition");
  b.EndNamespace();
  b.BeginNamespace("UITable");
  b.Callback<decltype(WidgetContainer::onReposition)>("OnReposition");
  b.EndNamespace();
  // UIScrollView.OnDragNotification(fn()): drag started, drag finished, momentum move, stopped moving
  b.BeginNamespace("UIScrollView");
  b.Callback<decltype(ScrollView::onDragStarted)>("OnDragNotification");
  b.EndNamespace();
  // UIProgressBar.OnDragFinished(fn())
  b.BeginNamespace("UIProgressBar");
  b.Callback<decltype(ProgressBar::onDragFinished)>("OnDragFinished");
  b.EndNamespace();
  // SpringPanel.OnFinished(fn()); UICenterOnChild.OnCenterCallback(fn(go))
  b.BeginNamespace("SpringPanel");
  b.Callback<decltype(SpringPanel::onFinished)>("OnFinished");
  b.EndNamespace();
  b.BeginNamespace("UICenterOnChild");
  b.Callback<decltype(CenterOnChild::onCenter)>("OnCenterCallback");
  b.EndNamespace();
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

namespace {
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
