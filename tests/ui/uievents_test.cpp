// Event bindings to the scripts (UITools.AddEvtArg and its undoing), the global gestures and
// UITools' lookups, panels, tinting and placement, on the toolkit with injected pointer input.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/GuestureCheck.h"
#include "client/ui/NumberLabelChange.h"
#include "client/ui/UIButtonOffset.h"
#include "client/ui/UIEventHandle.h"
#include "client/ui/UIPointer.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/TweenRotation.h"
#include "client/ui/UITools.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Root.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/UI.h"
#include "tests/support/UiWorldTest.h"

using engine::GameObject;
using engine::Vector2;

namespace {

// Binds events on live toolkit objects, injects pointer and key input and compares the lines that
// the script handlers wrote, in order. A binding is known by the id from AddEvtArg, which is the
// key into UITools' static table and is what DelEvtArg takes. The later tests call the UITools
// helpers directly. Values reach the handlers as std::any, and this function turns them into text:
// objects by name or "nil", floats cut to whole numbers, and types it does not know as "?".
std::string Text(const std::any& v) {
  if (auto* go = std::any_cast<GameObject*>(&v)) return *go ? (*go)->name() : "nil";
  if (auto* b = std::any_cast<bool>(&v)) return *b ? "true" : "false";
  if (auto* i = std::any_cast<int>(&v)) return std::to_string(*i);
  if (auto* f = std::any_cast<float>(&v)) return std::to_string(static_cast<int>(*f));
  return "?";
}

// The UI world of tests/support with a UI root and its camera made, the log kept, and the
// handlers of UIEventHandle and GuestureCheck written to `heard` as "id what args" with ids shown
// relative to the binding ids the test holds.
class UiEvents : public testsupport::UiWorldTest {
 protected:
  // Points the static script handlers at this fixture's list. Set is used, so a handler has one
  // receiver, and the UI root is made once the receivers are ready.
  void SetUp() override {
    UiWorldTest::SetUp();
    KeepLog();
    UIEventHandle::objectHandle.Set([this](int id, const std::any& a) { Note(id, "obj", Text(a)); });
    UIEventHandle::object2Handle.Set(
        [this](int id, GameObject* go, const std::any& a) { Note(id, "obj2", go->name() + " " + Text(a)); });
    // The two floats are left unnamed and do not reach the line, so vector events are compared by
    // id and object only.
    UIEventHandle::objectVector2Handle.Set(
        [this](int id, GameObject* go, float, float) { Note(id, "vec", go->name()); });
    GuestureCheck::pressNotify.Set([this](const std::string& e, bool on, GameObject* go) {
      heard.push_back(e + " " + (on ? "true " : "false ") + go->name());
    });
    GuestureCheck::dragNotify.Set([this](const std::string& e, GameObject* go) { heard.push_back(e + " " + go->name()); });
    MakeRoot();
  }
  // The world goes first, so that handles being destroyed can still find their table entries. The
  // handlers capture this fixture and are static, so they must be cleared before it ends, or a
  // later event would call into a dead object.
  void TearDown() override {
    engine::Player::ResetWorld();
    UITools::UIEventHandleMap.clear();
    UIEventHandle::objectHandle.Clear();
    UIEventHandle::object2Handle.Clear();
    UIEventHandle::objectVector2Handle.Clear();
    GuestureCheck::pressNotify.Clear();
    GuestureCheck::dragNotify.Clear();
    UiWorldTest::TearDown();
  }
  void Note(int id, const std::string& what, const std::string& args) {
    heard.push_back("#" + std::to_string(id) + " " + what + " " + args);
  }
  std::string Id(int id) const { return "#" + std::to_string(id); }
  // A 100 x 100 raycast target at (x, y) in root units.
  GameObject* Button(const std::string& name, float x = 0, float y = 0, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name, (parent ? parent : root)->transform());
    go->transform()->set_localPosition({x, y, 0});
    auto* s = go->AddComponent<engine::ui::Sprite>();
    s->SetDimensions(100, 100);
    s->raycastTarget = true;
    return go;
  }
  // Press and release are queued together and handled in a single frame, which the toolkit reports
  // as press, release and click.
  void Tap(Vector2 at) {
    engine::Input::PointerDown(at, 0);
    engine::Input::PointerUp(at, 0);
    Frame();
  }
  // Hands over the lines heard so far and leaves the list empty, so the next check sees new events
  // only.
  std::vector<std::string> Take() { return std::exchange(heard, {}); }

  std::vector<std::string> heard;
};

using Lines = std::vector<std::string>;

// Ids belong to handles, not to objects: two bindings put two UIEventHandle components on the
// button. A released handle stays on the object and serves the next binding under its old number.
TEST_F(UiEvents, TwoBindingsOnOneObjectHaveTwoIdsAndUnbindingOneLeavesTheOther) {
  GameObject* b = Button("Buy");
  int click = UITools::AddEvtArg(b, "t1", "onClick");
  int press = UITools::AddEvtArg(b, "t2", "onPress");
  EXPECT_NE(click, press);
  EXPECT_EQ(b->GetComponents<UIEventHandle>().size(), 2u);
  Frame();
  Tap(Px(0, 0));
  // The release is reported before the click, and press events carry their state as an extra
  // value.
  EXPECT_EQ(Take(), (Lines{Id(press) + " obj2 Buy true", Id(press) + " obj2 Buy false", Id(click) + " obj Buy"}));

  UITools::DelEvtArg(click);
  Tap(Px(0, 0));
  EXPECT_EQ(Take(), (Lines{Id(press) + " obj2 Buy true", Id(press) + " obj2 Buy false"}));
  // The next binding reuses the handle that was let go, and so its id.
  EXPECT_EQ(UITools::AddEvtArg(b, "t3", "onClick"), click);
  Tap(Px(0, 0));
  EXPECT_EQ(Take(), (Lines{Id(press) + " obj2 Buy true", Id(press) + " obj2 Buy false", Id(click) + " obj Buy"}));
}

TEST_F(UiEvents, AHandleDisabledWhileBoundIsRemovedFirstWithTheCallersTag) {
  GameObject* b = Button("Buy");
  int id = UITools::AddEvtArg(b, "first", "onClick");
  // A disabled handle is what AddEvtArg takes for a free one. Disabling it from outside makes it
  // look free while its click entry and table entry still exist.
  b->GetComponent<UIEventHandle>()->set_enabled(false);  // from outside, still in the table
  EXPECT_EQ(UITools::AddEvtArg(b, "second", "onClick"), id);
  // The message names the tag passed in the new call, "second", and not the tag of the binding
  // being replaced.
  EXPECT_TRUE(Logged("(UIToools.AddEvtArg)repeat id =second!")) << ::testing::PrintToString(logged);
  Frame();
  Tap(Px(0, 0));
  // Had the first click entry stayed attached, this single tap would have produced two lines.
  EXPECT_EQ(Take(), (Lines{Id(id) + " obj Buy"})) << "the first click entry was taken out";
}

// The handle has to clean up after itself when its object goes: it must leave the table and also
// let go of sources that live on.
TEST_F(UiEvents, DestroyingTheObjectRemovesItsBindings) {
  GameObject* b = Button("Buy");
  int a = UITools::AddEvtArg(b, "t", "onClick");
  // OnScreenResize hangs on a static camera event, which outlives the button. An entry left there
  // would be called for a destroyed handle.
  int s = UITools::AddEvtArg(b, "t", "OnScreenResize");  // a source outside the object
  engine::Destroy(b);
  Frame();
  EXPECT_EQ(UITools::UIEventHandleMap.count(a), 0u);
  EXPECT_EQ(UITools::UIEventHandleMap.count(s), 0u);
  EXPECT_TRUE(engine::ui::Camera::onScreenResize.Empty()) << "the global source let go of the handle";
  // A changed width is what would make the camera raise the resize event in the next frame, so
  // silence here shows that the handle is really detached.
  engine::Screen::width = 1000;
  Frame();
  EXPECT_TRUE(Take().empty());
  UITools::DelEvtArg(a);  // gone already: nothing
}

TEST_F(UiEvents, UnbindingADestroyedHandleSaysSoAndForgetsTheId) {
  GameObject* b = Button("Buy");
  int id = UITools::AddEvtArg(b, "t", "onClick");
  // Builds a table entry whose handle is dead, a state normal destruction does not leave. The
  // entry is copied, taken out so the clean-up misses it, and put back after the object is gone.
  EvtData keep = UITools::UIEventHandleMap[id];
  UITools::UIEventHandleMap.erase(id);  // the handle's own clean-up finds nothing
  engine::DestroyImmediate(b);
  UITools::UIEventHandleMap[id] = keep;
  // The dead handle is reported and the entry removed all the same, so the stale id does not stay
  // in the table.
  UITools::DelEvtArg(id);
  EXPECT_TRUE(Logged("(UITools.DelEvtArg) the uieventhandler is nulll! id = " + std::to_string(id)));
  EXPECT_EQ(UITools::UIEventHandleMap.count(id), 0u);
}

TEST_F(UiEvents, APathThatFindsNothingBindsNothing) {
  GameObject* panel = GameObject::Create("Panel", root->transform());
  Button("Ok", 0, 0, panel);
  // Id 0 stands for no binding. A failed lookup must return it without adding a table entry, while
  // a successful one gives a non-zero id.
  EXPECT_EQ(UITools::AddEvtArg(root, "Panel/Missing", "t", "onClick"), 0);
  EXPECT_TRUE(Logged("Cascade Name  \"Panel/Missing\"  is  an  invalid node path.")) << ::testing::PrintToString(logged);
  EXPECT_TRUE(Logged("Panel/Missing"));
  EXPECT_TRUE(UITools::UIEventHandleMap.empty());
  int id = UITools::AddEvtArg(root, "Panel/Ok", "t", "onClick");
  EXPECT_NE(id, 0);
  Frame();
  Tap(Px(0, 0));
  EXPECT_EQ(Take(), (Lines{Id(id) + " obj Ok"}));
}

// A progress bar keeps a list of handlers that others may share, so unbinding must take out its
// own entry and not clear the list.
TEST_F(UiEvents, ListSourcesLoseExactlyTheirEntryOnUnbinding) {
  GameObject* go = GameObject::Create("Bar", root->transform());
  auto* bar = go->AddComponent<engine::ui::ProgressBar>();
  int other = 0;
  bar->onChange.Add([&] { ++other; });
  int id = UITools::AddEvtArg(go, "t", "onProgressBarChange");
  bar->set_value(0.5f);
  EXPECT_EQ(Take(), (Lines{Id(id) + " obj Bar"}));
  UITools::DelEvtArg(id);
  bar->set_value(0.7f);
  EXPECT_TRUE(Take().empty());
  // The foreign handler heard both value changes, the one before the unbinding and the one after
  // it.
  EXPECT_EQ(other, 2) << "the bar's other handler stays";
}

TEST_F(UiEvents, AMissingSourceIsAWarningThatAttachesNothing) {
  GameObject* go = GameObject::Create("Plain", root->transform());
  // These events need a component that a plain object does not have. Each name still yields an id,
  // which can be released like any other, but nothing is attached and the event name is in the
  // warning.
  for (const char* e : {"onFinished", "onSubmit", "toggleOnChange", "OnClipMove", "SkeletonAnimationComplete",
                        "SlotSpinEnd"}) {
    logged.clear();
    int id = UITools::AddEvtArg(go, "t", e);
    EXPECT_NE(id, 0) << e;
    EXPECT_TRUE(Logged(std::string("has no source for the event ") + e)) << e;
    UITools::DelEvtArg(id);
  }
  logged.clear();
  int id = UITools::AddEvtArg(go, "t", "noSuchEvent");  // any other name: a binding that nothing fires
  EXPECT_NE(id, 0);
  EXPECT_TRUE(logged.empty());
}

TEST_F(UiEvents, ATweensEndReachesItsBindingUntilTheTweenIsBegunAgain) {
  GameObject* go = GameObject::Create("Fade", root->transform());
  go->AddComponent<engine::ui::Widget>();
  // The tween must exist before the binding is made, since "onFinished" attaches to a tween found
  // on the object and otherwise only warns.
  engine::ui::TweenAlpha::Begin(go, 0.1f, 0);
  int id = UITools::AddEvtArg(go, "t", "onFinished");
  // Six frames of 1/30 s are 0.2 s, twice the tween's length, so its end has surely passed.
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(Take(), (Lines{Id(id) + " obj Fade"}));
  // Beginning the same kind of tween again empties its handler list, and the binding's entry goes
  // with it. The id itself stays in the table until it is released.
  engine::ui::TweenAlpha::Begin(go, 0.1f, 1);  // drops the earlier end handlers
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_TRUE(Take().empty());
  UITools::DelEvtArg(id);  // its entry is gone already: nothing else is taken out
}

TEST_F(UiEvents, KeysReachTheScriptsAsCodes) {
  GameObject* b = Button("Field");
  int id = UITools::AddEvtArg(b, "t", "onKey");
  Frame();
  Tap(Px(0, 0));  // selects it
  // Throws away whatever the selecting tap reported, so the check below sees the keys alone.
  Take();
  engine::Input::TapKey("a");
  Frame();
  engine::Input::TapKey("return");
  Frame();
  // Keys arrive as numbers: 97 is the character code of "a" and 13 that of carriage return.
  EXPECT_EQ(Take(), (Lines{Id(id) + " obj2 Field 97", Id(id) + " obj2 Field 13"}));
}

// The gesture check hears input on any object without a binding there. It exists once, on its own
// object, and its notices carry the event name in place of an id.
TEST_F(UiEvents, GesturesReportEveryPressAndDragUntilTheCheckIsDestroyed) {
  GameObject* b = Button("Card");
  GuestureCheck* check = GuestureCheck::Instance();
  EXPECT_EQ(GuestureCheck::Instance(), check);
  Frame();  // it starts listening
  Tap(Px(0, 0));
  EXPECT_EQ(Take(), (Lines{"GuestureEvent.OnPress true Card", "GuestureEvent.OnPress false Card"}));
  engine::Input::PointerDown(Px(0, 0), 0);
  Frame();
  // Moving while pressed is what starts the drag, and its start is reported in this frame. On
  // release, the end of the press is told before the end of the drag.
  engine::Input::PointerMove(Px(30, 60), 0);
  Frame();
  engine::Input::PointerUp(Px(30, 60), 0);
  Frame();
  EXPECT_EQ(Take(), (Lines{"GuestureEvent.OnPress true Card", "GuestureEvent.OnDragStart Card",
                           "GuestureEvent.OnPress false Card", "GuestureEvent.OnDragEnd Card"}));
  // Destroying the object must both end the singleton and detach it from the toolkit's events, or
  // the next tap would still be reported.
  engine::DestroyImmediate(check->gameObject());
  EXPECT_FALSE(GuestureCheck::IsValid());
  Tap(Px(0, 0));
  EXPECT_TRUE(Take().empty());
  (void)b;
}

// The offset follows a timer that runs up while the button is pressed and down after release, so a
// short press comes back as quickly as it went down.
TEST_F(UiEvents, AButtonSinksWhilePressedAndBouncesBackOverTheSameTime) {
  GameObject* b = Button("Sink", 20, 0);
  auto* offset = b->AddComponent<UIButtonOffset>();
  Frame();
  auto at = [&] { return b->transform()->localPosition(); };
  // Pressed for three frames of 1/30 s: half the 0.2 s, so half the offset (10, -10, 0).
  engine::Input::PointerDown(Px(20, 0), 0);
  for (int i = 0; i < 3; ++i) Frame();
  // 0.1 s of 0.2 s is half the way: x = 20 + 10 / 2 = 25 and y = 0 - 10 / 2 = -5.
  EXPECT_NEAR(at().x, 25, 1e-3);
  EXPECT_NEAR(at().y, -5, 1e-3);
  EXPECT_EQ(offset->state(), UIButtonOffset::BtnState::Pressing);
  engine::Input::PointerUp(Px(20, 0), 0);
  Frame();
  // The timer stood at 3/30 s on release and one frame takes it to 2/30 s, a third of 0.2 s, so x
  // is about 23.33.
  EXPECT_NEAR(at().x, 20 + 10 * (2.0 / 30) / 0.2, 1e-3) << "it turns back from where it was";
  Frame();
  Frame();
  EXPECT_NEAR(at().y, 0, 1e-3) << "back after as long as it went down";
  Frame();  // the sums of the frame times may leave a rounding's worth
  EXPECT_EQ(at(), (engine::Vector3{20, 0, 0}));
  EXPECT_EQ(offset->state(), UIButtonOffset::BtnState::Idle);

  // Held to the end it rests at the full offset until released.
  engine::Input::PointerDown(Px(20, 0), 0);
  // Nine frames are 0.3 s, longer than the 0.2 s the movement takes, so the timer must stop at its
  // limit and not push the button further.
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_NEAR(at().x, 30, 1e-3);
  EXPECT_EQ(offset->state(), UIButtonOffset::BtnState::IdleAtTop);
  // Disabled while down: back to where it started at once.
  offset->set_enabled(false);
  EXPECT_EQ(at(), (engine::Vector3{20, 0, 0}));
  EXPECT_EQ(offset->state(), UIButtonOffset::BtnState::Idle);
  EXPECT_EQ(offset->timer(), 0);
}

// Check is called by hand, so each call is one look at the surroundings. A click is counted on the
// step from out of range to in range, and leaving re-arms it.
TEST_F(UiEvents, TheWheelPointerClicksOncePerPeg) {
  GameObject* pointer = GameObject::Create("Pointer");
  auto* p = pointer->AddComponent<UIPointer>();
  p->ColliderRange = 0.5f;
  GameObject* peg = GameObject::Create("Plug");
  peg->AddComponent<engine::CircleCollider2D>()->radius = 0.1f;
  GameObject* other = GameObject::Create("Rim");
  other->AddComponent<engine::CircleCollider2D>()->radius = 0.1f;
  // Kept far from the pointer until the last part, so that it cannot take part in the earlier
  // checks.
  other->transform()->set_position({-9, 0, 0});
  auto place = [](GameObject* go, float x, float y) { go->transform()->set_position({x, y, 0}); };

  place(peg, 5, 0);
  p->Check();
  EXPECT_EQ(p->clickCount, 0);
  // The peg's centre is now about 0.36 from the pointer, inside the range of 0.5.
  place(peg, 0.3f, 0.2f);  // into range, to the right
  p->Check();
  EXPECT_EQ(p->clickCount, 1);
  EXPECT_TRUE(p->enterCollision);
  EXPECT_EQ(p->lastHit.get(), peg->GetComponent<engine::CircleCollider2D>());
  engine::Vector3 e = pointer->transform()->eulerAngles();
  EXPECT_EQ(e.x, 0);
  EXPECT_EQ(e.y, 0);
  EXPECT_NE(e.z, 0) << "turned about z towards the peg";
  for (int i = 0; i < 3; ++i) p->Check();
  EXPECT_EQ(p->clickCount, 1) << "staying in range is no new click";
  place(peg, 5, 0);
  p->Check();
  EXPECT_TRUE(p->exitCollision);
  EXPECT_FALSE(p->enterCollision);
  // Leaving range starts a TweenRotation on the pointer. Meeting the next peg has to disable it,
  // or the swing back and the turn towards the peg would both write the rotation.
  auto* back = pointer->GetComponent<engine::ui::TweenRotation>();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->enabled()) << "swinging back to no rotation";
  place(peg, 0.2f, -0.1f);
  p->Check();
  EXPECT_EQ(p->clickCount, 2) << "the next peg clicks again";
  EXPECT_FALSE(back->enabled()) << "meeting a peg stops the swing";

  place(peg, 5, 0);
  p->Check();
  // The peg is out of range first, so this object alone is near. It has the same collider as the
  // peg and differs in its name, so the name decides what clicks.
  place(other, 0.1f, 0);  // only pegs click
  p->Check();
  EXPECT_EQ(p->clickCount, 2);
  EXPECT_FALSE(p->enterCollision);
}

// ---- UITools ----

TEST_F(UiEvents, PathLookupsSplitAtEverySlash) {
  GameObject* a = GameObject::Create("a", root->transform());
  GameObject* first = GameObject::Create("x", a->transform());
  GameObject::Create("x", a->transform());
  GameObject* empty = GameObject::Create("", a->transform());
  GameObject* b = GameObject::Create("b", empty->transform());
  GameObject* hidden = GameObject::Create("h", a->transform());
  hidden->SetActive(false);
  struct Case {
    const char* path;
    GameObject* want;
  } cases[] = {{"", root}, {"a/x", first}, {"a//b", b}, {"a/h", hidden}, {"a/X", nullptr}, {"a/x/", nullptr}};
  for (const Case& c : cases) {
    logged.clear();
    EXPECT_EQ(UITools::GetGameObject(c.path, root), c.want) << c.path;
    // The message must appear exactly when the result is null, so a found path is checked for
    // silence as well.
    EXPECT_EQ(Logged(std::string("Cascade Name  \"") + c.path + "\"  is  an  invalid node path."), c.want == nullptr)
        << c.path;
  }
  logged.clear();
  // GetGameObject gives the root itself for an empty path, but the component lookup does not take
  // that shortcut and reports the path as invalid.
  EXPECT_EQ(UITools::GetUIComponent<engine::ui::Root>("", root), nullptr) << "an empty path still searches";
  EXPECT_TRUE(Logged("Cascade Name  \"\"  is  an  invalid node path."));
  EXPECT_EQ(UITools::GetChildObject("x", a), first);
  EXPECT_EQ(UITools::GetGameObjectPath(b), "a//b");
}

TEST_F(UiEvents, ClonesComponentSwitchesAndParticleColours) {
  // The source is moved off centre and switched off, so the copy's zero position and active state
  // come from the clone call and not from the source.
  GameObject* src = Button("Card", 40, 40);
  src->SetActive(false);
  GameObject* parent = GameObject::Create("Hand", root->transform());
  GameObject* copy = UITools::CloneGameObject(src, parent, "Card2");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Card2");
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  EXPECT_EQ(copy->transform()->localPosition(), (engine::Vector3{0, 0, 0}));
  EXPECT_NE(copy->GetComponent<engine::ui::Sprite>(), nullptr);

  auto* sprite = copy->GetComponent<engine::ui::Sprite>();
  UITools::SetComponentEnable(sprite, false);
  EXPECT_FALSE(sprite->enabled());
  logged.clear();
  // A transform cannot be switched on or off, so the call logs and leaves it alone.
  UITools::SetComponentEnable(copy->transform(), true);
  EXPECT_TRUE(Logged("obj can not  set Enable True"));
  auto* ps = copy->AddComponent<engine::ParticleSystem>();
  UITools::SetParticleStartColor(ps, {1, 0, 0, 1});
  EXPECT_EQ(ps->main().startColor().colorMin.g, 0);
  // A null particle system is accepted and ignored.
  UITools::SetParticleStartColor(nullptr, {1, 0, 0, 1});
}

TEST_F(UiEvents, ALabelCountsToItsTargetAndTheRollerGoes) {
  GameObject* go = GameObject::Create("Chips", root->transform());
  auto* label = go->AddComponent<engine::ui::Label>();
  label->set_text("100");
  UITools::NumLabelChange(go, 400, 0.3f);
  Frame();  // 1/30 s of 0.3 s: a ninth of the way
  // 300 to go, a ninth of it after one frame: 100 + 33.3, shown as 133. After four frames it is
  // 100 + 133.3, shown as 233.
  EXPECT_EQ(label->text(), "133");
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(label->text(), "233");
  // Eleven frames in all are about 0.37 s, past the 0.3 s, so the label must show the exact target
  // and not run beyond it.
  for (int i = 0; i < 7; ++i) Frame();
  EXPECT_EQ(label->text(), "400");
  Frame();
  EXPECT_EQ(go->GetComponent<NumberLabelChange>(), nullptr) << "it exists only while rolling";

  label->set_text("12 chips");  // not a number: from 0, said once
  logged.clear();
  // The start is 0, because the text is not a number. One frame is 1/30 of 0.15 s, so the value is
  // about -6.67. Rounding down shows -7, where cutting the fraction would give -6.
  UITools::NumLabelChange(go, -30, 0.15f);
  EXPECT_TRUE(Logged("does not show a whole number"));
  Frame();
  EXPECT_EQ(label->text(), "-7") << "floor: towards minus";
  // Stopping leaves the label at the value last shown and does not jump to the target.
  go->GetComponent<NumberLabelChange>()->StopChange();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(label->text(), "-7") << "floor: towards minus";
  UITools::NumLabelChange(GameObject::Create("NoLabel"), 5, 1);  // nothing to roll
}

TEST_F(UiEvents, PanelDepthsAndRenderQueueModes) {
  GameObject* top = GameObject::Create("Top", root->transform());
  top->AddComponent<engine::ui::Panel>()->set_depth(3);
  GameObject* inner = GameObject::Create("Inner", top->transform());
  GameObject* deep = GameObject::Create("Deep", inner->transform());
  deep->AddComponent<engine::ui::Panel>()->set_depth(5);
  // The amount is added to the depth of the panel on the object and of those below it, even across
  // Inner, which has none: 3 becomes 13 and 5 becomes 15, and 15 is returned.
  EXPECT_EQ(UITools::ChangePanelDepth(top, 10), 15);
  EXPECT_EQ(top->GetComponent<engine::ui::Panel>()->depth(), 13);
  EXPECT_EQ(deep->GetComponent<engine::ui::Panel>()->depth(), 15);
  // Depths become 13 - 30 = -17 and 15 - 30 = -15. The result starts from 0, so neither of them is
  // returned.
  EXPECT_EQ(UITools::ChangePanelDepth(top, -30), 0)
      << "only negative depths give 0";
  EXPECT_EQ(UITools::ChangePanelDepth(GameObject::Create("Bare"), 4), 0);
  EXPECT_EQ(UITools::GetPanelList(top).size(), 2u);
  using engine::ui::RenderQueue;
  // Modes 1 and 2 are known and returned as they are. Any other number in the table sets Automatic
  // and returns 0.
  struct Case {
    int mode, result;
    RenderQueue set;
  } cases[] = {{1, 1, RenderQueue::StartAt}, {2, 2, RenderQueue::Explicit}, {7, 0, RenderQueue::Automatic},
               {0, 0, RenderQueue::Automatic}};
  for (const Case& c : cases) {
    EXPECT_EQ(UITools::ChangePanelRenderQueue(top, c.mode), c.result) << c.mode;
    for (auto* p : UITools::GetPanelList(top)) EXPECT_EQ(p->renderQueue, c.set) << c.mode;
  }
}

// Grey, dark and normal are applied to the whole tree but treat the two kinds differently: labels
// take a real grey value and lose their effects, while sprites get marker values in their colour
// channels. Alpha is kept in the cases checked here.
TEST_F(UiEvents, TintingUsesTheSinglePrecisionWeights) {
  GameObject* top = GameObject::Create("Top", root->transform());
  auto* label = top->AddComponent<engine::ui::Label>();
  label->set_color({1, 1, 1, 0.5f});
  label->effectStyle = engine::ui::Effect::Outline;
  label->applyGradient = true;
  GameObject* child = GameObject::Create("Icon", top->transform());
  child->SetActive(false);  // inactive ones too
  auto* sprite = child->AddComponent<engine::ui::Sprite>();
  sprite->set_color({0.5f, 0.9f, 0.3f, 0.25f});

  UITools::SetRootGrey(top);
  // The sum is written out in float because the three rounded weights need not add up to exactly
  // 1.
  EXPECT_FLOAT_EQ(label->color().r, 0.299f + 0.587f + 0.114f);
  EXPECT_FLOAT_EQ(label->color().a, 0.5f);
  EXPECT_EQ(label->effectStyle, engine::ui::Effect::None);
  EXPECT_FALSE(label->applyGradient);
  // Red 0 with blue 1 marks the sprite as grey, so its old colour is gone. Undoing it sets red to
  // 1 and does not bring the former value back.
  EXPECT_EQ(sprite->color().r, 0);
  EXPECT_EQ(sprite->color().b, 1);
  EXPECT_FLOAT_EQ(sprite->color().a, 0.25f);
  UITools::SetRootNorFromGrey(top);
  EXPECT_EQ(sprite->color().r, 1);
  EXPECT_FLOAT_EQ(label->color().r, 0.299f + 0.587f + 0.114f) << "labels stay";

  sprite->set_color({0.5f, 0.9f, 0.3f, 0.25f});
  // Normal divides by the 0.6 that dark multiplies with. Applied without a dark step first, 0.9 /
  // 0.6 = 1.5 is clamped to 1 and 0.3 / 0.6 gives 0.5.
  UITools::SetRootNormal(top);  // never darkened: clamped at 1
  EXPECT_FLOAT_EQ(sprite->color().g, 1);
  EXPECT_FLOAT_EQ(sprite->color().b, 0.3f / 0.6f);
  EXPECT_TRUE(label->applyGradient);
  EXPECT_EQ(label->effectColor.a, 1);
  sprite->set_color({0.5f, 0.5f, 0.5f, 0.25f});
  // Dark turns 0.5 into 0.3, and the normal step that follows brings it back to 0.5. The label's
  // effect is hidden through its colour's alpha, 0 when dark and 1 when normal.
  UITools::SetRootDark(top);
  EXPECT_FLOAT_EQ(sprite->color().r, 0.6f * 0.5f);
  EXPECT_EQ(label->effectColor.a, 0);
  UITools::SetRootNormal(top);
  EXPECT_FLOAT_EQ(sprite->color().r, 0.6f * 0.5f / 0.6f);
  EXPECT_FLOAT_EQ(sprite->color().a, 0.25f);
}

// The two-value setters choose z themselves: scale gets 1 and positions get 0, whatever was there
// before. The parent sits at z = 7 so that local and world z are told apart.
TEST_F(UiEvents, PlacementKeepsItsZRules) {
  GameObject* parent = GameObject::Create("P", root->transform());
  parent->transform()->set_localPosition({0, 0, 7});
  GameObject* go = GameObject::Create("G", parent->transform());
  go->transform()->set_localScale({2, 2, 5});
  UITools::SetScale2(go, 3, 4);
  EXPECT_EQ(go->transform()->localScale().z, 1);
  UITools::SetLocalPosition2(go, 1, 2);
  EXPECT_EQ(go->transform()->localPosition().z, 0);
  // This z is 0 in world space, so the local z has to make up for the parent's. The result passes
  // through the parent's transform, which is why it is compared with a tolerance.
  UITools::SetPosition2(go, 1, 2);
  EXPECT_NEAR(go->transform()->position().z, 0, 1e-5);
  EXPECT_NEAR(go->transform()->position().x, 1, 1e-4);
}

TEST_F(UiEvents, DebugDataReadsTheQuotedValueOfAKey) {
  // The sample has a space after some colons and none after the last, and one key that is the
  // beginning of another, so "IP" must not pick up the value of "IPv6".
  UITools::UIDebugStringUpdate(R"({"Name": "x", "IP": "abc", "IPv6":"zz"})");
  EXPECT_EQ(UITools::GetDebugData("IP"), "abc");
  EXPECT_EQ(UITools::GetDebugData("IPv6"), "zz");
  EXPECT_EQ(UITools::GetDebugData("Port"), "");
  EXPECT_EQ(UITools::GetDebugData("I.P"), "") << "the key is matched as written";
  // The string is static and would otherwise still be there for the tests that follow.
  UITools::debugString.clear();
}

}  // namespace
