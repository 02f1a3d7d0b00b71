// Large lists: culling by the clip area (centred, off-centre, offset grids, both axes), a pressed
// row keeping its state, ten thousand rows scrolled end to end, the scroll extent counting culled
// rows; the entrance animation's timing, late rows and Reset; UIContainer's fill molds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ListsFixture.h"
#include "client/ui/ScrollViewAnimController.h"
#include "client/ui/UIContainer.h"
#include "client/ui/UIGridForLargeList.h"
#include "client/ui/UIScrollViewForLargeList.h"
#include "engine/assets/Template.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/TweenPosition.h"

using engine::GameObject;
using engine::Vector3;
using engine::Vector4;
using engine::ui::Panel;
using engine::ui::ScrollView;

namespace {

// Plain pointers into the world, which owns the objects. rows[i] is the i-th row created, and its
// pointer dangles once a test destroys that row.
struct List {
  GameObject* view = nullptr;
  Panel* panel = nullptr;
  UIScrollViewForLargeList* scroll = nullptr;
  UIGridForLargeList* grid = nullptr;
  std::vector<GameObject*> rows;
};

// Lays out rows in a clipped view and checks which ones the grid keeps active. With the 200-unit
// cell, a row is on while it lies strictly within the clip area widened by 200 at both ends.
class LargeList : public liststest::ListsFixture {
 protected:
  // A clipping view with a scroll view and a large-list grid under it (at gridAt), rows of 100 x
  // 100 sprites 200 apart along the axis.
  List Make(int rows, Vector4 clip, bool horizontal = false, Vector3 gridAt = {}) {
    List l;
    l.view = GameObject::Create("View", root->transform());
    l.panel = l.view->AddComponent<Panel>();
    l.panel->clipping = engine::ui::Clipping::SoftClip;
    l.panel->set_baseClipRegion(clip);
    l.scroll = l.view->AddComponent<UIScrollViewForLargeList>();
    // The scroll view's movement and the grid's arrangement have to name the same axis, because
    // rows are placed along one and culled along the other.
    l.scroll->movement = horizontal ? ScrollView::Movement::Horizontal : ScrollView::Movement::Vertical;
    // With no drag effect and no restriction to the panel, content stays exactly where
    // MoveRelative puts it, even past its ends, so expected rows can be computed from the distance
    // moved.
    l.scroll->dragEffect = ScrollView::DragEffect::None;
    l.scroll->restrictWithinPanel = false;
    GameObject* g = GameObject::Create("Grid", l.view->transform());
    g->transform()->set_localPosition(gridAt);
    l.grid = g->AddComponent<UIGridForLargeList>();
    l.grid->arrangement = horizontal ? engine::ui::Grid::Arrangement::Horizontal : engine::ui::Grid::Arrangement::Vertical;
    l.rows.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      GameObject* r = GameObject::Create("Row" + std::to_string(i), g->transform());
      auto* s = r->AddComponent<engine::ui::Sprite>();
      s->SetDimensions(100, 100);
      // Lets a pointer press land on the row, which the pressed-row test needs.
      s->raycastTarget = true;
      l.rows.push_back(r);
    }
    return l;
  }
};

// The clip vector is centre x, centre y, width, height. {0, 0, 400, 600} covers y -300 to 300,
// widened by a cell to -500 to 500: a row at 499 is on, one at 500 is off.
TEST_F(LargeList, RowsStayOnStrictlyWithinOneCellOfTheClipArea) {
  struct Case {
    const char* what;
    Vector4 clip;
    bool horizontal;
    Vector3 gridAt;
    float at;  // the row's place on the scroll axis, in the grid's space
    bool on;
  };
  // Worked limits: the off-centre clip spans -200 to 400, so rows are on between -400 and 600. The
  // grid at y -100 sees the centred clip as the same -200 to 400, hence 550 is on and -450 off.
  const Case cases[] = {
      {"centre", {0, 0, 400, 600}, false, {}, 0, true},
      {"just inside the margin above", {0, 0, 400, 600}, false, {}, 499, true},
      {"just inside the margin below", {0, 0, 400, 600}, false, {}, -499, true},
      {"on the margin above", {0, 0, 400, 600}, false, {}, 500, false},
      {"on the margin below", {0, 0, 400, 600}, false, {}, -500, false},
      {"far below", {0, 0, 400, 600}, false, {}, -5000, false},
      // Clip area from y -200 to 400: rows count from its edges, not from the panel's origin.
      {"off-centre clip, near its lower edge", {0, 100, 400, 600}, false, {}, -350, true},
      {"off-centre clip, past its upper margin", {0, 100, 400, 600}, false, {}, 650, false},
      {"off-centre clip, inside its upper margin", {0, 100, 400, 600}, false, {}, 599, true},
      // The grid 100 below the panel's origin: -300..300 is 200..400 higher in grid space.
      {"offset grid, inside", {0, 0, 400, 600}, false, {0, -100, 0}, 550, true},
      {"offset grid, outside", {0, 0, 400, 600}, false, {0, -100, 0}, -450, false},
      {"horizontal, inside", {0, 0, 600, 400}, true, {}, 499, true},
      {"horizontal, on the margin", {0, 0, 600, 400}, true, {}, -500, false},
  };
  for (const Case& c : cases) {
    List l = Make(1, c.clip, c.horizontal, c.gridAt);
    l.grid->Init();
    // No frame is run in this test, so the grid does not lay out its children and the row stays
    // where it is put by hand.
    l.rows[0]->transform()->set_localPosition(c.horizontal ? Vector3{c.at, 0, 0} : Vector3{0, c.at, 0});
    l.grid->CullContent();
    EXPECT_EQ(l.rows[0]->activeSelf(), c.on) << c.what;
    // Immediate destruction keeps the views of earlier cases from piling up under the same root.
    engine::DestroyImmediate(l.view);
  }
}

TEST_F(LargeList, WithoutAScrollViewOrWithCullingOffNothingIsSwitched) {
  List l = Make(3, {0, 0, 400, 600});
  // Unrestricted movement gives the grid no single axis to cull along. CacheScrollView then
  // returns false, and CullContent leaves even a row at -5000 on.
  l.scroll->movement = ScrollView::Movement::Unrestricted;
  l.grid->Init();
  EXPECT_FALSE(l.grid->CacheScrollView());
  l.rows[2]->transform()->set_localPosition({0, -5000, 0});
  l.grid->CullContent();
  EXPECT_TRUE(l.rows[2]->activeSelf());

  l.scroll->movement = ScrollView::Movement::Vertical;
  l.grid->cullContent = false;
  Frame();  // lays out: rows at 0, -200, -400
  // In grid space the widened window is now -2500 to -1500, so the rows at 0, -200 and -400 would
  // all go off if culling were active.
  l.scroll->MoveRelative({0, 2000, 0});
  for (GameObject* r : l.rows) EXPECT_TRUE(r->activeSelf()) << r->name();
}

// A pressed row is exempt from culling: switching it off in mid-press would take the object away
// before its release.
TEST_F(LargeList, APressedRowKeepsItsStateUntilReleased) {
  List l = Make(8, {0, 0, 400, 600});
  Frame();  // laid out at 0, -200, ...; rows 0..2 on
  ASSERT_TRUE(l.rows[0]->activeSelf());
  ASSERT_FALSE(l.rows[3]->activeSelf());
  engine::Input::PointerDown({640, 360}, 0);  // row 0 sits at the screen's centre
  Frame();
  // Must hold before the move. If the press had missed, row 0 would rightly be culled and the
  // check below would mean nothing.
  ASSERT_TRUE(engine::ui::Camera::IsPressed(l.rows[0]));

  l.scroll->MoveRelative({0, 700, 0});  // window -1000..-400 in grid space: rows 2..5 within a cell
  EXPECT_TRUE(l.rows[0]->activeSelf()) << "pressed: kept";
  // The widened window is -1200 to -200. Row 1 at -200 and row 6 at -1200 lie exactly on its
  // edges, and the strict comparison turns both off.
  EXPECT_FALSE(l.rows[1]->activeSelf());
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(l.rows[static_cast<size_t>(i)]->activeSelf()) << i;
  EXPECT_FALSE(l.rows[6]->activeSelf());

  engine::Input::PointerUp({640, 360}, 0);
  Frame();
  // The release does not cull by itself; a move of one unit is enough to run the check again.
  l.scroll->MoveRelative({0, 1, 0});
  EXPECT_FALSE(l.rows[0]->activeSelf()) << "released: culled at the next move";
}

TEST_F(LargeList, TenThousandRowsScrolledEndToEndShowExactlyTheRowsNearTheWindow) {
  constexpr int kRows = 10000;
  List l = Make(kRows, {0, 0, 400, 600});
  Frame();
  // From the top of the first row to the bottom of the last: 9999 gaps of 200 plus half a row of
  // 50 at either end, 1999900 in all.
  const float fullHeight = 200.0f * (kRows - 1) + 100;
  EXPECT_FLOAT_EQ(l.scroll->bounds().size().y, fullHeight);

  // Independent model of the culling rule. Moving the content up by shift equals moving the window
  // down by it in grid space. At shift 0 the rows at 0, -200 and -400 pass, the three counted
  // below.
  auto expectOn = [&](int i, float shift) {
    float y = -200.0f * static_cast<float>(i);
    return -500 - shift < y && y < 500 - shift;
  };
  auto countOn = [&] {
    int n = 0;
    for (GameObject* r : l.rows) n += r->activeSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(countOn(), 3);
  // Steps of 190 after a first one of 37 never end exactly on a window's edge.
  l.scroll->MoveRelative({0, 37, 0});
  // A row meets an edge only when shift is a multiple of 100, and these values end in 7. They also
  // stay below 2^24, so float holds them exactly and rounding cannot decide a row.
  float shift = 37;
  int steps = 0;
  while (shift < fullHeight) {
    l.scroll->MoveRelative({0, 190, 0});
    shift += 190;
    ++steps;
    // The rows around the window's edges each step, every row now and then.
    int first = static_cast<int>((shift - 500) / 200);
    // At most five rows are on at a time. At shift 987 they are rows 3 to 7 and first is 2, so
    // rows 1 to 8 are checked, which covers both edges from either side.
    for (int i = first - 1; i <= first + 6; ++i) {
      if (i < 0 || i >= kRows) continue;
      ASSERT_EQ(l.rows[static_cast<size_t>(i)]->activeSelf(), expectOn(i, shift)) << "row " << i << " at " << shift;
    }
    // Finds rows wrongly left on far from the window, which the check around the edges would miss.
    // Counting all ten thousand at every one of the 10526 steps would be slow.
    if (steps % 1500 == 0) {
      int want = 0;
      for (int i = 0; i < kRows; ++i) want += expectOn(i, shift) ? 1 : 0;
      ASSERT_EQ(countOn(), want) << "at " << shift;
    }
  }
  // The loop ends at shift 1999977, where the widened window reaches from -2000477 to -1999477.
  // The last row at -1999800 is still inside it.
  EXPECT_TRUE(l.rows.back()->activeSelf());
  EXPECT_FALSE(l.rows.front()->activeSelf());

  // Culling does not shrink the scroll extent; the toolkit's own measure skips culled rows.
  l.scroll->InvalidateBounds();
  EXPECT_FLOAT_EQ(l.scroll->bounds().size().y, fullHeight);
  l.scroll->InvalidateBounds();
  // The qualified call bypasses the override and measures active rows only. Rows 9998 and 9999 are
  // left on, which makes 300. The bounds are invalidated first so that the earlier measure is not
  // reused.
  EXPECT_LT(l.scroll->ScrollView::bounds().size().y, 1000);
}

TEST_F(LargeList, RowsAddedOrDestroyedAreNoticedAtTheNextMove) {
  List l = Make(6, {0, 0, 400, 600});
  Frame();
  // rows[1] dangles from here on, so the checks below leave it out.
  engine::DestroyImmediate(l.rows[1]);
  GameObject* added = GameObject::Create("Late", l.grid->transform());
  // No frame follows, so no layout moves the new row from -3000. The window there is -510 to 490
  // after the first move and -3410 to -2410 after the second.
  added->transform()->set_localPosition({0, -3000, 0});
  l.scroll->MoveRelative({0, 10, 0});
  EXPECT_FALSE(added->activeSelf()) << "far below the window";
  EXPECT_TRUE(l.rows[0]->activeSelf());
  EXPECT_TRUE(l.rows[2]->activeSelf());
  l.scroll->MoveRelative({0, 2900, 0});
  EXPECT_TRUE(added->activeSelf());
  EXPECT_FALSE(l.rows[0]->activeSelf());
}

// ---------------------------------------------------------------- entrance animation

class Entrance : public liststest::ListsFixture {
 protected:
  // A clipping view showing y -440..40 and a plain grid of `rows` 100 x 100 rows, 100 apart:
  // rows 0..4 are visible.
  void SetUpList(int rows) {
    view = GameObject::Create("View", root->transform());
    auto* panel = view->AddComponent<Panel>();
    panel->clipping = engine::ui::Clipping::SoftClip;
    // Centre -200 and height 480 give y -440 to 40. Row 4 at -400 reaches into it, while row 5
    // covers -550 to -450 and misses the lower edge by 10.
    panel->set_baseClipRegion({0, -200, 400, 480});
    gridGo = GameObject::Create("Grid", view->transform());
    auto* grid = gridGo->AddComponent<engine::ui::Grid>();
    grid->arrangement = engine::ui::Grid::Arrangement::Vertical;
    grid->cellHeight = 100;
    controller = gridGo->AddComponent<ScrollViewAnimController>();
    for (int i = 0; i < rows; ++i) {
      GameObject* r = GameObject::Create("Row" + std::to_string(i), gridGo->transform());
      r->AddComponent<engine::ui::Sprite>()->SetDimensions(100, 100);
      // The parameter is also called rows, so the member needs this->.
      this->rows.push_back(r);
    }
  }
  float X(int row) const { return rows[static_cast<size_t>(row)]->transform()->localPosition().x; }
  float Alpha(int row) const { return rows[static_cast<size_t>(row)]->GetComponent<engine::ui::Sprite>()->alpha(); }

  GameObject* view = nullptr;
  GameObject* gridGo = nullptr;
  ScrollViewAnimController* controller = nullptr;
  std::vector<GameObject*> rows;
};

TEST_F(Entrance, VisibleRowsSlideAndFadeInOneAfterAnother) {
  SetUpList(8);
  Frame(0.01);  // the grid lays out and stops; the entrance starts
  ASSERT_TRUE(controller->mStart);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(X(i), 500) << "starts 500 to the right: row " << i;
    EXPECT_NEAR(Alpha(i), 0.01f, 1e-6) << i;
  }
  // Each row starts animGap × its place after the entrance began and moves for 0.3 s.
  std::map<int, double> started, ended;
  // Counts from after the frame that started the entrance, so row 0 is due at 0.05 s and row 4 at
  // 0.25 s, ending at 0.55 s. The 70 steps cover 0.7 s.
  double t = 0;
  for (int step = 0; step < 70; ++step) {
    Frame(0.01);
    t += 0.01;
    for (int i = 0; i < 5; ++i) {
      // The count guards keep the first moment seen. The end is an exact comparison with 0, so the
      // slide has to finish precisely on the row's laid-out place.
      if (!started.count(i) && X(i) < 500) started[i] = t;
      if (!ended.count(i) && X(i) == 0) ended[i] = t;
    }
  }
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(started.count(i) && ended.count(i)) << i;
    // Times are seen only at frame ends, so they may be off by one step of 0.01; the tolerance is
    // slightly wider for rounding.
    EXPECT_NEAR(started[i], 0.05 * (i + 1), 0.0101) << "row " << i;
    EXPECT_NEAR(ended[i], 0.05 * (i + 1) + 0.3, 0.0101) << "row " << i;
    EXPECT_FLOAT_EQ(Alpha(i), 1) << i;
  }
  EXPECT_EQ(rows[5]->GetComponent<engine::ui::TweenPosition>(), nullptr) << "not visible: no entrance";
  EXPECT_FALSE(controller->enabled()) << "the entrance runs once";
}

TEST_F(Entrance, RowsShownLaterWaitForResetAndDestroyedRowsAreSkipped) {
  SetUpList(8);
  Frame(0.01);
  // 0.6 s, past the end of the last row's entrance at 0.55 s, so nothing is still moving when the
  // view scrolls.
  for (int i = 0; i < 60; ++i) Frame(0.01);
  // Scroll the view down by three rows: rows 3..7 are visible now.
  view->GetComponent<Panel>()->ShiftContent({0, 300, 0});
  // Long enough for an entrance to show itself, since a row that starts one is first placed 500 to
  // the right.
  for (int i = 0; i < 10; ++i) Frame(0.01);
  EXPECT_FLOAT_EQ(X(6), 0) << "became visible after the start: waits";
  EXPECT_EQ(rows[6]->GetComponent<engine::ui::TweenPosition>(), nullptr);

  engine::DestroyImmediate(rows[0]);  // recorded, then destroyed: Reset skips it
  // Forgets the recorded rows and arms the controller again. Row 3, which has already played, and
  // row 6, which has not, both start from 500 on the next frame.
  controller->Reset();
  EXPECT_TRUE(controller->mItemAnimMap.empty());
  Frame(0.01);
  EXPECT_FLOAT_EQ(X(6), 500) << "replayed from the right";
  EXPECT_FLOAT_EQ(X(3), 500);
  for (int i = 0; i < 60; ++i) Frame(0.01);
  EXPECT_FLOAT_EQ(X(6), 0);
}

// A slide depends on the rows' final places, so it needs a container that has finished its layout;
// a fade does not move rows and may start at once. Without a container a slide is refused.
TEST_F(Entrance, ItMayStartBeforeTheLayoutOnlyWhenItOnlyFades) {
  struct Case {
    bool container, layoutDone, tweenPos, allowed;
  };
  const Case cases[] = {
      {true, true, true, true},   {true, false, true, false}, {true, false, false, true},
      {false, false, true, false}, {false, false, false, true},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("List", root->transform());
    engine::ui::Grid* grid = c.container ? go->AddComponent<engine::ui::Grid>() : nullptr;
    auto* ctl = go->AddComponent<ScrollViewAnimController>();
    ctl->isTweenPos = c.tweenPos;
    // A grid switches itself off after laying out, so a disabled grid stands for a finished layout
    // here.
    if (grid) grid->set_enabled(!c.layoutDone);
    EXPECT_EQ(ctl->IsAllowPlayAnim(), c.allowed)
        << "container " << c.container << ", laid out " << c.layoutDone << ", slides " << c.tweenPos;
    engine::DestroyImmediate(go);
  }
}

TEST_F(Entrance, ARowWithoutARectangleGetsATinyWidgetAndCountsAsVisible) {
  GameObject* go = GameObject::Create("List", root->transform());
  GameObject* row = GameObject::Create("Bare", go->transform());
  auto* item = row->AddComponent<ScrollViewItemAnim>();
  // No frame has run yet, so the widget was added together with the component, not by a later
  // update.
  auto* w = row->GetComponent<engine::ui::Widget>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width(), 2);
  EXPECT_EQ(w->height(), 2);
  EXPECT_TRUE(item->IsVisible());
}

// ---------------------------------------------------------------- UIContainer

// Records what FillItemsProperty writes as "path=value".
class Recorder final : public ContainerTable {
 public:
  // Nested recorders share one map by reference and differ only in prefix, so a whole tree ends up
  // flat. The map must outlive them all.
  Recorder(std::map<std::string, std::string>& out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {}
  void SetAt(int k, engine::Object* v) override { out_[prefix_ + "[" + std::to_string(k) + "]"] = Name(v); }
  void SetNamed(const std::string& n, engine::Object* v) override { out_[prefix_ + "." + n] = Name(v); }
  // Notes the new table itself as "{}", so an empty one still shows, then returns a child that
  // writes under the longer path, such as "t.rows[1]". The caller owns the child.
  std::unique_ptr<ContainerTable> NewAt(int k) override {
    std::string p = prefix_ + "[" + std::to_string(k) + "]";
    out_[p] = "{}";
    return std::make_unique<Recorder>(out_, p);
  }
  std::unique_ptr<ContainerTable> NewNamed(const std::string& n) override {
    std::string p = prefix_ + "." + n;
    out_[p] = "{}";
    return std::make_unique<Recorder>(out_, p);
  }

 private:
  // A null is written as "nil" instead of being left out, so a reference that failed to resolve
  // shows up in the comparison.
  static std::string Name(engine::Object* v) { return v ? v->name() + ":" + v->TypeName() : "nil"; }
  std::map<std::string, std::string>& out_;
  std::string prefix_;
};

class Container : public liststest::ListsFixture {};

TEST_F(Container, ATemplateFillsReferencesTablesAndArrays) {
  // Mold 2 fills a table by position and mold 1 by name, and they can nest. An entry with a
  // component yields that component, one without yields the GameObject itself.
  engine::Json tpl = engine::Json::parse(R"({
    "name": "Screen",
    "components": [{"type": "UIContainer", "fields": {"items": [
      {"name": "title", "type": {"ref": "Title", "component": "UILabel"}},
      {"name": "  ", "type": {"ref": "Title"}},
      {"name": "rows", "mold": 2, "Client": [
        {"type": {"ref": "A"}}, {"type": {"ref": "B"}}, {"type": {"ref": "C", "component": "UILabel"}}]},
      {"name": "parts", "mold": 1, "Client": [
        {"name": "a", "type": {"ref": "A"}},
        {"name": "inner", "mold": 2, "Client": [{"type": {"ref": "B"}}]}]}]}}],
    "children": [
      {"name": "Title", "components": [{"type": "UILabel"}]},
      {"name": "A"}, {"name": "B"}, {"name": "C", "components": [{"type": "UILabel"}]}]})");
  GameObject* go = engine::InstantiateJson(tpl, root->transform(), "test");
  ASSERT_NE(go, nullptr);
  std::map<std::string, std::string> got;
  Recorder table(got, "t");
  UIContainer::FillProperty(go, table);
  // Positions count from 1. The whole map is compared, so an extra entry fails the test just as a
  // missing one does.
  const std::map<std::string, std::string> want = {
      {"t.title", "Title:UILabel"},
      {"t.rows", "{}"},
      {"t.rows[1]", "A:GameObject"},
      {"t.rows[2]", "B:GameObject"},
      {"t.rows[3]", "C:UILabel"},
      {"t.parts", "{}"},
      {"t.parts.a", "A:GameObject"},
      {"t.parts.inner", "{}"},
      {"t.parts.inner[1]", "B:GameObject"},
  };
  EXPECT_EQ(got, want) << "a blank name is skipped";

  // The recorder still writes into this map, so after clearing it any entry must come from the two
  // calls below, which have no container to read.
  got.clear();
  UIContainer::FillProperty(GameObject::Create("NoContainer"), table);
  UIContainer::FillProperty(nullptr, table);
  EXPECT_TRUE(got.empty());
}

TEST_F(Container, FilesThatNestTooDeepOrMisnameAMoldAreRefused) {
  // In order: three tables inside one another, where the accepted template has two; a mold other
  // than 1 or 2; a name that is not text; a Client that is an object instead of an array.
  const char* bad[] = {
      R"([{"name": "a", "mold": 1, "Client": [{"name": "b", "mold": 1, "Client": [{"name": "c", "mold": 1,
           "Client": [{"name": "d"}]}]}]}])",
      R"([{"name": "a", "mold": 3}])",
      R"([{"name": 5}])",
      R"([{"name": "a", "Client": {}}])",
  };
  for (const char* items : bad) {
    engine::Json tpl = engine::Json::parse(std::string(R"({"name": "S", "components": [{"type": "UIContainer", "fields": {"items": )") +
                                           items + "}}]}");
    GameObject* go = engine::InstantiateJson(tpl, root->transform(), "test");
    UIContainer* c = go ? go->GetComponent<UIContainer>() : nullptr;
    // A refusal may show as no object, no component or a container without items. What must not
    // happen is that part of a bad list is kept.
    EXPECT_TRUE(!c || c->items.empty()) << items;
  }
}

}  // namespace
