/*
 * Feeds pointer, scroll and key input to the UI camera and checks which widget hears which event,
 * and in what order. Input is injected first, and a Frame call then lets the camera turn it into
 * events, which the listeners made by Target append to a shared log. A test empties that log with
 * Take, so an expectation covers just what happened since the previous one. Covered are hit order,
 * clipping, drag and click thresholds, drops, hover, scrolling and keys.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "UiTest.h"
#include "engine/ui/EventListener.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Events : public uitest::UiTest {
 protected:
  void SetUp() override {
    // The root goes in after the base set-up and before a test body runs, because PanelAt reads
    // root->transform().
    UiTest::SetUp();
    MakeRoot();
  }
  // A panel of the given depth under the root.
  GameObject* PanelAt(const char* name, int depth) {
    GameObject* go = GameObject::Create(name, root->transform());
    go->AddComponent<Panel>()->set_depth(depth);
    return go;
  }
  // A raycast target whose events are written to `log` as "name:event".
  Widget* Target(const std::string& name, GameObject* parent, int w, int h, int depth, Vector3 pos = {}) {
    Widget* widget = Add<Sprite>(name, parent, w, h, depth, pos);
    widget->raycastTarget = true;
    EventListener* l = EventListener::Get(widget->gameObject());
    // The logging handlers below capture by copy, so they keep their own note and go on working
    // after Target returns; note holds this, so the fixture must outlive their calls.
    auto note = [this](const std::string& what) { log.push_back(what); };
    l->onPress.Add([=](GameObject* g, bool down) { note(g->name() + (down ? ":press" : ":release")); });
    l->onClick.Add([=](GameObject* g) { note(g->name() + ":click"); });
    l->onDragStart.Add([=](GameObject* g, Vector2) { note(g->name() + ":dragstart"); });
    l->onDragOver.Add([=](GameObject* g) { note(g->name() + ":dragover"); });
    l->onDragOut.Add([=](GameObject* g) { note(g->name() + ":dragout"); });
    l->onDragEnd.Add([=](GameObject* g) { note(g->name() + ":dragend"); });
    // g is the object dropped on and d the one that was dragged: card dropped on slot gives
    // "slot:drop card".
    l->onDrop.Add([=](GameObject* g, GameObject* d) { note(g->name() + ":drop " + d->name()); });
    l->onHover.Add([=](GameObject* g, bool on) { note(g->name() + (on ? ":hover" : ":unhover")); });
    l->onScroll.Add([=](GameObject* g, float d) { note(g->name() + ":scroll " + std::to_string(static_cast<int>(d))); });
    l->onKey.Add([=](GameObject* g, const std::string& k) { note(g->name() + ":key " + k); });
    l->onDrag.Add([this](GameObject*, Vector2 d) { drags.push_back(d); });
    l->onDragStart.Add([this](GameObject*, Vector2 v) { dragStartVector = v; });
    return widget;
  }
  // A touch, so no hover events mix in.
  void Tap(Vector2 at, int pointer = 0) {
    Input::PointerDown(at, pointer);
    // Both ends land before a single Frame, so press, release and click all come out of that one
    // frame.
    Input::PointerUp(at, pointer);
    Frame();
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  std::vector<Vector2> drags;
  Vector2 dragStartVector;
};

using Log = std::vector<std::string>;

TEST_F(Events, ThePressGoesToTheTopmostTargetByPanelDepthThenWidgetDepth) {
  GameObject* back = PanelAt("Back", 1);
  GameObject* front = PanelAt("Front", 2);
  Target("deepInBack", back, 200, 200, 50);
  Target("front", front, 100, 100, 0);
  // Covers x -70 to -30 and so overlaps front, which spans -50 to 50: the tap at -45 lies on both
  // and the widget depth decides, 3 over 0.
  Target("frontTop", front, 40, 40, 3, {-50, 0, 0});
  Widget* cover = Add<Sprite>("cover", front, 400, 400, 9);  // drawn on top but not a target
  ASSERT_FALSE(cover->raycastTarget);
  Frame();

  struct Case {
    const char* what;
    Vector2 at;
    const char* hit;
  };
  const Case cases[] = {
      {"higher panel wins over a higher widget depth", Px(0, 0), "front"},
      {"higher widget depth in the same panel", Px(-45, 0), "frontTop"},
      {"only the lower panel is there", Px(80, 80), "deepInBack"},
      {"nothing there", Px(300, 0), nullptr},
  };
  for (const Case& c : cases) {
    Tap(c.at);
    Log want;
    if (c.hit) want = {std::string(c.hit) + ":press", std::string(c.hit) + ":release", std::string(c.hit) + ":click"};
    EXPECT_EQ(Take(), want) << c.what;
  }

  front->SetActive(false);
  Frame();
  Tap(Px(0, 0));
  EXPECT_EQ(Take(), (Log{"deepInBack:press", "deepInBack:release", "deepInBack:click"})) << "inactive: not hit";
}

TEST_F(Events, ClippedPartsOfAWidgetAreNotHit) {
  GameObject* under = PanelAt("Under", 1);
  Target("under", under, 400, 400, 0);
  GameObject* list = PanelAt("List", 2);
  Panel* clip = list->GetComponent<Panel>();
  clip->clipping = Clipping::SoftClip;
  // Spans x -50 to 50, while row spans -150 to 150. The tap at 120 is on row's rectangle but
  // outside the clip region, so it goes through to under.
  clip->set_baseClipRegion({0, 0, 100, 100});
  Target("row", list, 300, 40, 0);
  Frame();
  Tap(Px(40, 0));
  EXPECT_EQ(Take(), (Log{"row:press", "row:release", "row:click"}));
  Tap(Px(120, 0));
  EXPECT_EQ(Take(), (Log{"under:press", "under:release", "under:click"})) << "outside the clip region";
}

TEST_F(Events, DragAndClickThresholdsDependOnThePointerKind) {
  Target("pad", PanelAt("P", 1), 300, 300, 0);
  Frame();
  struct Case {
    const char* what;
    int pointer;
    float moved;
    bool drag, click;
  };
  // For the mouse a drag starts somewhere between 3 and 6 and the click is lost between 6 and 12,
  // so a move of 6 gives both. For a touch both limits lie between 30 and 45.
  const Case cases[] = {
      {"mouse, a little", Input::kMouseLeft, 3, false, true},
      {"mouse, past the drag threshold", Input::kMouseLeft, 6, true, true},
      {"mouse, past the click threshold", Input::kMouseLeft, 12, true, false},
      {"touch, within both", 0, 30, false, true},
      {"touch, past both", 0, 45, true, false},
  };
  for (const Case& c : cases) {
    Input::PointerDown(Px(0, 0), c.pointer);
    Frame();
    Input::PointerMove(Px(c.moved, 0), c.pointer);
    Frame();
    EXPECT_EQ(Camera::isDragging(), c.drag) << c.what;
    Input::PointerUp(Px(c.moved, 0), c.pointer);
    Frame();
    Log got = Take();
    // Looks for single events instead of comparing the whole log, as the mouse cases may add hover
    // events.
    auto has = [&](const char* e) { return std::find(got.begin(), got.end(), e) != got.end(); };
    EXPECT_EQ(has("pad:dragstart"), c.drag) << c.what;
    EXPECT_EQ(has("pad:dragend"), c.drag) << c.what;
    EXPECT_EQ(has("pad:click"), c.click) << c.what;
    EXPECT_TRUE(has("pad:release")) << c.what;
  }
}

TEST_F(Events, ADragReportsItsMovesWhatItPassesAndWhereItIsDropped) {
  GameObject* p = PanelAt("P", 1);
  Target("card", p, 50, 50, 0);
  Target("slot", p, 50, 50, 0, {200, 0, 0});
  Frame();
  Input::PointerDown(Px(0, 0), 0);
  Frame();
  // x 50 is past card's right edge at 25 and short of slot's left edge at 175, hence a dragout
  // with no dragover yet.
  Input::PointerMove(Px(50, 0), 0);
  Frame();
  Input::PointerMove(Px(200, 10), 0);
  Frame();
  Input::PointerUp(Px(200, 10), 0);
  Frame();
  EXPECT_EQ(Take(), (Log{"card:press", "card:dragstart", "card:dragout", "slot:dragover", "card:release",
                         "slot:drop card", "card:dragend"}));
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[0], Vector2(50, 0));
  // An entry is the move since the previous frame: 200 - 50 = 150 and 10 - 0 = 10.
  EXPECT_EQ(drags[1], Vector2(150, 10));
  EXPECT_EQ(dragStartVector, Vector2(50, 0)) << "movement since the press";
  EXPECT_FALSE(Camera::isDragging());
}

TEST_F(Events, HoverScrollAndKeysFollowThePointerAndTheSelection) {
  GameObject* p = PanelAt("P", 1);
  Target("a", p, 50, 50, 0);
  Target("b", p, 50, 50, 0, {100, 0, 0});
  Frame();
  Input::PointerMove(Px(0, 0));
  Frame();
  Input::PointerMove(Px(100, 0));
  Frame();
  Input::Scroll(3);
  Frame();
  EXPECT_EQ(Take(), (Log{"a:hover", "a:unhover", "b:hover", "b:scroll 3"}));
  EXPECT_EQ(Camera::hoveredObject()->name(), "b");

  Tap(Px(0, 0));
  EXPECT_EQ(Camera::selectedObject()->name(), "a") << "a press selects";
  Take();
  // The mouse was last over b, but a key goes to the selected a.
  Input::TapKey("return");
  Frame();
  EXPECT_EQ(Take(), (Log{"a:key return"}));
}

}  // namespace
