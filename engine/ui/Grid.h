// Lays its children out in cells of cellWidth × cellHeight: along x first (Horizontal) or y
// first (Vertical), maxPerLine cells to a line (0: one line), the first cell's centre at the
// object's origin for a TopLeft pivot; another pivot puts that point of the cells' span at the
// origin. CellSnap only snaps each child to the nearest cell. animateSmoothly moves the
// children there with a short position tween instead of at once.
#pragma once
#include <string>

#include "engine/ui/Widget.h"
#include "engine/ui/WidgetContainer.h"

namespace engine::ui {

class Panel;

class Grid : public WidgetContainer {
 public:
  enum class Arrangement { Horizontal, Vertical, CellSnap };

  Grid() = default;
  std::string TypeName() const override { return "UIGrid"; }

  Arrangement arrangement = Arrangement::Horizontal;
  Pivot pivot = Pivot::TopLeft;
  int maxPerLine = 0;
  float cellWidth = 200, cellHeight = 200;
  bool animateSmoothly = false;

  void Reposition() override;
  // Finds the panel above (overridable set-up, run before the first layout).
  virtual void Init();
  void Start() override;

 protected:
  bool mInitDone = false;
  Panel* mPanel = nullptr;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::Grid::Arrangement, "Horizontal", "Vertical", "CellSnap")
