/*
 * Helpers for building and changing a UI hierarchy from code: adding objects and widgets,
 * switching them on and off, ordering depths, moving between parents and fitting colliders. Adding
 * from a template or an original goes through Adopt, which ends in ParentChanged; that call
 * refreshes anchors, marks scroll view bounds as stale and asks layouts to run again. Code that
 * reparents an object itself has to call ParentChanged afterwards for the same effect. Depth
 * changes work on whole groups, the panels of the world or the widgets of one panel, and keep the
 * order inside the moved group.
 */
#include "engine/ui/Tools.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Root.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetContainer.h"

namespace engine::ui {

namespace {

// Local placement of a new child: zero, no rotation, scale one.
void PlaceUnder(GameObject* child, GameObject* parent) {
  // Without a parent the object keeps the placement it was created with.
  if (!parent) return;
  Transform* t = child->transform();
  t->set_localPosition({});
  t->set_localRotation(Quaternion::identity());
  t->set_localScale(Vector3::one());
}

void RelayoutChildrenOf(GameObject* parent) {
  if (!parent) return;
  // Only raises a flag on the layouts of the parent object itself; layouts further up are not
  // told.
  for (WidgetContainer* layout : parent->GetComponents<WidgetContainer>()) layout->set_repositionNow(true);
}

// Starts at the object itself and goes up to the root, since content nested in several scroll
// views counts in the bounds of each.
void InvalidateScrollViewsAbove(GameObject* from) {
  for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
    for (ScrollView* sv : t->gameObject()->GetComponents<ScrollView>()) sv->InvalidateBounds();
}

bool InSubtree(const Component* c, const GameObject* top) {
  return c->transform()->IsChildOf(top->transform());
}

// Every panel of the world (all scenes, inactive objects too).
std::vector<Panel*> AllPanels() {
  std::vector<Panel*> out;
  for (GameObject* root : World::Roots()) {
    auto some = root->GetComponentsInChildren<Panel>(true);
    out.insert(out.end(), some.begin(), some.end());
  }
  return out;
}

// The widgets that draw into panel p (none: the widgets under no panel of go's hierarchy).
std::vector<Widget*> WidgetsOfPanel(const Panel* p, const GameObject* anyInHierarchy) {
  // A panel's widgets are searched below its own object. Without a panel the search covers the
  // whole hierarchy, and the filter then keeps the widgets whose panel is null.
  const GameObject* top = p ? p->gameObject() : Tools::RootOf(anyInHierarchy);
  std::vector<Widget*> out;
  for (Widget* w : top->GetComponentsInChildren<Widget>(true))
    if (w->panel() == p) out.push_back(w);
  return out;
}

// Adds to every depth of `mine` the shift that puts them all in front of (or behind) `others`;
// false when they already are.
template <class T>
bool MoveDepths(const std::vector<T*>& mine, const std::vector<T*>& others, bool front) {
  // With nothing to move or nothing to compare against, the depths stay as they are.
  if (mine.empty() || others.empty()) return false;
  auto depthLess = [](const T* a, const T* b) { return a->depth() < b->depth(); };
  int shift;
  if (front) {
    int limit = (*std::max_element(others.begin(), others.end(), depthLess))->depth();
    int lowest = (*std::min_element(mine.begin(), mine.end(), depthLess))->depth();
    if (lowest > limit) return false;
    // One shift for all keeps their order and gaps: depths 3 and 5 against a highest other depth
    // of 8 shift by 8 + 1 - 3 = 6, to 9 and 11. An equal depth does not count as in front, so it
    // still moves.
    shift = limit + 1 - lowest;
  } else {
    int limit = (*std::min_element(others.begin(), others.end(), depthLess))->depth();
    int highest = (*std::max_element(mine.begin(), mine.end(), depthLess))->depth();
    if (highest < limit) return false;
    // The mirror case: 3 and 5 against a lowest other depth of 2 shift by 2 - 1 - 5 = -4, to -1
    // and 1.
    shift = limit - 1 - highest;
  }
  for (T* x : mine) x->set_depth(x->depth() + shift);
  return true;
}

bool Reorder(GameObject* go, bool front) {
  if (!go) return false;
  bool changed = false;

  std::vector<Panel*> myPanels = go->GetComponentsInChildren<Panel>(true), otherPanels;
  for (Panel* p : AllPanels())
    if (!InSubtree(p, go)) otherPanels.push_back(p);
  changed |= MoveDepths(myPanels, otherPanels, front);

  // The widgets of go's subtree that draw into a panel above go (or into none) move among that
  // panel's widgets; those of go's own panels moved with the panels.
  Panel* outer = Panel::Find(go->transform());
  if (!outer || !InSubtree(outer, go)) {
    std::vector<Widget*> mine, others;
    for (Widget* w : WidgetsOfPanel(outer, go)) (InSubtree(w, go) ? mine : others).push_back(w);
    changed |= MoveDepths(mine, others, front);
  }
  return changed;
}

// Depths renumbered 0, 1, 2, ... in their order; equal depths stay equal.
template <class T>
void Renumber(const std::vector<T*>& items) {
  std::set<int> distinct;
  for (T* x : items) distinct.insert(x->depth());
  std::map<int, int> rank;
  int next = 0;
  for (int d : distinct) rank[d] = next++;
  // The set is sorted, so a depth's rank is its place among the distinct values: 5, 9, 9, 20
  // become 0, 1, 1, 2.
  for (T* x : items) x->set_depth(rank[x->depth()]);
}

// With activeOnly, an object under an inactive ancestor is skipped entirely. Otherwise inactive
// rects are included too, but they only have their anchors reset, without the update that active
// ones get.
void RefreshAnchorsBelow(GameObject* go, bool activeOnly) {
  if (activeOnly && !go->activeInHierarchy()) return;
  for (UIRect* r : go->GetComponentsInChildren<UIRect>(!activeOnly)) {
    if (!r->isAnchored()) continue;
    if (r->isActiveAndEnabled())
      r->ResetAndUpdateAnchors();
    else
      r->ResetAnchors();
  }
}

}  // namespace

// ---------------------------------------------------------------- adding

GameObject* Tools::AddChild(GameObject* parent, std::string name) {
  GameObject* go = GameObject::Create(std::move(name), parent ? parent->transform() : nullptr);
  if (parent) {
    go->set_layer(parent->layer());
    PlaceUnder(go, parent);
  }
  return go;
}

namespace {
// Finishes a fresh instance. Placement and layer come before ParentChanged, so anchors and layouts
// are refreshed from the final local transform. A null instance passes through as null.
GameObject* Adopt(GameObject* instance, GameObject* parent, std::string name) {
  if (!instance) return nullptr;
  instance->set_name(std::move(name));
  if (parent) {
    PlaceUnder(instance, parent);
    Tools::SetLayer(instance, parent->layer());
    Tools::ParentChanged(instance);
  }
  return instance;
}
}  // namespace

GameObject* Tools::AddChild(GameObject* parent, const Template& tpl) {
  return Adopt(Instantiate(tpl, parent ? parent->transform() : nullptr), parent, tpl.name());
}

GameObject* Tools::AddChild(GameObject* parent, GameObject* original) {
  if (!original) return nullptr;
  std::string name = original->name();
  return Adopt(Instantiate(original, parent ? parent->transform() : nullptr), parent, std::move(name));
}

Widget* Tools::AddWidget(GameObject* parent, std::string_view typeName) {
  if (!parent) return nullptr;
  const ComponentType* type = ComponentRegistry::Find(std::string(typeName));
  // The component is made and checked before any object exists, so an unknown or unsuitable type
  // name leaves no empty child behind; the unique_ptr frees a component of the wrong kind.
  std::unique_ptr<Component> made = type && type->make ? type->make() : nullptr;
  if (!made || !dynamic_cast<Widget*>(made.get())) {
    Log::Error("UIToolkit.AddWidget: \"" + std::string(typeName) + "\" is not a kind of widget");
    return nullptr;
  }
  // Taken before the child is added, so the new widget's own initial depth cannot count towards
  // the maximum.
  int depth = NextDepth(parent);
  GameObject* go = AddChild(parent, std::string(typeName));
  auto* w = static_cast<Widget*>(go->AddComponent(std::move(made)));
  w->set_depth(depth);
  return w;
}

Label* Tools::AddLabel(GameObject* parent, std::string text) {
  Label* l = AddWidget<Label>(parent);
  if (l) l->set_text(std::move(text));
  return l;
}

Sprite* Tools::AddSprite(GameObject* parent, Atlas* atlas, std::string spriteName) {
  Sprite* s = AddWidget<Sprite>(parent);
  if (!s) return nullptr;
  s->atlas = atlas;
  // Looked up before the name is moved away on the next line. An unknown sprite keeps the widget's
  // size but still gets the name.
  bool known = atlas && atlas->GetSprite(spriteName);
  s->set_spriteName(std::move(spriteName));
  if (known) s->MakePixelPerfect();
  return s;
}

// ---------------------------------------------------------------- activity

void Tools::SetActive(GameObject* go, bool active) {
  if (!go) return;
  // Read before the switch, because afterwards the old state is gone. Anchors are refreshed on
  // each activating call, but the parent's layouts run again only on a real change.
  bool changed = go->activeSelf() != active;
  go->SetActive(active);
  if (active) RefreshAnchorsBelow(go, true);
  if (changed) {
    Transform* parent = go->transform()->parent();
    RelayoutChildrenOf(parent ? parent->gameObject() : nullptr);
  }
}

bool Tools::IsActive(const GameObject* go) { return go && go->activeInHierarchy(); }

bool Tools::IsActive(const Component* c) {
  if (!c || !c->gameObject()) return false;
  // A behaviour must itself be enabled as well; other components count as active with their
  // object.
  if (auto* b = dynamic_cast<const Behaviour*>(c)) return b->isActiveAndEnabled();
  return c->gameObject()->activeInHierarchy();
}

// ---------------------------------------------------------------- finding

Component* Tools::FindInParents(const GameObject* go, const std::function<bool(const Component&)>& is) {
  // Begins with go itself, so the nearest match wins, and on one object the first in component
  // order.
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (is(*c)) return c.get();
  return nullptr;
}

GameObject* Tools::RootOf(const GameObject* go) {
  if (!go) return nullptr;
  return const_cast<Transform*>(go->transform())->root()->gameObject();
}

Camera* Tools::CameraForLayer(int layer) { return Camera::FindCameraForLayer(layer); }

Camera* Tools::CameraFor(const GameObject* go) { return go ? CameraForLayer(go->layer()) : nullptr; }

// ---------------------------------------------------------------- depths

int Tools::NextDepth(const GameObject* go) {
  if (!go) return 0;
  auto widgets = go->GetComponentsInChildren<Widget>(true);
  if (widgets.empty()) return 0;
  // Starts from a real depth rather than 0, so a subtree with only negative depths works: -5 and
  // -3 give -2.
  int top = widgets.front()->depth();
  for (Widget* w : widgets) top = std::max(top, w->depth());
  return top + 1;
}

bool Tools::BringToFront(GameObject* go) { return Reorder(go, true); }

bool Tools::SendToBack(GameObject* go) { return Reorder(go, false); }

void Tools::NormalizeWidgetDepths(GameObject* go) {
  if (!go) return;
  // May hold null, which stands for the widgets under no panel. A panel above go has all its
  // widgets renumbered, including those outside go, so that their order relative to each other
  // holds.
  std::set<Panel*> panels;
  for (Widget* w : go->GetComponentsInChildren<Widget>(true)) panels.insert(w->panel());
  for (Panel* p : panels) Renumber(WidgetsOfPanel(p, go));
}

void Tools::NormalizePanelDepths() { Renumber(AllPanels()); }

// ---------------------------------------------------------------- hierarchy

void Tools::SetLayer(GameObject* go, int layer) {
  if (!go) return;
  go->set_layer(layer);
  for (Transform* c : go->transform()->children()) SetLayer(c->gameObject(), layer);
}

void Tools::ParentChanged(GameObject* go, GameObject* oldParent) {
  if (!go) return;
  // Panels are looked up through the hierarchy whenever they are needed, so a widget draws into
  // its new panel at once; anchors, measured content and layouts need telling.
  RefreshAnchorsBelow(go, false);
  Transform* parent = go->transform()->parent();
  GameObject* newParent = parent ? parent->gameObject() : nullptr;
  InvalidateScrollViewsAbove(newParent);
  // The old parent's scroll views lost content, so their measured bounds are stale as well; a null
  // oldParent is simply skipped.
  InvalidateScrollViewsAbove(oldParent);
  RelayoutChildrenOf(newParent);
  // Skipped when both are the same, as its layouts were flagged just above.
  if (oldParent != newParent) RelayoutChildrenOf(oldParent);
}

std::string Tools::PathOf(const GameObject* go) {
  if (!go) return "";
  std::string path = go->name();
  // Ancestors are put in front while walking up, so the root's name comes first, as in
  // "Root/Menu/Button".
  for (const Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

// ---------------------------------------------------------------- colliders and the screen

Behaviour* Tools::FitCollider(GameObject* go) {
  if (!go) return nullptr;
  Vector3 min, max;
  // A widget on the object alone decides the size; the widgets below it are measured only when it
  // has none.
  if (Widget* w = go->GetComponent<Widget>()) {
    auto c = w->localCorners();
    min = c[0];
    max = c[2];
  } else {
    Bounds b = CalculateRelativeWidgetBounds(go->transform(), go->transform());
    min = b.min;
    max = b.max;
  }
  // Corners (0, -40) and (100, 0) give centre (50, -20) and size (100, 40), so the box follows a
  // pivot that is off centre.
  Vector3 center = (min + max) * 0.5f, size = max - min;
  // An existing 2D box wins over a 3D one; with neither, a 3D box is added.
  if (auto* box2d = go->GetComponent<BoxCollider2D>()) {
    box2d->offset = {center.x, center.y};
    box2d->size = {size.x, size.y};
    return box2d;
  }
  auto* box = go->GetComponent<BoxCollider>();
  if (!box) box = go->AddComponent<BoxCollider>();
  // Only x and y are fitted; the depth position and thickness of the box stay as they were set.
  box->center = {center.x, center.y, box->center.z};
  box->size = {size.x, size.y, box->size.z};
  return box;
}

Vector2 Tools::ScreenSize() { return {static_cast<float>(Screen::width), static_cast<float>(Screen::height)}; }

// Scales the pixel size by the adjustment that Root gives for go, so the result can differ between
// objects.
Vector2 Tools::ScreenSize(const GameObject* go) { return ScreenSize() * Root::GetPixelSizeAdjustment(go); }

}  // namespace engine::ui
