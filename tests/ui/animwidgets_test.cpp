// The animation widgets: frame animations (order, timing, loops and pauses, zero-length frames,
// replays, errors, the description's checks), the counting label, the tracer's thresholds and
// ends, the line chart, the skeleton bridges (material copies, render queues, clip parameters) and
// the skeletal animation list.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "ListsFixture.h"
#include "client/ui/CrashLiner.h"
#include "client/ui/FrameAnimPlayer.h"
#include "client/ui/NumberLabelChange.h"
#include "client/ui/SkeletonAnimList.h"
#include "client/ui/SkeletonRendererWidgetClip.h"
#include "client/ui/SkeletonWidget.h"
#include "client/ui/TargetTrace.h"
#include "client/ui/UIEventHandle.h"
#include "client/ui/UITools.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/Resources.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// Describes n frames named f0, f1 and so on, each lasting delta seconds. The names match the atlas
// of SpriteObject, which has ten, so n should stay at 10 or below.
FrameAnimation Frames(int n, float delta, int loopTimes = 1, bool loop = false, float interval = 0) {
  FrameAnimation a;
  a.Name = "fx";
  a.width = 64;
  a.height = 48;
  a.LoopTimes = loopTimes;
  a.IsLoop = loop;
  a.LoopInterval = interval;
  for (int i = 0; i < n; ++i) a.Frames.push_back({"f" + std::to_string(i), delta});
  return a;
}

class FrameAnim : public liststest::ListsFixture {
 protected:
  // A sprite whose atlas holds f0..f9, with a player added while the object is inactive (as a
  // template sets its fields before it wakes) when `configure` is given.
  GameObject* SpriteObject(bool withSprite = true) {
    GameObject* atlasGo = GameObject::Create("Atlas", root->transform());
    auto* atlas = atlasGo->AddComponent<engine::ui::Atlas>();
    for (int i = 0; i < 10; ++i) atlas->spriteList.push_back({"f" + std::to_string(i), 0, 0, 8, 8});
    GameObject* go = GameObject::Create("Fx", root->transform());
    if (withSprite) go->AddComponent<engine::ui::Sprite>()->atlas = atlas;
    return go;
  }
  // Needs a sprite on go; an object made with SpriteObject(false) would dereference null here.
  std::string Shown(GameObject* go) { return go->GetComponent<engine::ui::Sprite>()->spriteName(); }
  // Runs frames of dt until the player ends (at most `limit` seconds); the sprite's changes in order.
  std::vector<std::string> RunToEnd(GameObject* go, FrameAnimPlayer* p, double dt, double limit, double* ended) {
    // Starts with the sprite shown now, so back() is valid from the first pass. Only changes are
    // added: a frame held over many updates counts once, and two equal names in a row would merge
    // into one.
    std::vector<std::string> seen{Shown(go)};
    double t = 0;
    while (t < limit && p->state != FrameAnimPlayState::End) {
      Frame(dt);
      t += dt;
      if (Shown(go) != seen.back()) seen.push_back(Shown(go));
    }
    *ended = t;
    return seen;
  }
};

// Two runs of three 0.1 s frames take 0.6 s. The end is seen on a 1/60 s step, so the tolerance of
// 0.04 leaves room for a little over two steps.
TEST_F(FrameAnim, ThreeFramesTwiceRunInOrderAndFinishOnce) {
  GameObject* go = SpriteObject();
  auto* p = go->AddComponent<FrameAnimPlayer>();
  int finished = 0;
  GameObject* finishedWith = nullptr;
  ASSERT_TRUE(p->Play(Frames(3, 0.1f, 2), [&](GameObject* g) {
    ++finished;
    finishedWith = g;
  }));
  EXPECT_EQ(go->GetComponent<engine::ui::Sprite>()->width(), 64) << "the description's size";
  double ended = 0;
  auto seen = RunToEnd(go, p, 1.0 / 60, 2, &ended);
  EXPECT_EQ(seen, (std::vector<std::string>{"f0", "f1", "f2", "f0", "f1", "f2"}));
  EXPECT_NEAR(ended, 0.6, 0.04);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(finishedWith, go);
  for (int i = 0; i < 30; ++i) Frame(1.0 / 60);
  EXPECT_EQ(finished, 1) << "once";

  // Runs are counted by the player: a replay runs twice again.
  p->Play();
  // The list begins with what is shown before the first update, so the expected f0 also proves
  // that Play() put the sprite back from f2 at once.
  seen = RunToEnd(go, p, 1.0 / 60, 2, &ended);
  EXPECT_EQ(seen, (std::vector<std::string>{"f0", "f1", "f2", "f0", "f1", "f2"}));
  EXPECT_EQ(finished, 2);
}

// Counted from the moment f2 appears: its own 0.1 s, the pause of 1.0 s, then 0.1 s for frame 0,
// which is not drawn. So f1 follows after 1.2 s, give or take two steps of 0.01 s. Without a
// pause, as in the test before, f0 does show again.
TEST_F(FrameAnim, TheLastFrameHoldsThroughTheLoopPauseAndFrameZerosTime) {
  GameObject* go = SpriteObject();
  auto* p = go->AddComponent<FrameAnimPlayer>();
  p->Play(Frames(3, 0.1f, 1, true, 1.0f));
  double t = 0, lastShown = -1, nextShown = -1;
  std::vector<std::string> afterLast;
  while (t < 3 && nextShown < 0) {
    Frame(0.01);
    t += 0.01;
    if (lastShown < 0 && Shown(go) == "f2") lastShown = t;
    // The first change after f2 sets nextShown and so ends the loop, which leaves exactly one name
    // in afterLast.
    if (lastShown >= 0 && Shown(go) != "f2") {
      afterLast.push_back(Shown(go));
      nextShown = t;
    }
  }
  ASSERT_GE(lastShown, 0);
  ASSERT_GE(nextShown, 0);
  EXPECT_NEAR(nextShown - lastShown, 0.1 + 1.0 + 0.1, 0.021);
  EXPECT_EQ(afterLast, std::vector<std::string>{"f1"}) << "frame 0 runs while the last one stays shown";
  EXPECT_EQ(p->state, FrameAnimPlayState::Playing) << "loops for ever";
}

// With no frame time to wait for, a whole run of three frames fits in one update. Three runs thus
// need four updates: one for the start delay and one for each run.
TEST_F(FrameAnim, FramesOfZeroLengthTakeOnePassPerUpdate) {
  GameObject* go = SpriteObject();
  auto* p = go->AddComponent<FrameAnimPlayer>();
  p->Play(Frames(3, 0, 3));
  Frame(0.01);  // the start delay (0) passes
  Frame(0.01);
  EXPECT_EQ(p->state, FrameAnimPlayState::Playing);
  EXPECT_EQ(p->runsDone(), 1);
  Frame(0.01);
  Frame(0.01);
  EXPECT_EQ(p->state, FrameAnimPlayState::End);

  // Play starts the count again from zero. Of the five updates the first goes to the start delay,
  // which leaves four runs, and IsLoop overrides the LoopTimes of 1.
  p->Play(Frames(3, 0, 1, true));
  for (int i = 0; i < 5; ++i) Frame(0.01);
  EXPECT_EQ(p->state, FrameAnimPlayState::Playing);
  EXPECT_EQ(p->runsDone(), 4);
}

// The object is inactive while the fields are set, because waking is what reads them. A player
// added to an active object would wake before it had a name or a description.
TEST_F(FrameAnim, TheStartDelayComesFirstAndATemplateSetUpPlaysByItself) {
  GameObject* go = SpriteObject();
  go->SetActive(false);
  auto* p = go->AddComponent<FrameAnimPlayer>();
  p->AnimationName = "Coins";
  p->StartDelay = 0.5f;
  p->SetConfigTextString(R"({"width": 32, "height": 32, "Frames": [{"Name": "f0", "Delta": 0.1}, {"Name": "f1", "Delta": 0.1}]})");
  int finished = 0;
  p->onFinish = [&](GameObject*) { ++finished; };
  go->SetActive(true);  // wakes: loads and, auto-playing, plays
  EXPECT_TRUE(p->isInited);
  EXPECT_EQ(p->state, FrameAnimPlayState::Ready);
  double t = 0, moved = -1;
  while (t < 2 && moved < 0) {
    Frame(0.01);
    t += 0.01;
    if (Shown(go) == "f1") moved = t;
  }
  // The state is Ready during the delay of 0.5 s; f0 then lasts 0.1 s, so f1 appears at about 0.6
  // s.
  EXPECT_NEAR(moved, 0.5 + 0.1, 0.021);
  // Another 0.2 s covers the 0.1 s of f1 but not a second run, so a description without LoopTimes
  // plays once.
  for (int i = 0; i < 20; ++i) Frame(0.01);
  EXPECT_EQ(finished, 1);
}

TEST_F(FrameAnim, SetUpFaultsAreLoggedAndThePlayerStaysIdle) {
  struct Case {
    const char* what;
    bool sprite;
    const char* name;
    const char* config;
    const char* log;
  };
  // Each row breaks one thing and leaves the rest valid, so the message tells which check stopped
  // the player. A null config means SetConfigTextString is not called at all.
  const Case cases[] = {
      {"no name", true, "", R"({"Frames": [{"Name": "f0"}]})", "FrameAnimPlayer.AnimationName must not be empty."},
      {"no description", true, "Coins", nullptr, "FrameAnimPlayer.Awake. Creating Animation Error."},
      {"a bad description", true, "Coins", R"({"Frames": 3})", "FrameAnimPlayer.Awake. Creating Animation Error."},
      {"no sprite", false, "Coins", R"({"Frames": [{"Name": "f0"}]})", "FrameAnimPlayer.Awake UISprite is not found."},
      {"no frames", true, "Coins", R"({"Frames": []})", "FrameAnimPlayer.Awake Frame is less then 1."},
  };
  for (const Case& c : cases) {
    // Two rows expect the same message, so lines left from an earlier row could satisfy a later
    // one.
    logged.clear();
    GameObject* go = SpriteObject(c.sprite);
    go->SetActive(false);
    auto* p = go->AddComponent<FrameAnimPlayer>();
    p->AnimationName = c.name;
    if (c.config) p->SetConfigTextString(c.config);
    go->SetActive(true);
    for (int i = 0; i < 3; ++i) Frame(0.1);
    EXPECT_TRUE(Logged(c.log)) << c.what;
    EXPECT_NE(p->state, FrameAnimPlayState::Playing) << c.what;
  }
}

// Covers text that is not JSON, a root that is not an object, a frame without a name, wrong value
// types and negative sizes or times. Parse answers each with an empty result.
TEST_F(FrameAnim, DescriptionsAreCheckedBeforeUse) {
  const char* refused[] = {
      "not json",
      "[1, 2]",
      R"({"Frames": {}})",
      R"({"Frames": [{"Delta": 0.1}]})",
      R"({"Frames": [{"Name": "a", "Delta": -0.1}]})",
      R"({"LoopTimes": "2"})",
      R"({"width": -1})",
      R"({"IsLoop": 1})",
      R"({"LoopInterval": -1})",
  };
  for (const char* text : refused) EXPECT_FALSE(FrameAnimation::Parse(text)) << text;
  std::string many = R"({"Frames": [)";
  // The <= makes kMaxFrames + 1 entries, one more than allowed.
  for (size_t i = 0; i <= FrameAnimation::kMaxFrames; ++i) many += std::string(i ? "," : "") + R"({"Name": "a"})";
  EXPECT_FALSE(FrameAnimation::Parse(many + "]}")) << "too many frames";

  auto a = FrameAnimation::Parse(R"({"Name": "x", "LoopTimes": 2, "EndRemove": true, "Frames": [{"Name": "a", "Delta": 0.25}]})");
  // ASSERT rather than EXPECT, as the lines below dereference the result.
  ASSERT_TRUE(a);
  EXPECT_EQ(a->LoopTimes, 2);
  EXPECT_TRUE(a->EndRemove);
  ASSERT_EQ(a->Frames.size(), 1u);
  EXPECT_FLOAT_EQ(a->Frames[0].Delta, 0.25f);
}

// Two frames of 0.05 s end after 0.1 s; the 0.4 s run here leaves ample time for the end to take
// effect.
TEST_F(FrameAnim, EndRemoveTakesTheAtlasAway) {
  GameObject* go = SpriteObject();
  auto* p = go->AddComponent<FrameAnimPlayer>();
  FrameAnimation a = Frames(2, 0.05f);
  a.EndRemove = true;
  p->Play(a);
  for (int i = 0; i < 20; ++i) Frame(0.02);
  EXPECT_EQ(p->state, FrameAnimPlayState::End);
  EXPECT_FALSE(go->GetComponent<engine::ui::Sprite>()->atlas);
}

// The ends reach event bindings ("OnFrameAnimFinish", "OnTraceAnimFinish") beside the scripts'
// own onFinish, which the bindings leave alone.
TEST_F(FrameAnim, EndsReachEventBindingsAndTheScriptsHandlers) {
  std::vector<std::string> heard;
  // The handler is shared by all bindings and captures the local list by reference, so it must be
  // cleared before the test returns. The pointer form of any_cast gives null for another type: a
  // frame animation's end arrives as its GameObject and a tracer's as an int code.
  UIEventHandle::objectHandle.Set([&](int, const std::any& a) {
    if (auto* g = std::any_cast<GameObject*>(&a)) heard.push_back("go " + (*g)->name());
    if (auto* n = std::any_cast<int>(&a)) heard.push_back("code " + std::to_string(*n));
  });
  GameObject* go = SpriteObject();
  auto* p = go->AddComponent<FrameAnimPlayer>();
  int own = 0;
  p->onFinish = [&](GameObject*) { ++own; };
  EXPECT_GT(UITools::AddEvtArg(go, "fx", "OnFrameAnimFinish"), 0);
  p->Play(Frames(1, 0.05f));
  for (int i = 0; i < 10; ++i) Frame(0.02);

  GameObject* flyer = GameObject::Create("Flyer");
  auto* trace = flyer->AddComponent<TargetTrace>();
  EXPECT_GT(UITools::AddEvtArg(flyer, "t", "OnTraceAnimFinish"), 0);
  // Start and target are the same transform, so the distance is zero and a single update brings
  // both codes, 1 for the announcement and 0 for the end.
  trace->Trace(go->transform(), go->transform(), false);
  Frame(0.02);
  EXPECT_EQ(heard, (std::vector<std::string>{"go Fx", "code 1", "code 0"}));
  EXPECT_EQ(own, 1);
  // Both the handler and the map of bindings are static and would otherwise reach into the next
  // test.
  UIEventHandle::objectHandle.Clear();
  UITools::UIEventHandleMap.clear();
}

// ---------------------------------------------------------------- NumberLabelChange

class CountingLabel : public liststest::ListsFixture {};

// The shown value is start + (to - start) * elapsed / time. Four steps of 0.125 s are half of one
// second, so 0 to 100 shows 50; nine steps pass the end and show 100. A time of 0 leaves the text
// as it was. In the last row a quarter of the way gives 4611686018427387903.5, shown without its
// fraction. The step of 0.125 is exact in binary, so the elapsed time adds no rounding.
TEST_F(CountingLabel, RollsOverTimeWithSixtyFourBitAmounts) {
  struct Case {
    const char* start;
    long long to;
    float time;
    int frames;  // of 0.125 s
    const char* shown;
    bool rolling;
  };
  const Case cases[] = {
      {"0", 100, 1, 4, "50", true},
      {"0", 100, 1, 9, "100", false},
      {"0", 100, 0, 4, "0", false},
      {"4000000000", 6000000000LL, 1, 4, "5000000000", true},
      {"-9000000000000", 9000000000000LL, 2, 8, "0", true},
      {"-9000000000000000000", 9000000000000000000LL, 2, 8, "0", true},  // the span exceeds 64 bits
      {"9223372036854775807", -9223372036854775807LL, 1, 2, "4611686018427387903", true},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("Chips", root->transform());
    auto* label = go->AddComponent<engine::ui::Label>();
    label->set_text(c.start);
    UITools::NumLabelChange(go, c.to, c.time);
    for (int i = 0; i < c.frames; ++i) Frame(0.125);
    EXPECT_EQ(label->text(), c.shown) << c.start << " -> " << c.to << " over " << c.time;
    // The roller may already be gone, and a missing one counts as not rolling.
    auto* roller = go->GetComponent<NumberLabelChange>();
    EXPECT_EQ(roller && roller->isChanging, c.rolling) << c.start << " -> " << c.to;
    // The row with time 0 is left out: nothing is claimed about whether it has a roller.
    if (!c.rolling && c.time > 0) {
      EXPECT_EQ(roller, nullptr) << "done: the roller goes";
    }
    // Removes the label at once, so that one still rolling does not run on beside the later rows.
    engine::DestroyImmediate(go);
  }
}

// ---------------------------------------------------------------- TargetTrace

class Tracer : public liststest::ListsFixture {
 protected:
  // The target stands at (1, -1, 0), which the distances in the tests are measured from. The codes
  // list keeps the order of the tracer's calls: 1 when it comes near, 0 when the flight ends.
  void SetUp() override {
    ListsFixture::SetUp();
    start = GameObject::Create("Start");
    target = GameObject::Create("Target");
    target->transform()->set_position({1, -1, 0});
    flyer = GameObject::Create("Flyer");
    trace = flyer->AddComponent<TargetTrace>();
    trace->onFinish = [this](int code) { codes.push_back(code); };
  }
  GameObject *start = nullptr, *target = nullptr, *flyer = nullptr;
  TargetTrace* trace = nullptr;
  std::vector<int> codes;
};

// Trace places the flyer at the start, 1.11 - 1 = 0.11 from the target: inside the notify distance
// of 0.12 but outside the destroy distance of 0.1. That gap lets the two events be seen apart.
TEST_F(Tracer, AnnouncesWithinNotifyDistanceAndEndsWithinDestroyDistance) {
  start->transform()->set_position({1.11f, -1, 0});
  trace->startSpeed = 0;  // hold still: the distances decide
  trace->Trace(start->transform(), target->transform(), false);
  Frame(0.02);
  EXPECT_EQ(codes, std::vector<int>{1}) << "within 0.12: announced";
  EXPECT_TRUE(trace->flying());
  Frame(0.02);
  EXPECT_EQ(codes, std::vector<int>{1}) << "announced once";
  // Moved by hand to a distance of 0.09, since a speed of zero would never close the gap.
  flyer->transform()->set_position({1.09f, -1, 0});
  Frame(0.02);
  EXPECT_EQ(codes, (std::vector<int>{1, 0})) << "within 0.1: ends";
  EXPECT_FALSE(flyer->activeSelf());
}

// Start and target coincide, so the direction between them has no length. Normalising it
// carelessly would give NaN, which the isfinite checks would catch.
TEST_F(Tracer, AFlightStartingAtItsTargetArrivesAtOnce) {
  start->transform()->set_position(target->transform()->position());
  trace->Trace(start->transform(), target->transform(), false);
  Frame(0.02);
  EXPECT_EQ(codes, (std::vector<int>{1, 0}));
  Vector3 p = flyer->transform()->position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_FALSE(flyer->activeSelf());

  // The Ref turns null once the object is destroyed, whereas the raw flyer pointer would dangle.
  // The third argument of Trace decides between destroying the flyer and, as above, only
  // deactivating it.
  engine::Ref<GameObject> alive(flyer);
  trace->Trace(start->transform(), target->transform(), true);  // activates it again
  Frame(0.02);
  EXPECT_EQ(codes, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_FALSE(alive) << "auto-destroyed at the end of the frame";
}

// The flight covers about 2.83 units, from (-1, 1) to (1, -1), and has to arrive through its own
// steering.
TEST_F(Tracer, AFlightHomesInAndEndsWhenItsTargetGoes) {
  start->transform()->set_position({-1, 1, 0});
  trace->Trace(start->transform(), target->transform(), false);
  EXPECT_EQ(flyer->transform()->localEulerAngles().y, 180);
  // Stops at the second code; 500 updates of 0.02 s are the limit of 10 s.
  for (int i = 0; i < 500 && codes.size() < 2; ++i) Frame(0.02);
  EXPECT_EQ(codes, (std::vector<int>{1, 0})) << "arrived within 10 s";
  EXPECT_LE(Vector3::Distance(flyer->transform()->position(), target->transform()->position()), 0.1f);

  codes.clear();
  flyer->SetActive(true);
  trace->Trace(start->transform(), target->transform(), false);
  // One update puts the new flight under way, far from the target. When the target is then
  // destroyed, only code 0 comes: the flight ends without an announcement.
  Frame(0.02);
  engine::DestroyImmediate(target);
  Frame(0.02);
  EXPECT_EQ(codes, std::vector<int>{0});
  EXPECT_FALSE(flyer->activeSelf());
  ASSERT_NE(trace->aimPoint(), nullptr);
  // Taken while the tracer lives, because trace is no longer valid after the flyer is destroyed.
  // The update below gives the aim point time to go too.
  engine::Ref<GameObject> aim(trace->aimPoint());
  engine::DestroyImmediate(flyer);
  Frame();
  EXPECT_FALSE(aim) << "the aim point goes with the tracer";
}

// ---------------------------------------------------------------- CrashLiner

class LineChart : public liststest::ListsFixture {};

// Twenty points divide the way from s to e, and the first lies one step past s: 10 / 20 = 0.5 and
// 5 / 20 = 0.25. The z is set to -1 whatever is given. The x distance is taken without its sign,
// so the second row, from 10 to 0, runs right from 10.5 to 20.
TEST_F(LineChart, GeneratedAndAddedPointsReachTheLineRenderer) {
  GameObject* go = GameObject::Create("Chart");
  auto* line = go->AddComponent<engine::LineRenderer>();
  auto* chart = go->AddComponent<CrashLiner>();
  struct Case {
    Vector3 s, e;
    Vector3 first, last;
  };
  const Case cases[] = {
      {{0, 0, 0}, {10, 5, 0}, {0.5f, 0.25f, -1}, {10, 5, -1}},
      {{10, 0, 0}, {0, 5, 0}, {10.5f, 0.25f, -1}, {20, 5, -1}},
  };
  for (const Case& c : cases) {
    chart->GenerateListPoint(c.s, c.e);
    ASSERT_EQ(line->positionCount(), 20);
    EXPECT_EQ(line->GetPosition(0), c.first);
    EXPECT_EQ(line->GetPosition(19), c.last);
    EXPECT_FLOAT_EQ(line->startWidth, 0.2f);
    EXPECT_FLOAT_EQ(line->endWidth, 0.2f);
  }
  chart->GenerateListPoint({3, 0, 0}, {3, 9, 0});
  EXPECT_EQ(line->positionCount(), 20) << "equal x: nothing changes";

  // Empties the 20 generated points first, so that the count below covers only the added ones.
  chart->ClearLinerData();
  EXPECT_EQ(line->positionCount(), 0);
  chart->AddListPoint(1, 2);
  chart->AddListPoint(1, 2);
  chart->AddListPoint(3, 4);
  ASSERT_EQ(line->positionCount(), 2) << "a repeated point is ignored";
  EXPECT_EQ(line->GetPosition(1), (Vector3{3, 4, -1}));
}

// ---------------------------------------------------------------- skeleton bridges

class SkeletonBridges : public liststest::ListsFixture {
 protected:
  // One atlas with two pages gives two materials. Call this before adding a widget or clip
  // component, which looks for the skeleton when it is added.
  engine::anim::SkeletonAnimation* Skeleton(GameObject* go) {
    auto* s = go->AddComponent<engine::anim::SkeletonAnimation>();
    s->atlases.push_back({"hero", {"hero.png", "hero2.png"}, "Skeleton/Default", {}});
    s->animations = {{"idle", 1.0f}, {"win", 0.5f}};
    return s;
  }
};

// The widget gives the skeleton copies of its atlas materials, named with "[temp]", so that
// setting a render queue on them does not touch the shared ones. The sprite at depth 0 comes
// before the widget at depth 1 and pushes it to a later queue than the panel's first.
TEST_F(SkeletonBridges, TheWidgetDrawsWithCopiesAtItsDrawCallsQueue) {
  GameObject* panelGo = GameObject::Create("Panel", root->transform());
  panelGo->AddComponent<engine::ui::Panel>();
  GameObject* back = GameObject::Create("Back", panelGo->transform());
  auto* sprite = back->AddComponent<engine::ui::Sprite>();
  sprite->set_depth(0);
  GameObject* go = GameObject::Create("Hero", panelGo->transform());
  auto* skeleton = Skeleton(go);
  auto* w = go->AddComponent<SkeletonWidget>();
  w->set_depth(1);

  auto drawn = skeleton->DrawMaterials();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0]->name(), "[temp]hero.png");
  EXPECT_EQ(drawn[1]->name(), "[temp]hero2.png");
  EXPECT_EQ(w->material(), drawn[0]);
  EXPECT_EQ(w->shader(), drawn[0]->shader());

  Frame();  // the skeleton is drawn after the updates: its materials take the widget's queue
  // Stays -1 if the widget is missing from the draw list, which fails the ASSERT below.
  int queue = -1;
  for (const auto& e : engine::ui::BuildDrawList())
    if (e.widget == w) queue = e.renderQueue;
  ASSERT_GT(queue, engine::ui::Panel::kFirstRenderQueue) << "after the sprite's draw call";
  for (const auto& m : skeleton->DrawMaterials()) EXPECT_EQ(m->renderQueue(), queue) << m->name();
  for (const auto& m : skeleton->AtlasMaterials()) EXPECT_NE(m->renderQueue(), queue) << "the shared ones stay";

  // Switching the copies off hands the shared materials back to both skeleton and widget;
  // switching them on again brings copies under the same names.
  w->SetIsTempMat(false);
  EXPECT_EQ(skeleton->DrawMaterials(), skeleton->AtlasMaterials());
  EXPECT_EQ(w->material(), skeleton->AtlasMaterials()[0]);
  w->SetIsTempMat(true);
  EXPECT_EQ(skeleton->DrawMaterials()[0]->name(), "[temp]hero.png");

  w->set_alpha(0.25f);
  EXPECT_FLOAT_EQ(skeleton->skeletonColor.a, 0.25f);

  std::vector<Vector3> verts;
  std::vector<Vector2> uvs;
  std::vector<engine::Color> cols;
  // The quad is fixed, with y at 0 for each corner, so it has no height in the x-y plane.
  w->OnFill(verts, uvs, cols);
  EXPECT_EQ(verts, (std::vector<Vector3>{{1, 0, 1}, {1, 0, -1}, {-1, 0, 1}, {-1, 0, -1}}));
  EXPECT_EQ(uvs, (std::vector<Vector2>{{1, 1}, {1, 0}, {0, 1}, {0, 0}}));
  EXPECT_EQ(cols.size(), 4u);

  logged.clear();
  // A widget without a skeleton beside it reports the lack as soon as it is added.
  GameObject::Create("Bare", panelGo->transform())->AddComponent<SkeletonWidget>();
  EXPECT_TRUE(Logged("skeletonRenderer == null"));
}

// The range is (-x / z, -y / w, 1 / z, 1 / w) of the region: -10 / 100 = -0.1, -20 / 50 = -0.4,
// then 0.01 and 0.02. The first argument value is 100 / 4 = 25, while a softness of 0 gives 1000
// in place of a division by zero. The angle of 90 degrees gives the pair -1 and 0.
TEST_F(SkeletonBridges, ClipParametersFollowTheFormulas) {
  GameObject* go = GameObject::Create("Hero", root->transform());
  Skeleton(go);
  auto* clip = go->AddComponent<SkeletonRendererWidgetClip>();
  ASSERT_EQ(clip->_customMaterials.size(), 2u);
  const engine::Material* copy = clip->_customMaterials[0].second.get();
  clip->SetClipping(0, {1, 2}, {10, 20, 100, 50}, {4, 0}, 90);
  auto near = [](Vector4 a, Vector4 b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f &&
           std::fabs(a.w - b.w) < 1e-5f;
  };
  EXPECT_TRUE(near(clip->GetVector(copy, "_ClipOffset0"), {1, 2, 0, 0}));
  EXPECT_TRUE(near(clip->GetVector(copy, "_ClipRange0"), {-0.1f, -0.4f, 0.01f, 0.02f}));
  EXPECT_TRUE(near(clip->GetVector(copy, "_ClipArgs0"), {25, 1000, -1, 0})) << "softness 0: sharp";
  // Index 3 is past the last set, so the call is ignored and the vector reads as zeros.
  clip->SetClipping(3, {1, 2}, {10, 20, 100, 50}, {4, 0}, 90);  // only three sets of parameters
  EXPECT_TRUE(near(clip->GetVector(copy, "_ClipOffset3"), {0, 0, 0, 0}));
}

// Set 0 belongs to the nearest panel and set 1 to the one around it; two clipping panels select
// the shader ending in 2. The ranges use half sizes: the inner 200 gives 1 / (100 * s) = 3.6, and
// the outer 400 x 600 gives 1.8 and 1.2. The softness ratio, 100 / 10 = 10, does not depend on the
// scale.
TEST_F(SkeletonBridges, EachClippingPanelAboveGivesItsRegionInScreenUnits) {
  GameObject* outer = GameObject::Create("Outer", root->transform());
  auto* po = outer->AddComponent<engine::ui::Panel>();
  po->clipping = engine::ui::Clipping::SoftClip;
  po->set_baseClipRegion({0, 0, 400, 600});
  GameObject* inner = GameObject::Create("Inner", outer->transform());
  inner->transform()->set_localPosition({100, 0, 0});
  auto* pi = inner->AddComponent<engine::ui::Panel>();
  pi->clipping = engine::ui::Clipping::SoftClip;
  pi->set_baseClipRegion({0, 0, 200, 200});
  pi->clipSoftness = {10, 0};
  GameObject* go = GameObject::Create("Hero", inner->transform());
  Skeleton(go);
  auto* clip = go->AddComponent<SkeletonRendererWidgetClip>();
  Frame();
  const engine::Material* copy = clip->_customMaterials[0].second.get();
  EXPECT_EQ(copy->shader()->name(), "Hidden/Unlit/Skeleton 2");
  // 1280 x 720 on a 1280 x 720 root: s = 2 / 720.
  const float s = 2.0f / 720;
  Vector4 inRange = clip->GetVector(copy, "_ClipRange0");
  EXPECT_NEAR(inRange.z, 1 / (100 * s), 1e-3);
  Vector4 outRange = clip->GetVector(copy, "_ClipRange1");
  EXPECT_NEAR(outRange.z, 1 / (200 * s), 1e-3);
  EXPECT_NEAR(outRange.w, 1 / (300 * s), 1e-3);
  EXPECT_NEAR(clip->GetVector(copy, "_ClipArgs0").x, 10.0f, 1e-3) << "half width over softness";
  Vector3 innerAt = inner->transform()->position();
  // The offset is the negated panel position: 100 * s is about 0.278, so about -0.278 is expected.
  EXPECT_NEAR(clip->GetVector(copy, "_ClipOffset0").x, -innerAt.x, 1e-6);

  // Turning clipping off also withdraws the material overrides from the skeleton.
  clip->SetIsClip(false);
  EXPECT_TRUE(go->GetComponent<engine::anim::SkeletonAnimation>()->customMaterialOverride.empty());
}

// Each entry holds a name, a delay and a loop flag. The 31 updates make 0.31 s, past the 0.2 s
// delay but well short of idle's 1.0 s, so the queued clip does not wait for the loop to finish.
TEST_F(SkeletonBridges, TheAnimationListPlaysItsFirstEntryAndQueuesTheRest) {
  GameObject* go = GameObject::Create("Hero", root->transform());
  auto* skeleton = Skeleton(go);
  auto* list = go->AddComponent<SkeletonAnimList>();
  list->list = {{"idle", 0, true}, {"win", 0.2f, false}};
  Frame(0.01);
  EXPECT_EQ(skeleton->AnimationName(), "idle");
  for (int i = 0; i < 30; ++i) Frame(0.01);
  EXPECT_EQ(skeleton->AnimationName(), "win") << "queued after the looping one, after its delay";

  GameObject* other = GameObject::Create("Other", root->transform());
  auto* quiet = Skeleton(other);
  other->AddComponent<SkeletonAnimList>();
  // Cleared after the component is added, so only lines from the update itself count.
  logged.clear();
  Frame(0.01);
  EXPECT_EQ(quiet->AnimationName(), "") << "an empty list does nothing";
  EXPECT_TRUE(logged.empty());
}

}  // namespace
