/*
 * Turns the active UI hierarchy into an ordered list of draw entries and tells widgets and panels
 * about it. Walk collects the enabled widgets, Ordered sorts them, and BuildDrawList joins
 * neighbours with the same panel and material key into draw calls with a render queue and a
 * material. The call materials live in a static map between builds, so an unchanged call keeps its
 * material object. Handlers run once the list is complete: onPostFill first, then onRender, then
 * the panels' notifications.
 */
#include "engine/ui/DrawList.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

namespace {

struct Item {
  Widget* widget;
  Panel* panel;
  int panelDepth;
  int panelOrder;  // hierarchy index of the panel's object; -1 for no panel
  int order;       // hierarchy index of the widget's object
};

void Walk(GameObject* go, int& counter, std::vector<Item>& out, std::vector<std::pair<Panel*, int>>& panelOrder) {
  if (!go->activeInHierarchy()) return;
  // Numbers objects in pre-order, parents before children and siblings in child order. An inactive
  // object returns above, so neither it nor its subtree takes a number.
  int index = counter++;
  for (auto* p : go->GetComponents<Panel>())
    if (p->enabled()) panelOrder.emplace_back(p, index);
  for (auto* w : go->GetComponents<Widget>())
    if (w->enabled()) out.push_back({w, nullptr, 0, 0, index});
  for (Transform* c : go->transform()->children()) Walk(c->gameObject(), counter, out, panelOrder);
}

std::vector<Item> Ordered() {
  std::vector<Item> items;
  std::vector<std::pair<Panel*, int>> panels;
  int counter = 0;
  for (GameObject* root : World::Roots()) Walk(root, counter, items, panels);
  for (Item& it : items) {
    it.panel = it.widget->panel();
    it.panelDepth = it.panel ? it.panel->depth() : 0;
    // A widget without a panel sorts as depth 0 and order -1, so it comes before the widgets of
    // enabled panels of depth 0.
    it.panelOrder = -1;
    if (it.panel)
      for (auto& [p, idx] : panels)
        if (p == it.panel) {
          it.panelOrder = idx;
          break;
        }
  }
  // Panel order is compared before widget depth so that two panels of equal depth never
  // interleave, which would split their draw calls. Widgets of equal depth on one object compare
  // equal, and the stable sort keeps them in component order.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.panelDepth != b.panelDepth) return a.panelDepth < b.panelDepth;
    if (a.panelOrder != b.panelOrder) return a.panelOrder < b.panelOrder;
    if (a.widget->depth() != b.widget->depth()) return a.widget->depth() < b.widget->depth();
    return a.order < b.order;
  });
  return items;
}

}  // namespace

std::vector<Widget*> WidgetsInDrawOrder() {
  std::vector<Widget*> out;
  for (const Item& it : Ordered()) out.push_back(it.widget);
  return out;
}

namespace {

std::array<Vector3, 4> DrawnCorners(const Widget& w) {
  Vector4 d = w.drawingDimensions();
  // Goes round the rectangle from (x, y) through (x, w) and (z, w) to (z, y), in the widget's
  // local space until the transform is applied.
  std::array<Vector3, 4> c{Vector3{d.x, d.y, 0}, Vector3{d.x, d.w, 0}, Vector3{d.z, d.w, 0}, Vector3{d.z, d.y, 0}};
  if (const Transform* t = w.transform())
    for (auto& v : c) v = t->TransformPoint(v);
  return c;
}

// The widgets' hook on the finished list. Entries hold plain pointers, so the widgets are held by
// reference first: a handler may destroy what a later handler would be told about.
void RaisePostFill(const std::vector<DrawEntry>& list) {
  std::vector<Ref<Widget>> widgets;
  for (const DrawEntry& e : list)
    if (!e.widget->onPostFill.Empty()) widgets.emplace_back(e.widget);
  size_t i = 0;
  for (const DrawEntry& e : list) {
    if (i == widgets.size()) break;
    if (widgets[i].get() != e.widget) continue;
    Widget* w = widgets[i++].get();
    if (!w) continue;
    std::vector<Vector3> corners(e.corners.begin(), e.corners.end());
    w->onPostFill.Invoke(w, corners, e.color);
  }
}

// The widgets' draw hook. The widgets are held by reference before any hook of the list runs:
// an onPostFill or onRender handler may destroy what a later one would be told about.
using RenderTargets = std::vector<std::pair<Ref<Widget>, std::shared_ptr<Material>>>;
RenderTargets RenderTargetsOf(const std::vector<DrawEntry>& list) {
  RenderTargets widgets;
  // The shared pointer keeps the call's material alive until its handler has run, even if the map
  // drops it meanwhile.
  for (const DrawEntry& e : list)
    if (!e.widget->onRender.Empty()) widgets.emplace_back(e.widget, e.drawCallMaterial);
  return widgets;
}
void RaiseRender(const RenderTargets& widgets) {
  for (auto& [ref, material] : widgets)
    if (Widget* w = ref.get()) w->onRender.Invoke(material.get());
}

// The draw calls' materials of the last list, by what the call draws.
std::map<std::string, std::shared_ptr<Material>>& CallMaterials() {
  static std::map<std::string, std::shared_ptr<Material>> materials;
  return materials;
}

std::shared_ptr<Material> NewCallMaterial(const Widget& first) {
  if (Material* own = first.material.get()) {
    // Works on a copy, so what is set on the draw call's material does not change the widget's
    // own.
    auto m = std::make_shared<Material>(*own);
    m->set_name(own->name() + " (draw call)");
    return m;
  }
  return std::make_shared<Material>(Shader::Find("Unlit/Transparent Colored"));
}

}  // namespace

std::vector<DrawEntry> BuildDrawList() {
  std::vector<DrawEntry> out;
  int queue = Panel::kFirstRenderQueue, drawCall = -1, callQueue = 0;
  bool first = true;
  const Panel* lastPanel = nullptr;
  std::string lastKey, material;
  std::map<std::string, std::shared_ptr<Material>> callMaterials;
  std::shared_ptr<Material> callMaterial;
  int callInPanel = 0;
  for (const Item& it : Ordered()) {
    // Widgets without geometry are skipped before the key comparison, so they do not split a draw
    // call.
    if (!it.widget->HasGeometry()) continue;
    std::string key = it.widget->MaterialKey();
    // The instance id separates widgets with different materials of their own even when their
    // MaterialKey is the same.
    if (const Material* own = it.widget->material.get()) key += "#material" + std::to_string(own->GetInstanceID());
    bool newPanel = first || it.panel != lastPanel;
    // Only neighbours are joined: keys A, B, A within one panel give three draw calls, since
    // merging the two A's would change what is drawn over what.
    if (newPanel || key != lastKey) {
      ++drawCall;
      RenderQueue mode = it.panel ? it.panel->renderQueue : RenderQueue::Automatic;
      int start = it.panel ? it.panel->startingRenderQueue : Panel::kFirstRenderQueue;
      // Explicit gives all the panel's calls the same queue and leaves the running counter alone.
      // StartAt resets the counter at the panel's first call, and Automatic panels that follow
      // carry on from there: a StartAt panel at 4000 with two calls takes 4000 and 4001, and the
      // next Automatic one begins at 4002.
      if (mode == RenderQueue::Explicit) {
        callQueue = start;
      } else {
        if (mode == RenderQueue::StartAt && newPanel) queue = start;
        callQueue = queue++;
      }
      material = it.panel && it.panel->onCreateMaterial ? it.panel->onCreateMaterial(it.widget, key) : key;
      // The position within the panel goes into the identity, so in A, B, A the two A calls (0 and
      // 2) get separate materials.
      callInPanel = newPanel ? 0 : callInPanel + 1;
      std::string identity = std::to_string(it.panel ? it.panel->GetInstanceID() : 0) + "/" +
                             std::to_string(callInPanel) + "/" + key + "/" + material;
      auto& kept = CallMaterials()[identity];
      if (!kept) kept = NewCallMaterial(*it.widget);
      callMaterial = kept;
      callMaterials[identity] = callMaterial;
    }
    first = false;
    lastPanel = it.panel;
    lastKey = std::move(key);
    DrawEntry e;
    e.widget = it.widget;
    e.panel = it.panel;
    e.drawCall = drawCall;
    e.renderQueue = callQueue;
    e.material = material;
    e.corners = DrawnCorners(*it.widget);
    e.finalAlpha = it.widget->finalAlpha();
    e.color = it.widget->color();
    e.color.a = e.finalAlpha;
    e.clipped = it.panel && !it.panel->IsVisible(it.widget);
    // Clipped or nearly transparent entries stay in the list and in their draw call; only this
    // flag marks them.
    e.visible = !e.clipped && e.finalAlpha >= 0.001f;
    e.drawCallMaterial = callMaterial;
    out.push_back(std::move(e));
  }
  CallMaterials() = std::move(callMaterials);  // calls that are gone let go of theirs
  // A panel's widgets are consecutive in the list: its first entry has its first draw call.
  std::vector<std::pair<Ref<Panel>, int>> panels;
  for (const DrawEntry& e : out)
    if (e.panel && (panels.empty() || panels.back().first.get() != e.panel)) panels.emplace_back(e.panel, e.renderQueue);
  RenderTargets renderTargets = RenderTargetsOf(out);
  RaisePostFill(out);
  RaiseRender(renderTargets);
  for (auto& [ref, q] : panels) {
    // The panel's queue is that of its first draw call, and it is stored before the handlers run.
    // They are called only when it differs from the previous build's, while onGeometryUpdated is
    // raised on each build.
    if (Panel* p = ref.get(); p && p->drawnRenderQueue_ != q) {
      p->drawnRenderQueue_ = q;
      p->onRenderQueueChanged.Invoke(q);
    }
    // Looked up again because an onRenderQueueChanged handler may have destroyed the panel.
    if (Panel* p = ref.get()) p->onGeometryUpdated.Invoke();
  }
  return out;
}

}  // namespace engine::ui
