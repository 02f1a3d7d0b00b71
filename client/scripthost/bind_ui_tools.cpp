// The toolkit's static helpers in the global table: UIToolkit (children, widgets, activation,
// lookups, depths, layers, colliders, paths, the screen) and UIMath (interpolation, wrapping,
// springs, bounds, pivots, screen and world points in a widget's space). Where a UIToolkit member
// takes an object, a scene object or a component (standing for its object) both pass. Bounds come
// back as engine.Bounds (center, size, min, max).
#include <string>
#include <tuple>

#include "client/scripthost/LuaBinds.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Tools.h"
#include "engine/ui/UIMath.h"
#include "engine/ui/Widget.h"

namespace luabind {
namespace {

using engine::Color;
using engine::Component;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::ui::Tools;
using engine::ui::UIMath;

GameObject* ObjectOf(Component* c) { return c ? c->gameObject() : nullptr; }

// Registers f(GameObject*, A...) under name, and the same taking a component in the object's place.
template <class... A, class F>
void ForObject(engine::lua::ClassBuilder<Tools>& c, const std::string& name, F f) {
  c.Static(name, [f](GameObject* go, A... a) { return f(go, a...); });
  c.Static(name, [f](Component* comp, A... a) { return f(ObjectOf(comp), a...); });
}

engine::Bounds ToBounds(const engine::ui::Bounds& b) { return {b.center(), b.size()}; }

void RegisterTools(engine::lua::Binder& b) {
  auto c = b.Class<Tools>("UIToolkit");
  // UIToolkit.AddChild(parent[, name]) -> GameObject: empty, the parent's layer, at its origin, scale one
  // UIToolkit.AddChild(parent, template or GameObject) -> GameObject: an instance named as the original
  ForObject<engine::Template*>(c, "AddChild", [](GameObject* p, engine::Template* t) {
    return t ? Tools::AddChild(p, *t) : nullptr;
  });
  ForObject<GameObject*>(c, "AddChild", [](GameObject* p, GameObject* original) { return Tools::AddChild(p, original); });
  ForObject<std::string>(c, "AddChild", [](GameObject* p, std::string name) { return Tools::AddChild(p, std::move(name)); });
  ForObject<>(c, "AddChild", [](GameObject* p) { return Tools::AddChild(p); });
  // UIToolkit.AddWidget(parent[, typeName]) -> the new widget (default "UIWidget"), in front of
  // everything under parent; nil when typeName is no widget kind
  ForObject<std::string>(c, "AddWidget", [](GameObject* p, const std::string& type) { return Tools::AddWidget(p, type); });
  ForObject<>(c, "AddWidget", [](GameObject* p) { return Tools::AddWidget(p, "UIWidget"); });
  // UIToolkit.AddLabel(parent[, text]) -> UILabel
  ForObject<std::string>(c, "AddLabel", [](GameObject* p, std::string text) { return Tools::AddLabel(p, std::move(text)); });
  ForObject<>(c, "AddLabel", [](GameObject* p) { return Tools::AddLabel(p); });
  // UIToolkit.AddSprite(parent, spriteName[, likeSprite]) -> UISprite with likeSprite's atlas
  // (sized to the sprite when the atlas holds it)
  ForObject<std::string, engine::ui::Sprite*>(c, "AddSprite", [](GameObject* p, std::string name, engine::ui::Sprite* like) {
    return Tools::AddSprite(p, like ? like->atlas.get() : nullptr, std::move(name));
  });
  ForObject<std::string>(c, "AddSprite", [](GameObject* p, std::string name) {
    return Tools::AddSprite(p, nullptr, std::move(name));
  });

  // UIToolkit.SetActive(obj, on): the toolkit's activation (anchors below it up to date at once,
  // the parent's layout lays out again)
  ForObject<bool>(c, "SetActive", [](GameObject* go, bool on) { Tools::SetActive(go, on); });
  // UIToolkit.IsActive(obj) -> boolean: active in the hierarchy (a behaviour: and enabled)
  c.Static("IsActive", [](GameObject* go) { return Tools::IsActive(go); });
  c.Static("IsActive", [](Component* comp) { return Tools::IsActive(comp); });

  // UIToolkit.FindInParents(obj, typeName) -> the nearest component on obj or above that is a
  // typeName (its own type or a bound base: "UIWidget" finds labels and sprites), or nil
  const engine::lua::detail::Runtime* rt = &b.runtime();
  ForObject<std::string>(c, "FindInParents", [rt](GameObject* go, const std::string& type) {
    return Tools::FindInParents(go, [rt, &type](const Component& comp) { return IsOfType(*rt, comp, type); });
  });
  // UIToolkit.RootOf(obj) -> GameObject at the top of its hierarchy
  ForObject<>(c, "RootOf", [](GameObject* go) { return Tools::RootOf(go); });
  // UIToolkit.CameraForLayer(layer) -> UICamera or nil; UIToolkit.CameraFor(obj) -> UICamera or nil
  c.Static("CameraForLayer", [](int layer) { return Tools::CameraForLayer(layer); });
  ForObject<>(c, "CameraFor", [](GameObject* go) { return Tools::CameraFor(go); });

  // UIToolkit.NextDepth(obj) -> number: one above the highest widget depth below obj (0: none)
  ForObject<>(c, "NextDepth", [](GameObject* go) { return Tools::NextDepth(go); });
  // UIToolkit.BringToFront(obj), UIToolkit.SendToBack(obj) -> boolean (whether a depth changed)
  ForObject<>(c, "BringToFront", [](GameObject* go) { return Tools::BringToFront(go); });
  ForObject<>(c, "SendToBack", [](GameObject* go) { return Tools::SendToBack(go); });
  // UIToolkit.NormalizeWidgetDepths(obj); UIToolkit.NormalizePanelDepths()
  ForObject<>(c, "NormalizeWidgetDepths", [](GameObject* go) { Tools::NormalizeWidgetDepths(go); });
  c.Static("NormalizePanelDepths", [] { Tools::NormalizePanelDepths(); });

  // UIToolkit.SetLayer(obj, layer): obj and everything below it
  ForObject<int>(c, "SetLayer", [](GameObject* go, int layer) { Tools::SetLayer(go, layer); });
  // UIToolkit.ParentChanged(obj[, oldParent]) after a reparent: anchors, scroll views and layouts catch up
  ForObject<GameObject*>(c, "ParentChanged", [](GameObject* go, GameObject* old) { Tools::ParentChanged(go, old); });
  ForObject<>(c, "ParentChanged", [](GameObject* go) { Tools::ParentChanged(go); });
  // UIToolkit.PathOf(obj) -> "Root/Child/obj"
  ForObject<>(c, "PathOf", [](GameObject* go) { return Tools::PathOf(go); });

  // UIToolkit.FitCollider(obj) -> BoxCollider or BoxCollider2D fitted to obj's widget rectangle
  ForObject<>(c, "FitCollider", [](GameObject* go) { return Tools::FitCollider(go); });
  // UIToolkit.ScreenSize([obj]) -> Vector2: pixels, or the units of the UI root above obj
  ForObject<>(c, "ScreenSize", [](GameObject* go) { return Tools::ScreenSize(go); });
  c.Static("ScreenSize", [] { return Tools::ScreenSize(); });
}

void RegisterMath(engine::lua::Binder& b) {
  using engine::ui::Camera;
  b.Class<UIMath>("UIMath")
      // UIMath.Lerp(from, to, t) for numbers, Vector3 and Color (t kept in 0..1);
      // UIMath.InverseLerp(from, to, value) -> 0..1
      .Static("Lerp", [](float a, float z, float t) { return UIMath::Lerp(a, z, t); })
      .Static("Lerp", [](Vector3 a, Vector3 z, float t) { return UIMath::Lerp(a, z, t); })
      .Static("Lerp", [](Color a, Color z, float t) { return UIMath::Lerp(a, z, t); })
      .Static("InverseLerp", &UIMath::InverseLerp)
      // UIMath.ClampIndex(i, count), UIMath.WrapIndex(i, count) -> zero-based index, -1 when count <= 0
      .Static("ClampIndex", &UIMath::ClampIndex)
      .Static("WrapIndex", &UIMath::WrapIndex)
      // UIMath.WrapAngle(deg) -> (-180, 180]; UIMath.DeltaAngle(from, to) -> the shortest turn
      .Static("WrapAngle", &UIMath::WrapAngle)
      .Static("DeltaAngle", &UIMath::DeltaAngle)
      // UIMath.SpringFactor(strength, dt) -> share of the gap closed; UIMath.SpringStep(current,
      // target, strength, dt) for numbers and Vector3
      .Static("SpringFactor", &UIMath::SpringFactor)
      .Static("SpringStep", [](float x, float to, float k, float dt) { return UIMath::SpringStep(x, to, k, dt); })
      .Static("SpringStep", [](Vector3 x, Vector3 to, float k, float dt) { return UIMath::SpringStep(x, to, k, dt); })
      // UIMath.Dampen(speed, strength, dt) for numbers and Vector3; UIMath.DampedMove(speed,
      // strength, dt) -> the distance travelled meanwhile
      .Static("Dampen", [](float v, float k, float dt) { return UIMath::Dampen(v, k, dt); })
      .Static("Dampen", [](Vector3 v, float k, float dt) { return UIMath::Dampen(v, k, dt); })
      .Static("DampedMove", [](float v, float k, float dt) { return UIMath::DampedMove({v, 0, 0}, k, dt).x; })
      .Static("DampedMove", [](Vector3 v, float k, float dt) { return UIMath::DampedMove(v, k, dt); })
      // UIMath.WidgetBounds(relativeTo, content[, considerInactive]) -> engine.Bounds in
      // relativeTo's space; UIMath.WorldWidgetBounds(content[, considerInactive]) -> world space
      .Static("WidgetBounds",
              [](Transform* rel, Transform* content, bool all) { return ToBounds(UIMath::WidgetBounds(rel, content, all)); })
      .Static("WidgetBounds",
              [](Transform* rel, Transform* content) { return ToBounds(UIMath::WidgetBounds(rel, content)); })
      .Static("WorldWidgetBounds",
              [](Transform* content, bool all) { return ToBounds(UIMath::WorldWidgetBounds(content, all)); })
      .Static("WorldWidgetBounds", [](Transform* content) { return ToBounds(UIMath::WorldWidgetBounds(content)); })
      // UIMath.PivotToOffset(UIWidget.Pivot) -> Vector2; UIMath.OffsetToPivot(Vector2) -> UIWidget.Pivot
      .Static("PivotToOffset", &UIMath::PivotToOffset)
      .Static("OffsetToPivot", &UIMath::OffsetToPivot)
      // UIMath.ScreenToLocal(screenPoint, relativeTo[, uiCamera]) -> Vector3 (z 0)
      .Static("ScreenToLocal",
              [](Vector2 s, Transform* rel, Camera* cam) { return UIMath::ScreenToLocal(s, rel, cam); })
      .Static("ScreenToLocal", [](Vector2 s, Transform* rel) { return UIMath::ScreenToLocal(s, rel); })
      // UIMath.WorldToLocal(worldPoint, worldCamera, relativeTo[, uiCamera]) -> Vector3, inFront
      .Static("WorldToLocal",
              [](Vector3 w, engine::Camera* eye, Transform* rel, Camera* cam) {
                auto p = UIMath::WorldToLocal(w, eye, rel, cam);
                return std::make_tuple(p.local, p.inFront);
              })
      .Static("WorldToLocal", [](Vector3 w, engine::Camera* eye, Transform* rel) {
        auto p = UIMath::WorldToLocal(w, eye, rel);
        return std::make_tuple(p.local, p.inFront);
      });
}

}  // namespace

void RegisterToolkitTools(engine::lua::Binder& b) {
  RegisterTools(b);
  RegisterMath(b);
}

}  // namespace luabind
