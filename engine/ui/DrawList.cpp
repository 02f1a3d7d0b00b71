#include "engine/ui/DrawList.h"

#include <algorithm>
#include <string>

#include "engine/core/World.h"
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
    it.panelOrder = -1;
    if (it.panel)
      for (auto& [p, idx] : panels)
        if (p == it.panel) {
          it.panelOrder = idx;
          break;
        }
  }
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

std::vector<DrawEntry> BuildDrawList() {
  std::vector<DrawEntry> out;
  int queue = Panel::kFirstRenderQueue, drawCall = -1, callQueue = 0;
  bool first = true;
  const Panel* lastPanel = nullptr;
  std::string lastKey;
  for (const Item& it : Ordered()) {
    if (!it.widget->HasGeometry()) continue;
    std::string key = it.widget->MaterialKey();
    bool newPanel = first || it.panel != lastPanel;
    if (newPanel || key != lastKey) {
      ++drawCall;
      RenderQueue mode = it.panel ? it.panel->renderQueue : RenderQueue::Automatic;
      int start = it.panel ? it.panel->startingRenderQueue : Panel::kFirstRenderQueue;
      if (mode == RenderQueue::Explicit) {
        callQueue = start;
      } else {
        if (mode == RenderQueue::StartAt && newPanel) queue = start;
        callQueue = queue++;
      }
    }
    first = false;
    lastPanel = it.panel;
    lastKey = std::move(key);
    DrawEntry e;
    e.widget = it.widget;
    e.panel = it.panel;
    e.drawCall = drawCall;
    e.renderQueue = callQueue;
    e.finalAlpha = it.widget->finalAlpha();
    e.clipped = it.panel && !it.panel->IsVisible(it.widget);
    e.visible = !e.clipped && e.finalAlpha >= 0.001f;
    out.push_back(e);
  }
  return out;
}

}  // namespace engine::ui
