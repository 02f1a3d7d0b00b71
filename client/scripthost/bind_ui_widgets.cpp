// The widget toolkit's widgets in the global table: UIRect (with UIRect.AnchorPoint and
// UIRect.AnchorUpdate), UIWidget, UILabel, UIBasicSprite with UISprite and UITexture, UIPanel, their
// enumerations and handler types, and the text alignment (UIText.Alignment).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/bind_ui_areas.h"
#include "engine/core/GameObject.h"
#include "engine/ui/BasicSprite.h"
#include "engine/ui/FieldTables.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Widget.h"

namespace luabind {
namespace toolkit {

using namespace engine::ui;
using engine::Behaviour;
using engine::GameObject;
using engine::Vector3;

namespace {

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
      // r.updateAnchors: UIRect.AnchorUpdate (the field table, engine/ui/FieldTables.h)
      .FieldsFrom()
      // r.alpha: number (script-only here: in files a widget's alpha is its colour's and a panel's
      // is the panel's own field)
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

}  // namespace

void RegisterWidgetClasses(engine::lua::Binder& b) {
  RegisterRect(b);
  b.Class<Widget, UIRect>("UIWidget")
      // The field table: w.width, w.height, w.depth: number; w.color: Color; w.pivot: UIWidget.Pivot;
      // w.keepAspectRatio: UIWidget.AspectRatioSource; w.aspectRatio: number; w.raycastTarget: boolean
      // (w.alpha: number, the rectangle's)
      .FieldsFrom()
      // Script-only (handlers set by code, not by files): w.hitCheck: UIWidget.HitCheck (fn(worldPoint) -> boolean) or nil;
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
      // The field table: l.text, l.font: text; l.fontSize, l.maxLineCount: number; l.spacingX,
      // l.spacingY: number; l.overflowMethod: UILabel.Overflow; l.supportEncoding: boolean;
      // l.alignment: UIText.Alignment; l.effectStyle: UILabel.Effect; l.effectColor: Color;
      // l.effectDistance: Vector2; l.applyGradient: boolean; l.gradientTop, l.gradientBottom: Color
      .FieldsFrom()
      // l.processedText: text; l.printedSize: Vector2; l.finalFontSize: number (read-only)
      .Getter("processedText", [](Label& l) { return l.processedText(); })
      .Getter("printedSize", &Label::printedSize)
      .Getter("finalFontSize", &Label::finalFontSize)
      // l.modifier: UILabel.ModifierFunc (fn(text) -> printed text) or nil (script-only: a handler)
      .Property("modifier", [](Label& l) { return l.modifier(); },
                [](Label& l, Label::Modifier m) { l.set_modifier(std::move(m)); })
      // l:ProcessText()
      .Method("ProcessText", &Label::ProcessText);

  b.Class<BasicSprite, Widget>("UIBasicSprite")
      // The field table: s.type: UIBasicSprite.Type; s.fillDirection: UIBasicSprite.FillDirection;
      // s.fillAmount: number (0..1); s.invert, s.fillCenter: boolean; s.flip: UIBasicSprite.Flip
      .FieldsFrom();

  b.Class<Sprite, BasicSprite>("UISprite")
      // The field table: s.spriteName: text
      .FieldsFrom();

  b.Class<TextureWidget, BasicSprite>("UITexture")
      // t.mainTexture: engine.Texture made by a script (Texture2D.New) or nil (script-only: files
      // have no such texture objects)
      .Field("mainTexture", &TextureWidget::mainTexture)
      // The field table: t.uvRect: Rect
      .FieldsFrom();

  b.Class<Panel, UIRect>("UIPanel")
      // The field table: p.depth, p.startingRenderQueue: number; p.renderQueue: UIPanel.RenderQueue;
      // p.clipping: UIPanel.Clipping; p.clipOffset, p.clipSoftness: Vector2 (p.alpha, clamped to
      // 0..1, is the rectangle's)
      .FieldsFrom()
      // p.hasClipping: boolean; p.clipCount: number; p.parentPanel: UIPanel (read-only)
      .Getter("hasClipping", &Panel::hasClipping)
      .Getter("clipCount", &Panel::clipCount)
      .Getter("parentPanel", &Panel::parentPanel)
      // Script-only (handlers): p.onClipMove: UIPanel.OnClippingMoved (fn(panel)); p.onRenderQueueChanged:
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

void RegisterWidgetNested(engine::lua::Binder& b) {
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
}

void RegisterWidgetCallbacks(engine::lua::Binder& b) {
  // UIWidget.HitCheck(fn(worldPoint) -> boolean)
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
}

}  // namespace toolkit

void RegisterTextAlignment(engine::lua::Binder& b) {
  using engine::ui::Alignment;
  b.BeginNamespace("UIText");
  // UIText.Alignment.Automatic, Left, Center, Right, Justified
  toolkit::Values(b.Enum<Alignment>("Alignment"), {{"Automatic", Alignment::Automatic},
                                                   {"Left", Alignment::Left},
                                                   {"Center", Alignment::Center},
                                                   {"Right", Alignment::Right},
                                                   {"Justified", Alignment::Justified}});
  b.EndNamespace();
}

}  // namespace luabind
