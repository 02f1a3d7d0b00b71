// TweenUtil's one-call tweens on the manual clock: each kind's start (at once, before its delay)
// and end, duration 0, restarts that drop completion handlers, CleanAllTween, and the path moves
// reaching TweenMotionEvent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/ui/TweenUtil.h"
#include "client/ui/UIEventHandle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/ui/MotionTween.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UI.h"

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Quarter-second frames: every sampled time is exact in binary.
constexpr double kTweenStep = 0.25;

// Sets up one animated object and a manual clock, so that a tween's value can be compared at exact
// moments. The members are public because the case tables hold lambdas that reach them through a
// TweenUtilTest reference, which protected access would not allow from a derived test class.
class TweenUtilTest : public ::testing::Test {
 public:
  // Also called by hand between the rows of the case table, so it must build everything anew. The
  // clock is installed after the world reset and before any tween is started.
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::ui::RegisterComponents();
    // The path points are static and outlive the world, so points left by another test would
    // otherwise join this one's path.
    TweenUtil::ClearTweenPathPoint();
    // An object under a moved parent (so local and world differ), with a sprite for the widget
    // kinds: local (7, 7, 7), scale 2, alpha 1, 100 x 100, fill 1, white.
    parent = GameObject::Create("parent");
    // With the parent at x = 100, local x = 7 is world x = 107. A tween that writes to the wrong
    // space is then off by 100 and cannot pass by chance.
    parent->transform()->set_position({100, 0, 0});
    go = GameObject::Create("go", parent->transform());
    go->transform()->set_localPosition({7, 7, 7});
    go->transform()->set_localScale({2, 2, 2});
    sprite = go->AddComponent<engine::ui::Sprite>();
    // A target without a parent, so its local and world values agree. Its three scale values
    // differ, which exposes axes that are mixed up.
    other = GameObject::Create("other");
    other->transform()->set_position({-50, 60, 0});
    other->transform()->set_localScale({4, 5, 6});
  }
  void TearDown() override {
    TweenUtil::ClearTweenPathPoint();
    engine::Player::ResetWorld();
  }
  // Turns seconds into whole frames, rounding to the nearest: 0.5 / 0.25 + 0.5 = 2.5, cut to 2
  // frames. The clock moves before each frame, so a tween sees the new time within that same
  // frame.
  void Run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kTweenStep + 0.5); i < n; ++i) {
      clock->Advance(kTweenStep);
      engine::Player::RunFrame();
    }
  }

  std::shared_ptr<engine::ManualClock> clock;
  GameObject *parent = nullptr, *go = nullptr, *other = nullptr;
  engine::ui::Sprite* sprite = nullptr;
};

using Values = std::vector<float>;
// Compares component by component with a small tolerance. The size check ends the helper early, so
// the loop cannot index past the shorter list.
void ExpectValues(const Values& got, const Values& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " [" << i << "]";
}
Values Of(Vector3 v) { return {v.x, v.y, v.z}; }

// Runs one table over the tween kinds. With duration 1 and delay 0.5, the start value must show at
// once and still hold at 0.5 s, the middle comes at 1.0 s and the end at 1.5 s.
TEST_F(TweenUtilTest, EachKindShowsItsStartAtOnceHoldsItThroughTheDelayAndEndsOnTime) {
  struct Case {
    const char* what;
    std::function<void(TweenUtilTest&)> start;  // duration 1, delay 0.5
    std::function<Values(TweenUtilTest&)> read;
    Values from, half, to;
  };
  // The readers take the fixture as an argument and fetch its objects at call time, because SetUp
  // replaces those objects for each row.
  auto world = [](TweenUtilTest& t) { return Of(t.go->transform()->position()); };
  auto local = [](TweenUtilTest& t) { return Of(t.go->transform()->localPosition()); };
  auto scale = [](TweenUtilTest& t) { return Of(t.go->transform()->localScale()); };
  auto angles = [](TweenUtilTest& t) { return Of(t.go->transform()->localEulerAngles()); };
  auto alpha = [](TweenUtilTest& t) { return Values{t.sprite->alpha()}; };
  // The kinds that take x and y only drive z to 0. PositionLocalToWD starts at (7, 7, 7) and aims
  // at (57, 7), so half way it is at (32, 7, 3.5). BeginTweenPosition takes whole vectors and
  // keeps z at 2, while ScaleToZeroWD, ScaleToOneWD and ScaleToObject treat z like the other axes.
  const Case cases[] = {
      {"PositionWorldWD", [](TweenUtilTest& t) { TweenUtil::PositionWorldWD(t.go, 10, 20, 30, 40, 1, 0.5f); }, world,
       {10, 20, 0}, {20, 30, 0}, {30, 40, 0}},
      {"PositionLocalWD", [](TweenUtilTest& t) { TweenUtil::PositionLocalWD(t.go, 10, 20, 30, 40, 1, 0.5f); }, local,
       {10, 20, 0}, {20, 30, 0}, {30, 40, 0}},
      {"PositionLocalToWD", [](TweenUtilTest& t) { TweenUtil::PositionLocalToWD(t.go, 57, 7, 1, 0.5f); }, local,
       {7, 7, 7}, {32, 7, 3.5f}, {57, 7, 0}},
      {"PositionWorldToWD", [](TweenUtilTest& t) { TweenUtil::PositionWorldToWD(t.go, 7, 7, 1, 0.5f); }, world,
       {107, 7, 7}, {57, 7, 3.5f}, {7, 7, 0}},
      {"PositionWorldToObject", [](TweenUtilTest& t) { TweenUtil::PositionWorldToObject(t.go, t.other, 1, 0.5f); },
       world, {107, 7, 7}, {28.5f, 33.5f, 3.5f}, {-50, 60, 0}},
      {"BeginTweenPosition", [](TweenUtilTest& t) { TweenUtil::BeginTweenPosition(t.go, {0, 0, 2}, {4, 0, 2}, false, 1, 0.5f); },
       local, {0, 0, 2}, {2, 0, 2}, {4, 0, 2}},
      {"ScaleWD", [](TweenUtilTest& t) { TweenUtil::ScaleWD(t.go, 1, 1, 3, 5, 1, 0.5f); }, scale, {1, 1, 0}, {2, 3, 0},
       {3, 5, 0}},
      {"ScaleToZeroWD", [](TweenUtilTest& t) { TweenUtil::ScaleToZeroWD(t.go, 1, 0.5f); }, scale, {2, 2, 2}, {1, 1, 1},
       {0, 0, 0}},
      {"ScaleToOneWD", [](TweenUtilTest& t) { TweenUtil::ScaleToOneWD(t.go, 1, 0.5f); }, scale, {2, 2, 2},
       {1.5f, 1.5f, 1.5f}, {1, 1, 1}},
      {"ScaleToWD: z goes to 0", [](TweenUtilTest& t) { TweenUtil::ScaleToWD(t.go, 4, 4, 1, 0.5f); }, scale, {2, 2, 2},
       {3, 3, 1}, {4, 4, 0}},
      {"ScaleToObject", [](TweenUtilTest& t) { TweenUtil::ScaleToObject(t.go, t.other, 1, 0.5f); }, scale, {2, 2, 2},
       {3, 3.5f, 4}, {4, 5, 6}},
      {"RotationZWD", [](TweenUtilTest& t) { TweenUtil::RotationZWD(t.go, 10, 90, 1, 0.5f); }, angles, {0, 0, 10},
       {0, 0, 50}, {0, 0, 90}},
      {"RotationYToWD", [](TweenUtilTest& t) { TweenUtil::RotationYToWD(t.go, 90, 1, 0.5f); }, angles, {0, 0, 0},
       {0, 45, 0}, {0, 90, 0}},
      {"RotationWD", [](TweenUtilTest& t) { TweenUtil::RotationWD(t.go, 0, 0, 0, 60, 0, 0, 1, 0.5f); }, angles,
       {0, 0, 0}, {30, 0, 0}, {60, 0, 0}},
      {"BeginTweenAlpha", [](TweenUtilTest& t) { TweenUtil::BeginTweenAlpha(t.go, 0.2f, 0.8f, 1, 0.5f); }, alpha,
       {0.2f}, {0.5f}, {0.8f}},
      {"BeginTweenFill", [](TweenUtilTest& t) { TweenUtil::BeginTweenFill(t.go, 0, 0.5f, 1, 0.5f); },
       [](TweenUtilTest& t) { return Values{t.sprite->fillAmount()}; }, {0}, {0.25f}, {0.5f}},
      {"BeginTweenColor",
       [](TweenUtilTest& t) { TweenUtil::BeginTweenColor(t.go, Color{1, 0, 0, 1}, Color{0, 0, 1, 0}, 1, 0.5f); },
       [](TweenUtilTest& t) {
         Color c = t.sprite->color();
         return Values{c.r, c.g, c.b, c.a};
       },
       {1, 0, 0, 1}, {0.5f, 0, 0.5f, 0.5f}, {0, 0, 1, 0}},
      {"BeginTweenWidth", [](TweenUtilTest& t) { TweenUtil::BeginTweenWidth(t.go, 10, 50, 1, 0.5f); },
       [](TweenUtilTest& t) { return Values{static_cast<float>(t.sprite->width())}; }, {10}, {30}, {50}},
      {"BeginTweenHeight", [](TweenUtilTest& t) { TweenUtil::BeginTweenHeight(t.go, 20, 40, 1, 0.5f); },
       [](TweenUtilTest& t) { return Values{static_cast<float>(t.sprite->height())}; }, {20}, {30}, {40}},
  };
  for (const Case& c : cases) {
    // Rebuilding the world per row keeps one row's tween from running on into the next and
    // restores the known starting values.
    TearDown();
    SetUp();
    c.start(*this);
    // Read before any frame has run: the start value is written by the call itself, so the object
    // does not flash at its old place during the delay.
    ExpectValues(c.read(*this), c.from, std::string(c.what) + ": at once");
    Run(0.5);
    ExpectValues(c.read(*this), c.from, std::string(c.what) + ": through the delay");
    Run(0.5);
    // Half of the duration has passed here, not half of the total time, because the delay took the
    // first 0.5 s.
    ExpectValues(c.read(*this), c.half, std::string(c.what) + ": half way");
    Run(0.5);
    ExpectValues(c.read(*this), c.to, std::string(c.what) + ": the end");
  }
}

TEST_F(TweenUtilTest, ZeroDurationsEndAtOnceAndTheWorldFlagIsSetBeforeTheStartValue) {
  TweenUtil::PositionLocal(go, 1, 1, 2, 2, 1);  // a local tween first
  // Reuses the position tween left by the local call above, so its space has to be switched as
  // well as its values. Duration 0 then puts the end value in place without a frame.
  TweenUtil::PositionWorld(go, 10, 20, 30, 40, 0);
  ExpectValues(Of(go->transform()->position()), {30, 40, 0}, "duration 0: the end at once, in world space");
  // A tween that has reached its end switches itself off, even when that happens inside the
  // starting call.
  EXPECT_FALSE(go->GetComponent<engine::ui::TweenPosition>()->enabled());
  TweenUtil::PositionLocal(go, 1, 1, 2, 2, 1);
  // If the start value were written before the switch to world space, (10, 20) would be taken as
  // local and the object would stand at world x = 110 under the moved parent.
  TweenUtil::PositionWorld(go, 10, 20, 30, 40, 1);
  ExpectValues(Of(go->transform()->position()), {10, 20, 0}, "a world start after a local tween is a world position");
  // A duration below zero counts as zero: the end value is there at once, with z at 0 as for the
  // other two-axis scales.
  TweenUtil::ScaleTo(go, 3, 3, -1);
  ExpectValues(Of(go->transform()->localScale()), {3, 3, 0}, "a negative duration too");
}

// A tween kind is one component per object, so beginning it again reuses that component. Anyone
// who wants to hear the end has to bind after each start, because the restart empties the handler
// list.
TEST_F(TweenUtilTest, ASecondTweenRestartsTheSameOneAndDropsItsCompletionHandlers) {
  int finished = 0;
  engine::ui::TweenAlpha* first = TweenUtil::BeginTweenAlpha(go, 1, 0, 1, 0);
  first->onFinished.Add([&] { ++finished; });
  Run(0.5);
  engine::ui::TweenAlpha* second = TweenUtil::BeginTweenAlpha(go, 0.4f, 0.6f, 1, 0);
  EXPECT_EQ(second, first) << "one alpha tween per object";
  EXPECT_NEAR(sprite->alpha(), 0.4f, 1e-4) << "restarted from its new start value";
  // Two seconds are well past the end of both the first and the second run, so a surviving handler
  // would have been heard by now.
  Run(2);
  EXPECT_EQ(finished, 0) << "the handler bound to the first run is gone";
  EXPECT_NEAR(sprite->alpha(), 0.6f, 1e-4);
  // A handler bound after the start is heard.
  TweenUtil::BeginTweenAlpha(go, 0, 1, 0.5f, 0)->onFinished.Add([&] { ++finished; });
  Run(1);
  EXPECT_EQ(finished, 1);
}

// Cleaning removes the tweens without finishing them: values stay where the last frame left them,
// and completion handlers are not called. It does not reach into children.
TEST_F(TweenUtilTest, CleanAllTweenStopsTheObjectsOwnTweensWhereTheyAreAndTellsNoOne) {
  GameObject* child = GameObject::Create("child", go->transform());
  int finished = 0;
  TweenUtil::BeginTweenPosition(go, {0, 0, 0}, {100, 0, 0}, false, 1, 0)->onFinished.Add([&] { ++finished; });
  TweenUtil::BeginTweenAlpha(go, 1, 0, 1, 0)->onFinished.Add([&] { ++finished; });
  TweenUtil::ScaleTo(child, 5, 5, 1);
  // Half of the one second, so x has gone from 0 to 50 and alpha from 1 to 0.5. Those are the
  // values that must remain after the clean-up.
  Run(0.5);
  TweenUtil::CleanAllTween(go);
  Run(1);
  EXPECT_EQ(finished, 0);
  EXPECT_NEAR(go->transform()->localPosition().x, 50, 1e-3) << "left where it was";
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-3);
  ExpectValues(Of(child->transform()->localScale()), {5, 5, 0}, "the child's tween ran on");
}

// The way points are a shared static list that is filled first and then used by the moves started
// after it. Starting a move copies the list, so it can serve several moves and be cleared while
// they run.
TEST_F(TweenUtilTest, PathMovesReuseThePathAndReachTheMotionEventsBoundWhenTheyFire) {
  TweenUtil::AddTweenPathPoint({0, 0, 0});
  TweenUtil::AddTweenPathPoint({8, 0, 0});
  std::vector<std::string> heard;
  GameObject* second = GameObject::Create("second");
  // The last three flags choose whether start, update and completion are told. Here start and
  // completion are on, so the update handler bound below must stay silent.
  TweenUtil::AddTweenMove(go, 0.5f, 0, false, "", true, false, true);
  TweenUtil::AddTweenMove(second, 0.5f, 0, false, "easeInQuad", false, false, false);
  // Bound after the start: the move looks the event component up when it happens.
  auto* events = go->AddComponent<TweenMotionEvent>();
  events->tweenOnStart.Add([&](GameObject* g) { heard.push_back("start " + g->name()); });
  events->tweenOnUpdate.Add([&](GameObject* g) { heard.push_back("update " + g->name()); });
  events->tweenOnComplete.Add([&](GameObject* g) { heard.push_back("complete " + g->name()); });
  // This object's move was started with all three flags off, so its handler must not be heard
  // although it is bound.
  second->AddComponent<TweenMotionEvent>()->tweenOnComplete.Add([&](GameObject*) { heard.push_back("second"); });
  Run(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"start go", "complete go"})) << "only the flags set are told";
  ExpectValues(Of(go->transform()->position()), {8, 0, 0}, "the first move");
  ExpectValues(Of(second->transform()->position()), {8, 0, 0}, "the same way points again");
  EXPECT_EQ(TweenUtil::path.size(), 2u) << "a move leaves the path as it was";

  TweenUtil::ClearTweenPathPoint();
  TweenUtil::AddTweenPathPoint({0, 0, 0});
  TweenUtil::AddTweenPathPoint({0, 8, 0});
  // Completion is switched on for this move and for the rotation below. Had either reached its
  // end, `heard` would grow beyond the two earlier entries.
  TweenUtil::AddTweenMove(go, 1, 0, false, "linear", false, false, true);
  TweenUtil::ClearTweenPathPoint();  // the move holds its own copy
  TweenUtil::AddTweenRotateAdd(go, 1, 0, true, {0, 0, 90}, "", false, false, true);
  Run(0.5);
  // Stops the move and the rotation together at 0.5 s of 1 s. The object is left at y = 4 of 8 and
  // at 45 of 90 degrees, and the second that follows must not change either.
  TweenUtil::TweenStop(go);
  Run(1);
  EXPECT_EQ(heard.size(), 2u) << "stopped moves and rotations tell nothing";
  ExpectValues(Of(go->transform()->position()), {0, 4, 0}, "stopped half way along its copy of the path");
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 45, 1e-2);
}

}  // namespace
