// The retained UI toolkit, headless: widgets (plain, label, sprite, texture) on scene objects,
// panels that order, fade and clip them, layouts (grid, table), scroll views, buttons, toggles,
// inputs, progress bars and sliders, tweens, an event listener, a UI camera that turns injected
// pointer and key input into widget events, and a UI root that scales the tree to the screen.
// Nothing is drawn: the draw list (DrawList.h) says what a backend would draw, and DumpTree
// prints the live tree for people to read.
#pragma once
#include <string>

namespace engine {
class GameObject;
}

namespace engine::ui {

// Registers every toolkit component with its fields in the component table, so templates and
// scene files can carry them. Call once at start (repeating it is harmless).
void RegisterComponents();

// The live tree as text, one object per line, indented by depth:
//   Name [(inactive)] @(x,y,z) | UILabel 120x20 depth=3 "Hello" | UIButton ...
// with, per component: widgets' size, depth, text (labels) or sprite name, alpha when not 1,
// "clipped" when a panel clips them out, "disabled" when disabled; panels' depth, clip region and
// alpha; anchor=... for anchored widgets and panels; other components by type name. Positions
// are local; numbers print with up to two decimals.
std::string DumpTree();
std::string DumpTree(GameObject* root);

}  // namespace engine::ui
