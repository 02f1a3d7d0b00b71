// Lays its children out in rows and columns sized by their content: each column is as wide as
// its widest child, each row as tall as its tallest, with padding on every side of a cell.
// columns 0 puts everything in one row. Rows go down (Down) or up (Up) from the object's origin;
// cellAlignment places a child inside its cell; pivot places the whole table around the origin.
#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetContainer.h"

namespace engine::ui {

class Table : public WidgetContainer {
 public:
  enum class Direction { Down, Up };

  Table() = default;
  std::string TypeName() const override { return "UITable"; }

  int columns = 0;
  Direction direction = Direction::Down;
  Pivot pivot = Pivot::TopLeft;
  Pivot cellAlignment = Pivot::TopLeft;
  Vector2 padding;

  void Reposition() override;
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::Table::Direction, "Down", "Up")
