// The draw list: what would be drawn, in which order, with which render queue, and what the
// panels clip out. Nothing is drawn here (headless runs have no backend); a drawing backend
// and the tests read this list.
//
// Order: panels by depth (ties: hierarchy order), widgets without a panel first as if in a panel
// of depth 0; inside a panel, widgets by depth (ties: hierarchy order). Consecutive widgets of
// one panel with the same material key share a draw call; each draw call takes a render queue
// according to its panel's RenderQueue mode, counting up from 3000.
//
// Building the list raises the hooks of the panels and widgets in it: a panel's onCreateMaterial
// while the list is built (once per draw call); then, with the list complete, every widget's
// onPostFill in draw order, and per panel (in draw order) onRenderQueueChanged when its first
// draw call's queue changed and onGeometryUpdated. Handlers of the second group may change the
// tree; what they change shows in the next list.
//
// Each draw call has a material object: a copy of its first widget's own material, or a plain
// one of the default UI shader. It stays the same object from one list to the next while the
// call draws with the same panel, key, own material and place among the panel's calls; otherwise
// (and when a call goes and comes back) the call gets a new one. With the list complete and the
// onPostFill handlers done, every widget's onRender is raised, in draw order, with its call's
// material.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Material;
}

namespace engine::ui {

class Widget;
class Panel;

struct DrawEntry {
  Widget* widget = nullptr;
  Panel* panel = nullptr;   // none: the widget is under no panel
  int drawCall = 0;         // index of the draw call, from 0
  int renderQueue = 0;
  std::string material;     // the draw call's material key (after its panel's onCreateMaterial)
  std::array<Vector3, 4> corners{};  // world corners of the drawn rectangle (as Widget::worldCorners)
  Color color;              // the widget's colour, its alpha the final alpha
  float finalAlpha = 1;
  bool clipped = false;     // entirely outside a clip region
  bool visible = false;     // not clipped and not transparent
  std::shared_ptr<Material> drawCallMaterial;  // the draw call's material object
};

// Every widget with geometry that is active and enabled, in draw order.
std::vector<DrawEntry> BuildDrawList();

// Every active and enabled widget (plain ones included) in draw order; hit tests walk it backwards.
std::vector<Widget*> WidgetsInDrawOrder();

}  // namespace engine::ui
