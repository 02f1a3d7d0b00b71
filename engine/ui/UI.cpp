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
#include "engine/ui/FieldTables.h"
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

// The anchors of widgets and panels as files write them: leftAnchor, rightAnchor, bottomAnchor,
// topAnchor.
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
}

// Registers a tween under `name`: the fields every tween shares, then its own.
template <class T>
void RegisterTween(const char* name) {
  auto b = ComponentRegistry::Register<T>(name);
  b.template FieldsFrom<Tweener>();
  // Files only: the easing curve of a tween is drawn in files; scripts pick a method.
  BaseField(b, "animationCurve", &Tweener::animationCurve).TemplateOnly();
  b.template FieldsFrom<T>();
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
  // The shared fields come from the field tables (FieldTables.h). Declared here: the anchors (a
  // file's anchor is merged into the edge; scripts read and replace the edge object under the same
  // names), a panel's alpha (scripts reach it as UIRect.alpha) and the fields marked TemplateOnly,
  // which scripts do not see.
  auto widget = ComponentRegistry::Register<Widget>("UIWidget");
  RectFields(widget);
  widget.FieldsFrom<UIRect>()
      .FieldsFrom<Widget>()
      .Field("drawRegion", &Widget::drawRegion)
      .TemplateOnly();  // the drawn part of the rectangle is set up in files

  ComponentRegistry::Register<Label>("UILabel").Inherit("UIWidget").FieldsFrom<Label>();

  // An atlas is content data: scripts name sprites and never read an atlas.
  ComponentRegistry::Register<Atlas>("UIAtlas")
      .Field("spriteList", &Atlas::spriteList)
      .TemplateOnly()
      .Field("textureWidth", &Atlas::textureWidth)
      .TemplateOnly()
      .Field("textureHeight", &Atlas::textureHeight)
      .TemplateOnly();

  // The image settings live on the basic sprite; sprites and textures carry them through it.
  ComponentRegistry::Register<BasicSprite>("UIBasicSprite").Inherit("UIWidget").FieldsFrom<BasicSprite>();

  // Files only: the sprite's atlas and its per-language sprite lists (the localization code reads
  // them); scripts change the sprite by spriteName.
  ComponentRegistry::Register<Sprite>("UISprite")
      .Inherit("UIBasicSprite")
      .Field("atlas", &Sprite::atlas)
      .TemplateOnly()
      .FieldsFrom<Sprite>()
      .Field("mIsMulitLanguage", &Sprite::mIsMulitLanguage)
      .TemplateOnly()
      .Field("mMulitLanguageList", &Sprite::mMulitLanguageList)
      .TemplateOnly()
      .Field("mCommonSupLang", &Sprite::mCommonSupLang)
      .TemplateOnly()
      .Field("mIsMulitLanguageSnap", &Sprite::mIsMulitLanguageSnap)
      .TemplateOnly();

  ComponentRegistry::Register<TextureWidget>("UITexture").Inherit("UIBasicSprite").FieldsFrom<TextureWidget>();

  auto panel = ComponentRegistry::Register<Panel>("UIPanel");
  RectFields(panel);
  panel.FieldsFrom<UIRect>()
      .FieldsFrom<Panel>()
      .Property<float>("alpha", &Panel::alpha, &Panel::set_alpha)
      .Property<Vector4>("baseClipRegion", &Panel::baseClipRegion, &Panel::set_baseClipRegion)
      .TemplateOnly();  // the clip region is laid out in files; scripts move the view with clipOffset

  ComponentRegistry::Register<Root>("UIRoot").FieldsFrom<Root>();
  ComponentRegistry::Register<Camera>("UICamera").FieldsFrom<Camera>();
  ComponentRegistry::Register<EventListener>("UIEventListener");
  ComponentRegistry::Register<Grid>("UIGrid").FieldsFrom<WidgetContainer>().FieldsFrom<Grid>();
  ComponentRegistry::Register<Table>("UITable").FieldsFrom<WidgetContainer>().FieldsFrom<Table>();
  ComponentRegistry::Register<ScrollView>("UIScrollView").FieldsFrom<ScrollView>();
  // Not a script class at all: a drag forwarder wired up in files.
  ComponentRegistry::Register<DragScrollView>("UIDragScrollView")
      .Field("scrollView", &DragScrollView::scrollView)
      .TemplateOnly();
  ComponentRegistry::Register<SpringPanel>("SpringPanel").FieldsFrom<SpringPanel>();
  ComponentRegistry::Register<CenterOnChild>("UICenterOnChild").FieldsFrom<CenterOnChild>();

  ComponentRegistry::Register<ButtonColor>("UIButtonColor").FieldsFrom<ButtonColor>();
  ComponentRegistry::Register<Button>("UIButton").Inherit("UIButtonColor").FieldsFrom<Button>();
  ComponentRegistry::Register<Toggle>("UIToggle").FieldsFrom<Toggle>();
  ComponentRegistry::Register<InputField>("UIInput").FieldsFrom<InputField>();
  ComponentRegistry::Register<ProgressBar>("UIProgressBar").FieldsFrom<ProgressBar>();
  ComponentRegistry::Register<Slider>("UISlider").Inherit("UIProgressBar");

  RegisterTween<TweenAlpha>("TweenAlpha");
  RegisterTween<TweenColor>("TweenColor");
  RegisterTween<TweenPosition>("TweenPosition");
  RegisterTween<TweenScale>("TweenScale");
  RegisterTween<TweenRotation>("TweenRotation");
  RegisterTween<TweenFill>("TweenFill");
  RegisterTween<TweenWidth>("TweenWidth");
  RegisterTween<TweenHeight>("TweenHeight");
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
