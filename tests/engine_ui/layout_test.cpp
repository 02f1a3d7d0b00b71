#include <string>
#include <vector>

#include "UiTest.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Table.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Layout : public uitest::UiTest {
 protected:
  // Children named c0, c1, ... each with a widget of the given size, placed away from any cell.
  std::vector<GameObject*> Children(GameObject* parent, const std::vector<Vector2>& sizes) {
    std::vector<GameObject*> out;
    for (size_t i = 0; i < sizes.size(); ++i) {
      Widget* w = Add<Sprite>("c" + std::to_string(i), parent, static_cast<int>(sizes[i].x),
                              static_cast<int>(sizes[i].y), 0, {999, 999, 0});
      out.push_back(w->gameObject());
    }
    return out;
  }
  static Vector3 At(GameObject* go) { return go->transform()->localPosition(); }
};

TEST_F(Layout, GridPlacesActiveChildrenInCells) {
  struct Case {
    const char* what;
    Grid::Arrangement arrangement;
    int maxPerLine;
    Pivot pivot;
    std::vector<Vector3> want;  // of c0..c4; c2 is inactive and keeps its place
  };
  const Case cases[] = {
      {"horizontal, 2 a line", Grid::Arrangement::Horizontal, 2, Pivot::TopLeft,
       {{0, 0, 0}, {100, 0, 0}, {999, 999, 0}, {0, -50, 0}, {100, -50, 0}}},
      {"horizontal, one line", Grid::Arrangement::Horizontal, 0, Pivot::TopLeft,
       {{0, 0, 0}, {100, 0, 0}, {999, 999, 0}, {200, 0, 0}, {300, 0, 0}}},
      {"vertical, 3 a column", Grid::Arrangement::Vertical, 3, Pivot::TopLeft,
       {{0, 0, 0}, {0, -50, 0}, {999, 999, 0}, {0, -100, 0}, {100, 0, 0}}},
      {"centred on the origin", Grid::Arrangement::Horizontal, 2, Pivot::Center,
       {{-50, 25, 0}, {50, 25, 0}, {999, 999, 0}, {-50, -25, 0}, {50, -25, 0}}},
      {"bottom-right at the origin", Grid::Arrangement::Horizontal, 2, Pivot::BottomRight,
       {{-100, 50, 0}, {0, 50, 0}, {999, 999, 0}, {-100, 0, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("grid");
    auto kids = Children(go, {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}});
    kids[2]->SetActive(false);
    auto* grid = go->AddComponent<Grid>();
    grid->arrangement = c.arrangement;
    grid->maxPerLine = c.maxPerLine;
    grid->pivot = c.pivot;
    grid->cellWidth = 100;
    grid->cellHeight = 50;
    int repositions = 0;
    grid->onReposition.Add([&] { ++repositions; });
    Frame();
    EXPECT_EQ(repositions, 1) << c.what;
    for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(At(kids[i]), c.want[i]) << c.what << ": c" << i;
    DestroyImmediate(go);
  }
}

TEST_F(Layout, GridLaysOutAgainOnlyWhenAskedAndHonoursSorting) {
  GameObject* go = GameObject::Create("grid");
  GameObject* b = GameObject::Create("b", go->transform());
  GameObject* a = GameObject::Create("a", go->transform());
  GameObject* c = GameObject::Create("c", go->transform());
  auto* grid = go->AddComponent<Grid>();
  grid->cellWidth = 10;
  grid->sorting = Sorting::Alphabetic;
  Frame();
  EXPECT_EQ(At(a).x, 0);
  EXPECT_EQ(At(b).x, 10);
  EXPECT_EQ(At(c).x, 20);
  EXPECT_FALSE(grid->enabled()) << "a finished layout rests";

  b->SetActive(false);
  Frame();
  EXPECT_EQ(At(c).x, 20) << "nothing moves until a reposition is asked for";
  grid->set_repositionNow(true);
  Frame();
  EXPECT_EQ(At(c).x, 10) << "the inactive child's cell is taken";

  grid->sorting = Sorting::Custom;
  grid->onCustomSort = [](Transform* x, Transform* y) {
    return y->gameObject()->name().compare(x->gameObject()->name());  // reverse by name
  };
  grid->hideInactive = false;
  grid->set_repositionNow(true);
  Frame();
  EXPECT_EQ(At(c).x, 0);
  EXPECT_EQ(At(b).x, 10);
  EXPECT_EQ(At(a).x, 20);
}

TEST_F(Layout, TableSizesColumnsAndRowsFromTheirContent) {
  // Two columns. Column widths 40 and 60, row heights 20, 30 and 10; padding 5 on each side.
  GameObject* go = GameObject::Create("table");
  auto kids = Children(go, {{40, 20}, {60, 10}, {20, 30}, {30, 30}, {10, 10}});
  // A child with a top-left pivot and one with its own scale: the table uses their real bounds.
  kids[1]->GetComponent<Sprite>()->set_pivot(Pivot::TopLeft);
  kids[3]->transform()->set_localScale({2, 1, 1});
  kids[3]->GetComponent<Sprite>()->set_width(15);
  auto* table = go->AddComponent<Table>();
  table->columns = 2;
  table->padding = {5, 5};
  Frame();
  // Cell origins (top-left): columns at x 5 and 55, rows at y -5, -35, -75.
  // A centre-pivot child sits at cell origin + half its size.
  EXPECT_EQ(At(kids[0]), Vector3(25, -15, 0));
  EXPECT_EQ(At(kids[1]), Vector3(55, -5, 0)) << "top-left pivot: origin at the cell's corner";
  EXPECT_EQ(At(kids[2]), Vector3(15, -50, 0));
  EXPECT_EQ(At(kids[3]), Vector3(70, -50, 0)) << "scaled: 30 wide";
  EXPECT_EQ(At(kids[4]), Vector3(10, -80, 0));

  // Upwards from the origin, centred cells, the whole table centred on the origin.
  table->direction = Table::Direction::Up;
  table->cellAlignment = Pivot::Center;
  table->pivot = Pivot::Center;
  table->set_repositionNow(true);
  Frame();
  // 120 wide (50 + 70) and 90 tall (30 + 40 + 20): the table shifts by (-60, -45).
  EXPECT_EQ(At(kids[0]), Vector3(-60 + 5 + 20, -45 + 5 + 10, 0));
  EXPECT_EQ(At(kids[4]), Vector3(-60 + 5 + 20, -45 + 70 + 10, 0));
  EXPECT_EQ(At(kids[3]), Vector3(-60 + 55 + 30, -45 + 35 + 15, 0));
}

TEST_F(Layout, TableWithoutColumnsIsOneRow) {
  GameObject* go = GameObject::Create("table");
  auto kids = Children(go, {{10, 10}, {20, 40}, {30, 10}});
  go->AddComponent<Table>();
  Frame();
  EXPECT_EQ(At(kids[0]), Vector3(5, -5, 0));
  EXPECT_EQ(At(kids[1]), Vector3(20, -20, 0));
  EXPECT_EQ(At(kids[2]), Vector3(45, -5, 0));
}

}  // namespace
