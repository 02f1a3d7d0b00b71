// Grid and table layouts.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Table.h"
#include "engine/ui/Tweens.h"

namespace engine::ui {

// ---------------------------------------------------------------- WidgetContainer

void WidgetContainer::set_repositionNow(bool on) {
  // Update ends by disabling the component, so a request has to enable it again for the next
  // Update to see the flag.
  reposition_ = on;
  if (on) set_enabled(true);
}

// The sorts are stable, so children that compare equal keep their order under the parent. Custom
// sorting without a callback leaves that order as it is.
std::vector<Transform*> WidgetContainer::GetChildList() {
  std::vector<Transform*> list;
  for (Transform* c : transform()->children()) {
    GameObject* go = c->gameObject();
    if (go->destroyPending()) continue;
    if (hideInactive && !go->activeSelf()) continue;
    list.push_back(c);
  }
  switch (sorting) {
    case Sorting::None:
      break;
    case Sorting::Alphabetic:
      std::stable_sort(list.begin(), list.end(),
                       [](Transform* a, Transform* b) { return a->gameObject()->name() < b->gameObject()->name(); });
      break;
    case Sorting::Horizontal:
      std::stable_sort(list.begin(), list.end(),
                       [](Transform* a, Transform* b) { return a->localPosition().x < b->localPosition().x; });
      break;
    case Sorting::Vertical:
      std::stable_sort(list.begin(), list.end(),
                       [](Transform* a, Transform* b) { return a->localPosition().y > b->localPosition().y; });
      break;
    case Sorting::Custom:
      if (onCustomSort)
        std::stable_sort(list.begin(), list.end(), [this](Transform* a, Transform* b) { return onCustomSort(a, b) < 0; });
      break;
  }
  return list;
}

void WidgetContainer::Start() {
  Reposition();
  set_enabled(false);
}

void WidgetContainer::Update() {
  if (reposition_) {
    reposition_ = false;
    Reposition();
  }
  set_enabled(false);
}

void WidgetContainer::FinishReposition() {
  Transform* t = transform();
  ScrollView* sv = nullptr;
  // The search starts at the container's own object and stops at the nearest scroll view above it.
  for (Transform* p = t; p && !sv; p = p->parent()) sv = p->gameObject()->GetComponent<ScrollView>();
  if (sv) {
    // The children have moved, so the bounds are invalidated before the view is restricted to them
    // and the scrollbars are updated.
    sv->InvalidateBounds();
    if (keepWithinPanel) sv->RestrictWithinBounds(true);
    sv->UpdateScrollbars(false);
  }
  onReposition.Invoke();
}

// ---------------------------------------------------------------- Grid

void Grid::Init() {
  mInitDone = true;
  mPanel = Panel::Find(transform());
}

void Grid::Start() {
  if (!mInitDone) Init();
  // The first layout places the children directly; the animation setting is put back for later
  // ones.
  bool smooth = animateSmoothly;
  animateSmoothly = false;
  Reposition();
  animateSmoothly = smooth;
  set_enabled(false);
}

// Gives each child a column and row, turns these into positions, shifts the block by the pivot,
// and then moves the children. Each child keeps its own z.
void Grid::Reposition() {
  if (!mInitDone) Init();
  auto list = GetChildList();
  std::vector<Vector3> pos(list.size());
  int maxX = 0, maxY = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    int n = static_cast<int>(i), x = 0, y = 0;
    Vector3 p = list[i]->localPosition();
    switch (arrangement) {
      case Arrangement::Horizontal:
        // With maxPerLine 3, the child at index 7 gets column 1, row 2; the vertical arrangement
        // swaps these. A limit of 0 or less puts everything on one line.
        x = maxPerLine > 0 ? n % maxPerLine : n;
        y = maxPerLine > 0 ? n / maxPerLine : 0;
        break;
      case Arrangement::Vertical:
        x = maxPerLine > 0 ? n / maxPerLine : 0;
        y = maxPerLine > 0 ? n % maxPerLine : n;
        break;
      case Arrangement::CellSnap:
        // Rounds to the nearest cell: x 140 with a cell width of 100 gives column 1, so x becomes
        // 100. A cell size of 0 gives index 0 instead of a division by zero.
        x = cellWidth > 0 ? static_cast<int>(std::lround(p.x / cellWidth)) : 0;
        y = cellHeight > 0 ? static_cast<int>(std::lround(-p.y / cellHeight)) : 0;
        break;
    }
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
    pos[i] = {cellWidth * x, -cellHeight * y, p.z};
  }
  // Snapped cells are left out because they come from the children's current positions, and a
  // shift would move them off the cells just found.
  if (arrangement != Arrangement::CellSnap && pivot != Pivot::TopLeft) {
    Vector2 po = PivotOffset(pivot);
    // Spans run between cell origins: three columns of 100 with a pivot offset of 0.5 shift by
    // 100, giving x of -100, 0 and 100.
    float fx = maxX * cellWidth * po.x;
    float fy = -maxY * cellHeight * (1 - po.y);
    for (Vector3& p : pos) {
      p.x -= fx;
      p.y -= fy;
    }
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (animateSmoothly)
      TweenPosition::Begin(list[i]->gameObject(), 0.15f, pos[i]);
    else
      list[i]->set_localPosition(pos[i]);
  }
  FinishReposition();
}

// ---------------------------------------------------------------- Table

void Table::Reposition() {
  auto list = GetChildList();
  size_t n = list.size();
  // Without a column count all children share one row. At least one column is kept, since an empty
  // table would otherwise divide by zero below.
  size_t cols = columns > 0 ? static_cast<size_t>(columns) : std::max<size_t>(n, 1);
  // Rounds up: 7 children in 3 columns need 3 rows.
  size_t rows = n ? (n + cols - 1) / cols : 0;
  std::vector<Bounds> b(n);
  std::vector<float> colW(cols, 0), rowH(rows, 0);
  for (size_t i = 0; i < n; ++i) {
    Bounds bi = CalculateRelativeWidgetBounds(list[i], list[i], !hideInactive);
    Vector3 s = list[i]->localScale();
    // The bounds are measured in the child's own space, so its scale is applied to bring them into
    // the table's units.
    bi.min = Vector3::Scale(bi.min, s);
    bi.max = Vector3::Scale(bi.max, s);
    b[i] = bi;
    colW[i % cols] = std::max(colW[i % cols], bi.size().x);
    rowH[i / cols] = std::max(rowH[i / cols], bi.size().y);
  }
  std::vector<float> colX(cols, 0), rowY(rows, 0);
  float width = 0, height = 0;
  for (size_t c = 0; c < cols; ++c) {
    // Padding counts on both sides of a cell: widths 50 and 30 with padding 5 start at 0 and 60,
    // for a total of 100.
    colX[c] = width;
    width += colW[c] + 2 * padding.x;
  }
  for (size_t r = 0; r < rows; ++r) {
    rowY[r] = height;
    height += rowH[r] + 2 * padding.y;
  }
  Vector2 ca = PivotOffset(cellAlignment), po = PivotOffset(pivot);
  float shiftX = -width * po.x;
  // Rows growing down fill 0 to -height and rows growing up fill 0 to height, hence the opposite
  // shifts. With height 100 and offset 0.5 they are +50 and -50.
  float shiftY = direction == Direction::Down ? height * (1 - po.y) : -height * po.y;
  for (size_t i = 0; i < n; ++i) {
    size_t c = i % cols, r = i / cols;
    Vector3 size = b[i].size();
    Vector3 p = list[i]->localPosition();
    // Subtracting min.x aligns the content's left edge rather than the child's origin. With column
    // start 60, padding 5, column width 30, content width 20, alignment 0.5, min.x -10 and no
    // shift, x is 80 and the content starts at 70.
    p.x = colX[c] + padding.x + (colW[c] - size.x) * ca.x - b[i].min.x + shiftX;
    if (direction == Direction::Down)
      p.y = -rowY[r] - padding.y - (rowH[r] - size.y) * (1 - ca.y) - b[i].max.y + shiftY;
    else
      p.y = rowY[r] + padding.y + (rowH[r] - size.y) * ca.y - b[i].min.y + shiftY;
    list[i]->set_localPosition(p);
  }
  FinishReposition();
}

}  // namespace engine::ui
