// The toolkit's hooks: those the draw list raises (post-fill, material, render queue, geometry),
// the label's text modifier, the size notification, and the UI camera's replaceable input.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UiTest.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/EventListener.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/SpringPanel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Table.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Hooks : public uitest::UiTest {
 protected:
  // Without a parent the panel becomes a top-level object; no root is made in this fixture.
  GameObject* PanelAt(const char* name, int depth, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
    go->AddComponent<Panel>()->set_depth(depth);
    return go;
  }
  std::vector<std::string> log;
};

TEST_F(Hooks, APanelHearsItsRenderQueueOnlyWhenItChangesAndItsGeometryOnEveryBuild) {
  GameObject* a = PanelAt("A", 1);
  GameObject* b = PanelAt("B", 2);
  GameObject* empty = PanelAt("Empty", 3);
  Add<Sprite>("a1", a, 10, 10);
  Add<Sprite>("b1", b, 10, 10);
  for (GameObject* go : {a, b, empty}) {
    Panel* p = go->GetComponent<Panel>();
    p->onRenderQueueChanged.Add([this, go](int q) { log.push_back(go->name() + " " + std::to_string(q)); });
    p->onGeometryUpdated.Add([this, go] { log.push_back(go->name() + " geometry"); });
  }
  GameObject* c = nullptr;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> heard;
  };
  // The steps run in order and build on the state the previous ones left. Queues count up from
  // 3000 over the draw calls, one per panel here. Empty has nothing drawn and is in no expected
  // log.
  const Step steps[] = {
      {"first build: every drawn panel gets its queue", [] {},
       {"A 3000", "A geometry", "B 3001", "B geometry"}},
      {"nothing changed", [] {}, {"A geometry", "B geometry"}},
      {"a panel drawn before them moves their queues",
       [&] {
         // Depth 0 sorts C before A, so it takes 3000 and pushes A to 3001 and B to 3002. C has no
         // handlers and logs nothing itself.
         c = PanelAt("C", 0);
         Add<Sprite>("c1", c, 10, 10);
       },
       {"A 3001", "A geometry", "B 3002", "B geometry"}},
      {"an explicit queue equal to the one it had",
       [&] {
         // B already had 3002 by counting, so naming it explicitly is no change. It also pins B:
         // when C goes, A drops back to 3000 while B stays at 3002 and is not told.
         b->GetComponent<Panel>()->renderQueue = RenderQueue::Explicit;
         b->GetComponent<Panel>()->startingRenderQueue = 3002;
       },
       {"A geometry", "B geometry"}},
      {"the panel before them goes away", [&] { c->SetActive(false); }, {"A 3000", "A geometry", "B geometry"}},
      {"a panel with nothing drawn is not told", [&] { a->SetActive(false); }, {"B geometry"}},
  };
  for (const Step& s : steps) {
    s.change();
    log.clear();
    BuildDrawList();
    EXPECT_EQ(log, s.heard) << s.what;
  }
  log.clear();
  WidgetsInDrawOrder();
  EXPECT_TRUE(log.empty()) << "the hit-test order does not build the list";
}

TEST_F(Hooks, PostFillTellsEachDrawnWidgetItsCornersAndColourAfterTheListIsBuilt) {
  GameObject* p = PanelAt("P", 0);
  p->GetComponent<Panel>()->set_alpha(0.5f);
  auto* bar = Add<Sprite>("bar", p, 100, 20, 0, {10, 5, 0});
  bar->set_pivot(Pivot::BottomLeft);
  // Cuts the drawn width to 100 * 0.25 = 25. With the bottom-left pivot at (10, 5), the top-right
  // corner is (10 + 25, 5 + 20) = (35, 25).
  bar->drawRegion = {0, 0, 0.25f, 1};  // a quarter filled
  bar->set_color({1, 0, 0, 0.8f});
  auto* later = Add<Sprite>("later", p, 10, 10, 1);
  auto* off = Add<Sprite>("off", p, 10, 10, 2);
  off->set_enabled(false);

  std::vector<Vector3> corners;
  Color color;
  std::vector<std::string> told;
  bar->onPostFill.Add([&](Widget* w, const std::vector<Vector3>& c, Color col) {
    told.push_back(w->name());
    corners = c;
    color = col;
  });
  later->onPostFill.Add([&](Widget* w, const std::vector<Vector3>&, Color) { told.push_back(w->name()); });
  off->onPostFill.Add([&](Widget* w, const std::vector<Vector3>&, Color) { told.push_back(w->name()); });

  auto list = BuildDrawList();
  EXPECT_EQ(told, (std::vector<std::string>{"bar", "later"})) << "a disabled widget is not in the list";
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(corners[0], Vector3(10, 5, 0));
  EXPECT_EQ(corners[2], Vector3(35, 25, 0)) << "the drawn quarter, not the whole rectangle";
  EXPECT_EQ(corners[2], list[0].corners[2]);
  EXPECT_FLOAT_EQ(color.r, 1);
  // 0.8 from its own colour times the panel's 0.5.
  EXPECT_FLOAT_EQ(color.a, 0.4f) << "the final alpha";

  // A handler may destroy a widget that comes later: that one is then not told.
  told.clear();
  // The first handler goes, or it would add bar to told. later keeps its handler, so an empty told
  // shows that it was skipped once destroyed. The pointer later must not be used after this build.
  bar->onPostFill.Clear();
  bar->onPostFill.Add([&](Widget*, const std::vector<Vector3>&, Color) { DestroyImmediate(later->gameObject()); });
  BuildDrawList();
  EXPECT_TRUE(told.empty());
}

TEST_F(Hooks, TheMaterialHookNamesEachDrawCallsMaterialWithoutChangingTheBatches) {
  GameObject* p = PanelAt("P", 0);
  Add<Sprite>("s1", p, 10, 10, 0);
  Add<Sprite>("s2", p, 10, 10, 1);
  auto* text = Add<Label>("text", p, 100, 20, 2);
  text->set_text("hi");
  Add<Sprite>("loose", nullptr, 10, 10);  // under no panel: no hook

  std::vector<std::string> asked;
  // Called with the first widget of a draw call and that widget's own key; what it returns becomes
  // the material of the entries in the call. The calls are split by the widgets' own keys, so s1
  // and s2 still share one.
  p->GetComponent<Panel>()->onCreateMaterial = [&](Widget* w, const std::string& key) {
    asked.push_back(w->name() + " " + key);
    return "custom " + key;
  };
  auto list = BuildDrawList();
  ASSERT_EQ(list.size(), 4u);
  std::string spriteKey = list[1].widget->MaterialKey();
  EXPECT_EQ(asked, (std::vector<std::string>{"s1 " + spriteKey, "text font:"})) << "once per draw call";
  EXPECT_EQ(list[0].material, list[0].widget->MaterialKey()) << "no hook, the widget's own key";
  EXPECT_EQ(list[1].material, "custom " + spriteKey);
  EXPECT_EQ(list[2].material, "custom " + spriteKey);
  EXPECT_EQ(list[2].drawCall, list[1].drawCall) << "the two sprites still share a call";
  EXPECT_EQ(list[3].material, "custom font:");
}

TEST_F(Hooks, ALabelPrintsWhatItsModifierMakesOfTheText) {
  auto* l = Add<Label>("l", nullptr, 10, 10);
  // Lets the width follow the printed text. At font size 10 a character takes 5 here, so 7
  // characters give 35, and the two commas added later make 9 * 5 = 45.
  l->set_overflowMethod(Overflow::ResizeFreely);
  l->set_fontSize(10);
  l->set_text("1234567");
  EXPECT_EQ(l->width(), 35);
  l->set_modifier([](const std::string& t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
      // Puts a comma before a digit when the digits left, itself included, are a multiple of
      // three: of 7 digits, before index 1 (6 left) and index 4 (3 left). The test on i stops a
      // leading comma with, say, 6 digits.
      if (i && (t.size() - i) % 3 == 0) out += ',';
      out += t[i];
    }
    return out;
  });
  EXPECT_EQ(l->processedText(), "1,234,567") << "setting the modifier lays the text out again";
  EXPECT_EQ(l->width(), 45) << "the printed size follows the modified text";
  EXPECT_EQ(l->text(), "1234567") << "the text itself stays";
  l->set_text("1000");
  EXPECT_EQ(l->processedText(), "1,000");

  // The tags are read after the modifier ran: the stars print as four characters in one run
  // coloured ff0000, that is (1, 0, 0, 1).
  l->set_modifier([](const std::string& t) { return "[ff0000]" + std::string(t.size(), '*') + "[-]"; });
  EXPECT_EQ(l->processedText(), "****") << "tags made by the modifier count";
  auto runs = l->runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].color, Color(1, 0, 0, 1));
  l->set_modifier(nullptr);
  EXPECT_EQ(l->processedText(), "1000");
}

TEST_F(Hooks, TheSizeNotificationIsForWidthAndHeightOnly) {
  auto* w = Add<Sprite>("w", nullptr, 50, 50);
  int changes = 0;
  w->onChange.Add([&] { ++changes; });
  w->set_color({0, 1, 0, 1});
  w->set_depth(4);
  w->set_pivot(Pivot::TopLeft);
  w->transform()->set_localPosition({5, 5, 0});
  EXPECT_EQ(changes, 0);
  w->set_width(60);
  w->set_height(70);
  EXPECT_EQ(changes, 2);
}

TEST_F(Hooks, ATableTellsItsReposition) {
  GameObject* go = GameObject::Create("table");
  for (int i = 0; i < 3; ++i) Add<Sprite>("cell" + std::to_string(i), go, 10, 10);
  auto* table = go->AddComponent<Table>();
  int repositions = 0;
  table->onReposition.Add([&] { ++repositions; });
  // The first frame lays the new table out; the next finds nothing to do. A direct Reposition lays
  // out and notifies at once, without a frame.
  Frame();
  EXPECT_EQ(repositions, 1);
  Frame();
  EXPECT_EQ(repositions, 1) << "only when it lays out";
  table->Reposition();
  EXPECT_EQ(repositions, 2);
}

TEST_F(Hooks, ASpringTellsItsArrivalOnce) {
  GameObject* go = GameObject::Create("moving");
  SpringPanel* sp = SpringPanel::Begin(go, {100, 0, 0}, 10);
  int finished = 0;
  sp->onFinished.Add([&] { ++finished; });
  Frame();
  EXPECT_EQ(finished, 0) << "on its way";
  // The limit of 600 frames ends the test with a failure if the spring does not arrive.
  for (int i = 0; i < 600 && finished == 0; ++i) Frame();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(100, 0, 0));
  Run(1);
  EXPECT_EQ(finished, 1) << "told once";
}

// ---- the UI camera's input hooks

class CameraInput : public uitest::UiTest {
 protected:
  // Puts one 100x100 target in the middle of the root. Its handlers log press, release, click, key
  // and scroll; hover and drag are left out, so pointer moves alone leave the log empty.
  void SetUp() override {
    UiTest::SetUp();
    MakeRoot();
    target = Add<Sprite>("target", root, 100, 100);
    target->raycastTarget = true;
    EventListener* l = EventListener::Get(target->gameObject());
    l->onPress.Add([this](GameObject*, bool down) { log.push_back(down ? "press" : "release"); });
    l->onClick.Add([this](GameObject*) { log.push_back("click"); });
    l->onKey.Add([this](GameObject*, const std::string& k) { log.push_back("key " + k); });
    l->onScroll.Add([this](GameObject*, float d) { log.push_back("scroll " + std::to_string(static_cast<int>(d))); });
    Frame();
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  Widget* target = nullptr;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(CameraInput, AReplacedMouseSourceClicksAndInjectedPointerEventsAreIgnored) {
  Vector2 pos = Px(300, 300);  // off the target
  bool held = false;
  ui::Camera::GetMousePosition = [&] { return pos; };
  // Reports just whether the button is held. The camera finds press and release from the change
  // between frames, which is why a second frame with held still true logs nothing.
  ui::Camera::GetKey = [&](const std::string& k) { return k == "mouse 0" && held; };
  Input::PointerDown(Px(0, 0));  // engine/input no longer drives the mouse
  Frame();
  EXPECT_EQ(Take(), Log{});
  pos = Px(10, 10);
  Frame();
  held = true;
  Frame();
  EXPECT_EQ(Take(), Log{"press"});
  Frame();
  EXPECT_EQ(Take(), Log{}) << "held is not pressed again";
  held = false;
  Frame();
  EXPECT_EQ(Take(), (Log{"release", "click"}));

  // A press and release within one frame: down and up without held.
  bool tap = true;
  ui::Camera::GetKeyDown = [&](const std::string& k) { return k == "mouse 0" && tap; };
  ui::Camera::GetKeyUp = [&](const std::string& k) { return k == "mouse 0" && tap; };
  Frame();
  tap = false;
  EXPECT_EQ(Take(), (Log{"press", "release", "click"}));

  ui::Camera::GetMousePosition = nullptr;  // back to engine/input
  ui::Camera::GetKey = ui::Camera::GetKeyDown = ui::Camera::GetKeyUp = nullptr;
  // Ends the PointerDown from the start of the test, so that the next one is a new press. This
  // late release must log nothing itself, since one Take covers both frames.
  Input::PointerUp(Px(0, 0));
  Frame();
  Input::PointerDown(Px(0, 0));
  Input::PointerUp(Px(0, 0));
  Frame();
  EXPECT_EQ(Take(), (Log{"press", "release", "click"}));
}

TEST_F(CameraInput, AReplacedTouchSourcePressesAndReleasesByFinger) {
  std::vector<PolledTouch> held;
  ui::Camera::GetTouchCount = [&] { return static_cast<int>(held.size()); };
  // i is the position in the list, not the finger's id; at throws on an index past the count.
  ui::Camera::GetTouchAt = [&](int i) { return std::make_shared<PolledTouch>(held.at(static_cast<size_t>(i))); };
  // 7 and 3 are finger ids, listed in an order unlike their numbers. Finger 7 is off the target,
  // so a single press is logged.
  held = {{7, Px(300, 300)}, {3, Px(0, 0)}};
  Frame();
  EXPECT_EQ(Take(), Log{"press"});
  ASSERT_TRUE(ui::Camera::GetTouch(3));
  EXPECT_TRUE(ui::Camera::GetTouch(3)->isDown);
  // Finger 3 moves from index 1 to 0. Were touches tracked by index, this could log a release or a
  // second press. Its move of 5 is small enough that the click still comes.
  held = {{3, Px(5, 0)}};  // finger 7 lifted: finger 3 stays down though now first
  Frame();
  EXPECT_EQ(Take(), Log{});
  EXPECT_TRUE(ui::Camera::GetTouch(3)->isDown);
  EXPECT_FALSE(ui::Camera::GetTouch(7)->isDown);
  held.clear();
  Frame();
  EXPECT_EQ(Take(), (Log{"release", "click"}));
}

TEST_F(CameraInput, AReplacedKeySourceFeedsTheSelectedObject) {
  // A tap selects the target, and keys go to the selected object. The tap's own events are then
  // dropped with Take.
  Input::PointerDown(Px(0, 0), 0);
  Input::PointerUp(Px(0, 0), 0);
  Frame();
  ASSERT_EQ(ui::Camera::selectedObject(), target->gameObject());
  Take();
  std::string down;
  ui::Camera::GetKeyDown = [&](const std::string& k) { return k == down; };
  down = "a";
  Input::TapKey("b");  // not seen while the hook answers
  Frame();
  EXPECT_EQ(Take(), Log{"key a"});
  down.clear();
  Frame();
  EXPECT_EQ(Take(), Log{});
  ui::Camera::GetKeyDown = nullptr;
  Input::TapKey("b");
  Frame();
  EXPECT_EQ(Take(), Log{"key b"});
}

TEST_F(CameraInput, AReplacedAxisSourceTurnsTheWheel) {
  Input::PointerMove(Px(0, 0));  // hover the target
  Frame();
  float wheel = 0;
  std::vector<std::string> asked;
  ui::Camera::GetAxis = [&](const std::string& name) {
    asked.push_back(name);
    return wheel;
  };
  Input::Scroll(5);  // not seen while the hook answers
  Frame();
  // A wheel of 0 raises no event, and the axis is asked for once in the frame.
  EXPECT_EQ(Take(), Log{});
  EXPECT_EQ(asked, Log{"Mouse ScrollWheel"});
  wheel = 2;
  Frame();
  EXPECT_EQ(Take(), Log{"scroll 2"});
}

TEST_F(CameraInput, TheScreenResizeIsToldOncePerChange) {
  int resized = 0;
  ui::Camera::onScreenResize.Add([&] { ++resized; });
  Frame();
  EXPECT_EQ(resized, 0);
  Screen::width = 800;
  Frame();
  // The second frame sees the same size and must not tell it again.
  Frame();
  EXPECT_EQ(resized, 1);
  Screen::height = 600;
  Frame();
  EXPECT_EQ(resized, 2);
}

}  // namespace
