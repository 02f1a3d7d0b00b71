#include "engine/ui/UI.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/anim/AnimatedProperty.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/BasicSprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/EventListener.h"
#include "engine/ui/Grid.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Root.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpringPanel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Table.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIRect.h"

namespace engine::ui::detail {
// An anchor as a file writes it; keys left out keep what the edge has.
struct AnchorField {
  Ref<Transform> target;
  std::optional<float> relative;
  std::optional<int> absolute;
};
}  // namespace engine::ui::detail

namespace engine {
// {"target": {"ref": "Path"} or null, "relative": 0.5, "absolute": 10}
template <>
struct FieldCodec<ui::detail::AnchorField> {
  static ui::detail::AnchorField Read(const Json& j, RefResolver& r) {
    if (!j.is_object()) throw FieldError("expected an anchor {target, relative, absolute}");
    ui::detail::AnchorField a;
    if (auto it = j.find("target"); it != j.end() && !it->is_null()) {
      GameObject* go = r.Resolve(*it);
      if (!go) throw FieldError("anchor target is a missing object: " + it->dump());
      a.target = go->transform();
    }
    if (auto it = j.find("relative"); it != j.end()) a.relative = FieldCodec<float>::Read(*it, r);
    if (auto it = j.find("absolute"); it != j.end()) {
      if (!it->is_number_integer()) throw FieldError("anchor absolute must be a whole number");
      a.absolute = it->get<int>();
    }
    return a;
  }
  static Json Write(const ui::detail::AnchorField& a, RefWriter& w) {
    Json j = Json::object();
    j["target"] = a.target ? w.Write(a.target->gameObject()) : Json();
    j["relative"] = a.relative.value_or(0);
    j["absolute"] = a.absolute.value_or(0);
    return j;
  }
};
}  // namespace engine

namespace engine::ui {

namespace {

using engine::ComponentRegistry;

// A field declared on a base class, registered for a derived type.
template <class T, class V, class B>
ComponentRegistry::Builder<T>& BaseField(ComponentRegistry::Builder<T>& b, const char* name, V B::*member) {
  return b.Field(name, static_cast<V T::*>(member));
}

// The anchors of widgets and panels: leftAnchor, rightAnchor, bottomAnchor, topAnchor and
// updateAnchors.
template <class T>
void RectFields(ComponentRegistry::Builder<T>& b) {
  using detail::AnchorField;
  auto anchor = [&b](const char* name, std::shared_ptr<AnchorPoint> UIRect::*member) {
    b.template Property<AnchorField>(
        name,
        [member](const T& r) {
          const AnchorPoint& a = *(r.*member);
          return AnchorField{a.target, a.relative, a.absolute};
        },
        [member](T& r, const AnchorField& f) {
          AnchorPoint& a = *(r.*member);
          a.target = f.target;
          if (f.relative) a.relative = *f.relative;
          if (f.absolute) a.absolute = *f.absolute;
        });
  };
  anchor("leftAnchor", &UIRect::leftAnchor);
  anchor("rightAnchor", &UIRect::rightAnchor);
  anchor("bottomAnchor", &UIRect::bottomAnchor);
  anchor("topAnchor", &UIRect::topAnchor);
  BaseField(b, "updateAnchors", &UIRect::updateAnchors);
}

template <class T>
void TweenerFields(ComponentRegistry::Builder<T>& b) {
  BaseField(b, "method", &Tweener::method);
  BaseField(b, "style", &Tweener::style);
  BaseField(b, "animationCurve", &Tweener::animationCurve);
  BaseField(b, "ignoreTimeScale", &Tweener::ignoreTimeScale);
  BaseField(b, "delay", &Tweener::delay);
  BaseField(b, "duration", &Tweener::duration);
  BaseField(b, "tweenGroup", &Tweener::tweenGroup);
  b.Field("from", &T::from).Field("to", &T::to);
}

template <class T>
void ContainerFields(ComponentRegistry::Builder<T>& b) {
  BaseField(b, "sorting", &WidgetContainer::sorting);
  BaseField(b, "hideInactive", &WidgetContainer::hideInactive);
  BaseField(b, "keepWithinPanel", &WidgetContainer::keepWithinPanel);
}

// What clip animations can drive on the toolkit: "alpha" (a widget's, else a panel's) and
// "color.r" .. "color.a" (a widget's colour).
void RegisterAnimatedProperties() {
  anim::AnimatedProperties::Register(
      {"alpha", "",
       [](GameObject& go, float* v) {
         if (auto* w = go.GetComponent<Widget>()) return v[0] = w->alpha(), true;
         if (auto* p = go.GetComponent<Panel>()) return v[0] = p->alpha(), true;
         return false;
       },
       [](GameObject& go, const float* v) {
         if (auto* w = go.GetComponent<Widget>())
           w->set_alpha(v[0]);
         else if (auto* p = go.GetComponent<Panel>())
           p->set_alpha(v[0]);
       }});
  anim::AnimatedProperties::Register({"color", "rgba",
                                      [](GameObject& go, float* v) {
                                        auto* w = go.GetComponent<Widget>();
                                        if (!w) return false;
                                        Color c = w->color();
                                        v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
                                        return true;
                                      },
                                      [](GameObject& go, const float* v) {
                                        if (auto* w = go.GetComponent<Widget>()) w->set_color({v[0], v[1], v[2], v[3]});
                                      }});
}

}  // namespace

void RegisterComponents() {
  RegisterAnimatedProperties();
  auto widget = ComponentRegistry::Register<Widget>("UIWidget");
  RectFields(widget);
  widget.Property<int>("width", &Widget::width, &Widget::set_width)
      .Property<int>("height", &Widget::height, &Widget::set_height)
      .Property<Pivot>("pivot", &Widget::pivot, &Widget::set_pivot)
      .Property<int>("depth", &Widget::depth, &Widget::set_depth)
      .Property<Color>("color", &Widget::color, &Widget::set_color)
      .Field("keepAspectRatio", &Widget::keepAspectRatio)
      .Field("aspectRatio", &Widget::aspectRatio)
      .Field("drawRegion", &Widget::drawRegion)
      .Field("raycastTarget", &Widget::raycastTarget);

  auto label = ComponentRegistry::Register<Label>("UILabel").Inherit("UIWidget");
  label.Property<std::string>("text", &Label::text, &Label::set_text)
      .Property<int>("fontSize", &Label::fontSize, &Label::set_fontSize)
      .Property<std::string>("font", &Label::font, &Label::set_font)
      .Property<Overflow>("overflowMethod", &Label::overflowMethod, &Label::set_overflowMethod)
      .Property<float>("spacingX", &Label::spacingX, &Label::set_spacingX)
      .Property<float>("spacingY", &Label::spacingY, &Label::set_spacingY)
      .Property<int>("maxLineCount", &Label::maxLineCount, &Label::set_maxLineCount)
      .Property<bool>("supportEncoding", &Label::supportEncoding, &Label::set_supportEncoding)
      .Field("alignment", &Label::alignment)
      .Field("effectStyle", &Label::effectStyle)
      .Field("effectColor", &Label::effectColor)
      .Field("effectDistance", &Label::effectDistance)
      .Field("applyGradient", &Label::applyGradient)
      .Field("gradientTop", &Label::gradientTop)
      .Field("gradientBottom", &Label::gradientBottom);

  ComponentRegistry::Register<Atlas>("UIAtlas")
      .Field("spriteList", &Atlas::spriteList)
      .Field("textureWidth", &Atlas::textureWidth)
      .Field("textureHeight", &Atlas::textureHeight);

  // The image settings live on the basic sprite; sprites and textures carry them through it.
  ComponentRegistry::Register<BasicSprite>("UIBasicSprite")
      .Inherit("UIWidget")
      .Field("type", &BasicSprite::type)
      .Field("fillDirection", &BasicSprite::fillDirection)
      .Property<float>("fillAmount", &BasicSprite::fillAmount, &BasicSprite::set_fillAmount)
      .Field("invert", &BasicSprite::invert)
      .Field("flip", &BasicSprite::flip)
      .Field("fillCenter", &BasicSprite::fillCenter);

  ComponentRegistry::Register<Sprite>("UISprite")
      .Inherit("UIBasicSprite")
      .Field("atlas", &Sprite::atlas)
      .Property<std::string>("spriteName", &Sprite::spriteName, &Sprite::set_spriteName)
      .Field("mIsMulitLanguage", &Sprite::mIsMulitLanguage)
      .Field("mMulitLanguageList", &Sprite::mMulitLanguageList)
      .Field("mCommonSupLang", &Sprite::mCommonSupLang)
      .Field("mIsMulitLanguageSnap", &Sprite::mIsMulitLanguageSnap);

  ComponentRegistry::Register<TextureWidget>("UITexture")
      .Inherit("UIBasicSprite")
      .Field("uvRect", &TextureWidget::uvRect);

  auto panel = ComponentRegistry::Register<Panel>("UIPanel");
  RectFields(panel);
  panel.Property<int>("depth", &Panel::depth, &Panel::set_depth)
      .Property<float>("alpha", &Panel::alpha, &Panel::set_alpha)
      .Field("renderQueue", &Panel::renderQueue)
      .Field("startingRenderQueue", &Panel::startingRenderQueue)
      .Field("clipping", &Panel::clipping)
      .Property<Vector4>("baseClipRegion", &Panel::baseClipRegion, &Panel::set_baseClipRegion)
      .Property<Vector2>("clipOffset", &Panel::clipOffset, &Panel::set_clipOffset)
      .Field("clipSoftness", &Panel::clipSoftness);

  ComponentRegistry::Register<Root>("UIRoot")
      .Field("scalingStyle", &Root::scalingStyle)
      .Field("manualWidth", &Root::manualWidth)
      .Field("manualHeight", &Root::manualHeight)
      .Field("minimumHeight", &Root::minimumHeight)
      .Field("maximumHeight", &Root::maximumHeight)
      .Field("fitWidth", &Root::fitWidth)
      .Field("fitHeight", &Root::fitHeight);

  ComponentRegistry::Register<Camera>("UICamera")
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("depth", &Camera::depth)
      .Field("eventReceiverMask", &Camera::eventReceiverMask)
      .Field("useMouse", &Camera::useMouse)
      .Field("useTouch", &Camera::useTouch)
      .Field("useKeyboard", &Camera::useKeyboard)
      .Field("mouseDragThreshold", &Camera::mouseDragThreshold)
      .Field("mouseClickThreshold", &Camera::mouseClickThreshold)
      .Field("touchDragThreshold", &Camera::touchDragThreshold)
      .Field("touchClickThreshold", &Camera::touchClickThreshold)
      .Field("tooltipDelay", &Camera::tooltipDelay);

  ComponentRegistry::Register<EventListener>("UIEventListener");

  auto grid = ComponentRegistry::Register<Grid>("UIGrid");
  ContainerFields(grid);
  grid.Field("arrangement", &Grid::arrangement)
      .Field("pivot", &Grid::pivot)
      .Field("maxPerLine", &Grid::maxPerLine)
      .Field("cellWidth", &Grid::cellWidth)
      .Field("cellHeight", &Grid::cellHeight)
      .Field("animateSmoothly", &Grid::animateSmoothly);

  auto table = ComponentRegistry::Register<Table>("UITable");
  ContainerFields(table);
  table.Field("columns", &Table::columns)
      .Field("direction", &Table::direction)
      .Field("pivot", &Table::pivot)
      .Field("cellAlignment", &Table::cellAlignment)
      .Field("padding", &Table::padding);

  ComponentRegistry::Register<ScrollView>("UIScrollView")
      .Field("movement", &ScrollView::movement)
      .Field("dragEffect", &ScrollView::dragEffect)
      .Field("restrictWithinPanel", &ScrollView::restrictWithinPanel)
      .Field("disableDragIfFits", &ScrollView::disableDragIfFits)
      .Field("scrollWheelFactor", &ScrollView::scrollWheelFactor)
      .Field("momentumAmount", &ScrollView::momentumAmount)
      .Field("dampenStrength", &ScrollView::dampenStrength)
      .Field("customMovement", &ScrollView::customMovement)
      .Field("contentPivot", &ScrollView::contentPivot)
      .Field("horizontalScrollBar", &ScrollView::horizontalScrollBar)
      .Field("verticalScrollBar", &ScrollView::verticalScrollBar);

  ComponentRegistry::Register<DragScrollView>("UIDragScrollView").Field("scrollView", &DragScrollView::scrollView);
  ComponentRegistry::Register<SpringPanel>("SpringPanel")
      .Field("target", &SpringPanel::target)
      .Field("strength", &SpringPanel::strength);
  ComponentRegistry::Register<CenterOnChild>("UICenterOnChild").Field("springStrength", &CenterOnChild::springStrength);

  ComponentRegistry::Register<ButtonColor>("UIButtonColor")
      .Field("tweenTarget", &ButtonColor::tweenTarget)
      .Field("hover", &ButtonColor::hover)
      .Field("pressed", &ButtonColor::pressed)
      .Field("disabledColor", &ButtonColor::disabledColor)
      .Field("duration", &ButtonColor::duration);
  ComponentRegistry::Register<Button>("UIButton")
      .Inherit("UIButtonColor")
      .Field("normalSprite", &Button::normalSprite)
      .Field("hoverSprite", &Button::hoverSprite)
      .Field("pressedSprite", &Button::pressedSprite)
      .Field("disabledSprite", &Button::disabledSprite)
      .Property<bool>("isEnabled", &Button::isEnabled, &Button::set_isEnabled);

  ComponentRegistry::Register<Toggle>("UIToggle")
      .Field("group", &Toggle::group)
      .Field("activeSprite", &Toggle::activeSprite)
      .Field("startsActive", &Toggle::startsActive)
      .Field("optionCanBeNone", &Toggle::optionCanBeNone);

  ComponentRegistry::Register<InputField>("UIInput")
      .Field("label", &InputField::label)
      .Field("inputType", &InputField::inputType)
      .Field("keyboardType", &InputField::keyboardType)
      .Field("validation", &InputField::validation)
      .Field("onReturnKey", &InputField::onReturnKey)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("defaultText", &InputField::defaultText)
      .Property<std::string>("value", &InputField::value, &InputField::set_value);

  ComponentRegistry::Register<ProgressBar>("UIProgressBar")
      .Field("foregroundWidget", &ProgressBar::foregroundWidget)
      .Field("backgroundWidget", &ProgressBar::backgroundWidget)
      .Field("thumb", &ProgressBar::thumb)
      .Field("fillDirection", &ProgressBar::fillDirection)
      .Field("numberOfSteps", &ProgressBar::numberOfSteps)
      .Property<float>("value", &ProgressBar::value, &ProgressBar::set_value);
  ComponentRegistry::Register<Slider>("UISlider").Inherit("UIProgressBar");

  auto alpha = ComponentRegistry::Register<TweenAlpha>("TweenAlpha");
  TweenerFields(alpha);
  auto color = ComponentRegistry::Register<TweenColor>("TweenColor");
  TweenerFields(color);
  auto position = ComponentRegistry::Register<TweenPosition>("TweenPosition");
  TweenerFields(position);
  position.Field("worldSpace", &TweenPosition::worldSpace);
  auto scale = ComponentRegistry::Register<TweenScale>("TweenScale");
  TweenerFields(scale);
  scale.Field("updateTable", &TweenScale::updateTable);
  auto rotation = ComponentRegistry::Register<TweenRotation>("TweenRotation");
  TweenerFields(rotation);
  rotation.Field("quaternionLerp", &TweenRotation::quaternionLerp);
  auto fill = ComponentRegistry::Register<TweenFill>("TweenFill");
  TweenerFields(fill);
  auto width = ComponentRegistry::Register<TweenWidth>("TweenWidth");
  TweenerFields(width);
  width.Field("updateTable", &TweenWidth::updateTable);
  auto height = ComponentRegistry::Register<TweenHeight>("TweenHeight");
  TweenerFields(height);
  height.Field("updateTable", &TweenHeight::updateTable);
}

// ---------------------------------------------------------------- dump

namespace {

std::string Num(float v) {
  if (std::fabs(v - std::round(v)) < 0.005f) {
    long long r = std::llround(v);
    return std::to_string(r);
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  return s;
}

std::string Quote(const std::string& s) { return Json(s).dump(); }

// " anchor=Target" when every edge follows one object, " anchor=L,B,R,T" ("-" for a free edge)
// otherwise; nothing when no edge is anchored.
std::string Anchors(const UIRect& r) {
  if (!r.isAnchored()) return {};
  auto name = [](const AnchorPoint& a) { return a.target ? Quote(a.target->gameObject()->name()) : std::string("-"); };
  const AnchorPoint& l = *r.leftAnchor;
  if (r.isFullyAnchored() && l.target == r.bottomAnchor->target && l.target == r.rightAnchor->target &&
      l.target == r.topAnchor->target)
    return " anchor=" + name(l);
  return " anchor=" + name(l) + "," + name(*r.bottomAnchor) + "," + name(*r.rightAnchor) + "," + name(*r.topAnchor);
}

std::string Describe(Component* c) {
  std::string out = c->TypeName();
  auto* b = dynamic_cast<Behaviour*>(c);
  if (auto* w = dynamic_cast<Widget*>(c)) {
    out += " " + std::to_string(w->width()) + "x" + std::to_string(w->height()) + " depth=" + std::to_string(w->depth());
    if (auto* l = dynamic_cast<Label*>(w)) out += " " + Quote(l->text());
    if (auto* s = dynamic_cast<Sprite*>(w)) out += " sprite=" + Quote(s->spriteName());
    if (auto* image = dynamic_cast<BasicSprite*>(w)) {
      if (image->type == SpriteType::Filled) out += " fill=" + Num(image->fillAmount());
      if (image->flip != Flip::Nothing) out += " flip=" + std::string(detail::EnumNames<Flip>::Of(image->flip));
    }
    float a = w->finalAlpha();
    if (std::fabs(a - 1) > 0.001f) out += " alpha=" + Num(a);
    if (Panel* p = w->panel(); p && w->isActiveAndEnabled() && !p->IsVisible(w)) out += " clipped";
    out += Anchors(*w);
  } else if (auto* p = dynamic_cast<Panel*>(c)) {
    out += " depth=" + std::to_string(p->depth());
    if (p->clipping != Clipping::None) {
      Vector4 r = p->finalClipRegion();
      out += " clip=(" + Num(r.x) + "," + Num(r.y) + "," + Num(r.z) + "," + Num(r.w) + ")";
    }
    if (std::fabs(p->alpha() - 1) > 0.001f) out += " alpha=" + Num(p->alpha());
    out += Anchors(*p);
  } else if (auto* bar = dynamic_cast<ProgressBar*>(c)) {
    out += " value=" + Num(bar->value());
  } else if (auto* t = dynamic_cast<Toggle*>(c)) {
    out += t->value() ? " on" : " off";
  } else if (auto* in = dynamic_cast<InputField*>(c)) {
    out += " " + Quote(in->value());
  }
  if (b && !b->enabled()) out += " disabled";
  return out;
}

void DumpObject(GameObject* go, int level, std::string& out) {
  out.append(static_cast<size_t>(level) * 2, ' ');
  out += go->name();
  if (!go->activeSelf()) out += " (inactive)";
  Vector3 p = go->transform()->localPosition();
  out += " @(" + Num(p.x) + "," + Num(p.y) + "," + Num(p.z) + ")";
  for (auto& c : go->components()) {
    if (c.get() == go->transform()) continue;
    out += " | " + Describe(c.get());
  }
  out += '\n';
  for (Transform* child : go->transform()->children()) DumpObject(child->gameObject(), level + 1, out);
}

}  // namespace

std::string DumpTree(GameObject* root) {
  std::string out;
  if (root) DumpObject(root, 0, out);
  return out;
}

std::string DumpTree() {
  std::string out;
  for (GameObject* r : World::Roots()) DumpObject(r, 0, out);
  return out;
}

}  // namespace engine::ui
