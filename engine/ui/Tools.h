// General tools for building and managing screens: adding children and widgets, showing and
// hiding with the toolkit's own activation, finding components above an object, depths and
// layers of whole subtrees, fitting colliders to widgets, paths of objects. Scripts reach it as
// the static class "UIToolkit". Every member accepts a null object and then does nothing (and
// returns none, false or an empty value).
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class Template;
}  // namespace engine

namespace engine::ui {

class Camera;
class Widget;
class Label;
class Sprite;
class Atlas;

class Tools {
 public:
  // ---- adding ----
  // A new empty child "GameObject" (or `name`) under parent: the parent's layer, local position
  // zero, no rotation, scale one. Without a parent, a new root (instances of templates then keep
  // their own placement).
  static GameObject* AddChild(GameObject* parent, std::string name = "GameObject");
  // An instance of a template, or a copy of a live object, put under parent the same way. It keeps
  // the template's name (no "(Clone)" suffix) and active flag, and its whole subtree takes the
  // parent's layer, so the UI camera that sees the parent sees all of it.
  static GameObject* AddChild(GameObject* parent, const Template& tpl);
  static GameObject* AddChild(GameObject* parent, GameObject* original);
  // A child object named after the widget kind carrying a new widget of that kind, drawn in front
  // of everything under parent (depth NextDepth(parent)).
  template <class W>
  static W* AddWidget(GameObject* parent) {
    if (!parent) return nullptr;
    int depth = NextDepth(parent);
    GameObject* go = AddChild(parent);
    W* w = go->AddComponent<W>();
    go->set_name(w->TypeName());
    w->set_depth(depth);
    return w;
  }
  // The same for a widget kind given by its type name ("UIWidget", "UITexture", ...); none (and an
  // error logged) when the name is no widget kind.
  static Widget* AddWidget(GameObject* parent, std::string_view typeName);
  static Label* AddLabel(GameObject* parent, std::string text = "");
  // A sprite showing spriteName of atlas (which may be none), sized to the sprite when the atlas
  // holds it.
  static Sprite* AddSprite(GameObject* parent, Atlas* atlas, std::string spriteName);

  // ---- activity ----
  // The toolkit's activation: sets the object's own active flag. Activating brings the anchors of
  // every active widget and panel below it up to date at once (not a frame later); in both
  // directions a layout (grid, table) on the parent lays its children out again at its next update.
  static void SetActive(GameObject* go, bool active);
  // Effectively active: the object and all its parents are active; a component also needs its
  // object so, and a behaviour must be enabled.
  static bool IsActive(const GameObject* go);
  static bool IsActive(const Component* c);

  // ---- finding ----
  // The nearest component of kind T on go or above it.
  template <class T>
  static T* FindInParents(const GameObject* go) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  // The nearest component on go or above it for which `is` holds (scripts ask by type name).
  static Component* FindInParents(const GameObject* go, const std::function<bool(const Component&)>& is);
  // The top object of go's hierarchy (go itself when it has no parent).
  static GameObject* RootOf(const GameObject* go);
  // The UI camera that draws a layer (the first enabled one, highest depth first, whose mask
  // holds it), or the one that draws go's layer.
  static Camera* CameraForLayer(int layer);
  static Camera* CameraFor(const GameObject* go);

  // ---- depths ----
  // One more than the highest widget depth on go and below it (inactive ones too); 0 without any.
  static int NextDepth(const GameObject* go);
  // Puts go's widgets in front of (behind) the other widgets of their panel and go's panels in
  // front of (behind) every other panel, keeping their order among themselves. True when a depth
  // changed; false when they already were there.
  static bool BringToFront(GameObject* go);
  static bool SendToBack(GameObject* go);
  // Renumbers the widgets of every panel that draws something of go's subtree as 0, 1, 2, ... in
  // their drawing order; widgets that shared a depth keep sharing one. The draw order stays.
  static void NormalizeWidgetDepths(GameObject* go);
  // The same for the depths of all panels.
  static void NormalizePanelDepths();

  // ---- hierarchy ----
  // Sets the layer of go and of every object below it (inactive ones too).
  static void SetLayer(GameObject* go, int layer);
  // After go was moved to another parent: its widgets and panels take their anchors again (at
  // once when active, at their next update otherwise), the scroll views above go and above its
  // old parent re-measure their content, and layouts on both parents lay their children out again.
  static void ParentChanged(GameObject* go, GameObject* oldParent = nullptr);
  // "Root/Child/go": the names from the top of the hierarchy down to go.
  static std::string PathOf(const GameObject* go);

  // ---- colliders and the screen ----
  // Fits the box collider on go to go's widget rectangle (without a widget on go: to the bounds of
  // the widgets below it), adding a BoxCollider when go has no box collider (3-D or 2-D). The
  // depth (size.z) of a 3-D box is kept. Returns the collider; none without go.
  static Behaviour* FitCollider(GameObject* go);
  // The screen in pixels; with an object, in the units of the UI root above it.
  static Vector2 ScreenSize();
  static Vector2 ScreenSize(const GameObject* go);
};

}  // namespace engine::ui
