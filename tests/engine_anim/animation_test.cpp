// The clip animation component and its real-time companion on the manual clock: wrap modes, child
// paths, several properties of one object, play/stop, sampling by hand, paused games, templates.
#include <cmath>
#include <limits>

#include "AnimTest.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace engine::anim;
using animtest::AnimTest;
using animtest::Slide;

namespace {

// Plays small generated clips on game objects and reads the result back from transforms, widgets
// and panels. The world tests build their objects, give clips to an Animation and call Play, then
// move time on in one of two ways: Frame steps the manual clock and runs a player frame, while
// setting a state's time and calling Sample poses the object at once. The curves built in code are
// straight lines, so an expected position is a simple share of the clip's end value. The clock,
// the time scale and the resource root are shared within a test, which makes the order of calls
// matter.
float X(GameObject* go) { return go->transform()->localPosition().x; }

}  // namespace

// The four moments separate the looping modes from the holding ones: at 1.25 s a loop is back at
// 0.25 (x 2.5), ping-pong is on its way back at 0.75 (x 7.5) and the rest hold x 10. Once and
// ClampForever give the same positions, so playingAtEnd is what tells them apart.
TEST_F(AnimTest, EachWrapModeOnGameTime) {
  // x goes 0 -> 10 over 1 s; frames of 0.25 s. The frame after Play samples time 0.
  struct Case {
    WrapMode mode;
    float at[4];  // x after 0.5, 1.25, 1.75 and 2.5 s of play
    bool playingAtEnd;
  };
  const Case cases[] = {
      {WrapMode::Once, {5, 10, 10, 10}, false},       // ends on its last pose and stops
      {WrapMode::Loop, {5, 2.5f, 7.5f, 5}, true},
      {WrapMode::PingPong, {5, 7.5f, 2.5f, 5}, true},
      {WrapMode::ClampForever, {5, 10, 10, 10}, true},  // holds the end and keeps playing
      {WrapMode::Default, {5, 10, 10, 10}, false},    // a clip that leaves it open plays once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Drops the previous case's mover, so each mode plays in a world of its own.
    Player::ResetWorld();
    GameObject* go = GameObject::Create("mover");
    auto* anim = go->AddComponent<Animation>();
    anim->AddClip(Slide("slide", 10, 1, c.mode));
    // Starts x off the curve and y away from zero: the first frame has to pull x from -1 to 0 and
    // leave y at 4.
    go->transform()->set_localPosition({-1, 4, 0});
    ASSERT_TRUE(anim->Play("slide"));
    Frame(0.25);
    EXPECT_FLOAT_EQ(X(go), 0);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().y, 4) << "only the animated channel changes";
    // Counted in frames after the one that sampled time 0: 2, 5, 7 and 10 frames of 0.25 s are
    // 0.5, 1.25, 1.75 and 2.5 s. The frame counter carries over between checks, so each wait runs
    // just the frames still missing.
    const int checkAt[] = {2, 5, 7, 10};
    int frame = 0;
    for (int i = 0; i < 4; ++i) {
      while (frame < checkAt[i]) {
        Frame(0.25);
        ++frame;
      }
      EXPECT_NEAR(X(go), c.at[i], 1e-4) << "after " << frame * 0.25 << " s";
    }
    EXPECT_EQ(anim->IsPlaying("slide"), c.playingAtEnd);
    if (!c.playingAtEnd) {
      // The rewind touches the state and not the object: x was just read as 10 although the
      // state's time is 0 again.
      EXPECT_EQ(anim->GetState("slide")->time, 0) << "a finished clip rewinds";
    }
  }
}

// WrapTime is a static function of its arguments, so this needs neither the fixture nor a world.
TEST(WrapTime, EdgesOfEachMode) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    WrapMode mode;
    float time, length, expected;
  };
  // Ping-pong repeats after twice the length: with length 2, time 4 is back at 0, and -0.5 counts
  // as 3.5, which folds to 0.5. At exactly the length a loop has already restarted at 0 while
  // ping-pong stands at its far end, 2. A zero length, a NaN and an infinite time in a repeating
  // mode give 0, but clamping positive infinity still gives the end.
  const Case cases[] = {
      {WrapMode::Loop, 2.0f, 2, 0},        {WrapMode::Loop, -0.5f, 2, 1.5f},
      {WrapMode::PingPong, 2.0f, 2, 2},    {WrapMode::PingPong, 4.0f, 2, 0},
      {WrapMode::PingPong, -0.5f, 2, 0.5f}, {WrapMode::Once, -1, 2, 0},
      {WrapMode::ClampForever, 9, 2, 2},   {WrapMode::Loop, 1, 0, 0},
      {WrapMode::Loop, inf, 2, 0},         {WrapMode::PingPong, -inf, 2, 0},
      {WrapMode::ClampForever, inf, 2, 2}, {WrapMode::Once, std::nanf(""), 2, 0},
  };
  // The finite times here are exact in binary, so plain equality needs no tolerance; a NaN result
  // would fail too, as NaN equals nothing.
  for (const auto& c : cases)
    EXPECT_EQ(Animation::WrapTime(c.time, c.length, c.mode), c.expected)
        << static_cast<int>(c.mode) << " at " << c.time << " of " << c.length;
}

// Clip time advances by real seconds times the time scale times the state's speed, and the wrap
// mode comes from the component when the clip has none of its own.
TEST_F(AnimTest, ComponentWrapModeSpeedAndTimeScale) {
  GameObject* go = GameObject::Create("mover");
  auto* anim = go->AddComponent<Animation>();
  anim->wrapMode = WrapMode::Loop;  // for clips that leave it open
  anim->AddClip(Slide("slide", 10, 1));
  anim->Play("slide");
  anim->GetState("slide")->speed = 0.5f;
  Frame(0.25);
  // The frame before this loop sampled time 0 and does not count. Six more give 1.5 s x 0.5 = 0.75
  // s of clip, hence x 7.5.
  for (int i = 0; i < 6; ++i) Frame(0.25);  // 1.5 s at half speed
  EXPECT_NEAR(X(go), 7.5f, 1e-4);
  EXPECT_NEAR(anim->GetState("slide")->normalizedTime(), 0.75f, 1e-5);
  Time::set_timeScale(0);
  for (int i = 0; i < 4; ++i) Frame(0.25);
  EXPECT_NEAR(X(go), 7.5f, 1e-4) << "game time stands still";
  Time::set_timeScale(2);
  Frame(0.125);  // double game speed, half clip speed: 0.125 s of clip
  EXPECT_NEAR(X(go), 8.75f, 1e-4);
  // 0.25 s x 2 x 0.5 adds 0.25 s to the 0.875 s reached so far; 1.125 wraps to 0.125, hence x
  // 1.25.
  Frame(0.25);
  EXPECT_NEAR(X(go), 1.25f, 1e-4) << "loops past the end";
  EXPECT_TRUE(anim->IsPlaying());
}

// One clip on the root drives three objects. Paths are relative to the object holding the
// Animation, and an empty path means that object itself.
TEST_F(AnimTest, CurvesReachChildrenByPathAndShareAnObjectsValues) {
  GameObject* root = GameObject::Create("root");
  GameObject* arm = GameObject::Create("Arm", root->transform());
  GameObject* hand = GameObject::Create("Hand", arm->transform());
  hand->transform()->set_localPosition({1, 7, 3});
  auto clip = std::make_shared<AnimationClip>();
  clip->set_name("wave");
  clip->set_length(2);
  clip->SetCurve("Arm/Hand", "localPosition.x", AnimationCurve::Line(0, 0, 2, 4));
  clip->SetCurve("Arm/Hand", "localPosition.z", AnimationCurve::Line(0, 0, 2, -8));
  clip->SetCurve("Arm", "localEulerAngles.z", AnimationCurve::Line(0, 0, 2, 90));
  clip->SetCurve("", "localScale.y", AnimationCurve::Line(0, 1, 2, 3));
  // A number drives an on/off property: the object is active while the curve is at one half or
  // above. The curve gives 0.75 at 0.5 s, 0.25 at 1.5 s and 0.875 at 0.25 s.
  clip->SetCurve("Arm/Hand", "active", AnimationCurve::Line(0, 1, 2, 0));
  // This curve and the next have no target, the first for want of a child and the second for want
  // of a property. They must not keep the other curves from being applied.
  clip->SetCurve("Arm/Gone", "localPosition.x", AnimationCurve::Line(0, 0, 1, 1));
  clip->SetCurve("", "colour.q", AnimationCurve::Line(0, 0, 1, 1));
  auto* anim = root->AddComponent<Animation>();
  anim->AddClip(clip);

  // Capturing begins before the clip is first played, so the message is caught whether binding
  // happens in Play or in Sample. Three samples follow, and the message must still appear once.
  LogCapture log;
  anim->Play("wave");
  // A quarter of the 2 s clip: z is -8 x 0.25 = -2, the arm's angle 90 x 0.25 = 22.5 and the scale
  // 1 + 2 x 0.25 = 1.5.
  anim->GetState("wave")->time = 0.5f;
  anim->Sample();
  EXPECT_NEAR(hand->transform()->localPosition().x, 1, 1e-4);
  EXPECT_NEAR(hand->transform()->localPosition().y, 7, 1e-6) << "y is not animated";
  EXPECT_NEAR(hand->transform()->localPosition().z, -2, 1e-4) << "x and z are written together";
  EXPECT_NEAR(arm->transform()->localEulerAngles().z, 22.5f, 1e-3);
  EXPECT_NEAR(root->transform()->localScale().y, 1.5f, 1e-4);
  EXPECT_NEAR(root->transform()->localScale().x, 1, 1e-6);
  EXPECT_TRUE(hand->activeSelf());
  EXPECT_EQ(anim->GetState("wave")->time, 0.5f) << "Sample does not advance";

  anim->GetState("wave")->time = 1.5f;  // the active curve is below one half from 1 s on
  anim->Sample();
  EXPECT_FALSE(hand->activeSelf());
  anim->GetState("wave")->time = 0.25f;
  anim->Sample();
  EXPECT_TRUE(hand->activeSelf()) << "an inactive child is still found and switched back on";
  EXPECT_EQ(log.Count("clip 'wave' animates nothing at Arm/Gone:localPosition.x, :colour.q"), 1)
      << "what a clip cannot reach is told once\n" << log.All();
}

// Each name has its own state with its own time, even when two names share a clip.
TEST_F(AnimTest, PlayStopAndClipsByName) {
  GameObject* go = GameObject::Create("mover");
  auto* anim = go->AddComponent<Animation>();
  auto a = Slide("a", 10, 1, WrapMode::Loop);
  anim->AddClip(a);
  anim->AddClip(a, "again");  // one clip under two names
  anim->AddClip(Slide("b", -10, 1, WrapMode::Loop));
  EXPECT_EQ(anim->GetClipCount(), 3);
  EXPECT_EQ(anim->GetClip("again"), a.get());
  EXPECT_FALSE(anim->IsPlaying());

  anim->Play("a");
  Frame(0.25);
  Frame(0.25);
  EXPECT_TRUE(anim->IsPlaying("a"));
  EXPECT_NEAR(X(go), 2.5f, 1e-4);
  anim->Play("b");  // stops and rewinds the other
  EXPECT_FALSE(anim->IsPlaying("a"));
  EXPECT_EQ(anim->GetState("a")->time, 0);
  Frame(0.25);
  Frame(0.25);
  EXPECT_NEAR(X(go), -2.5f, 1e-4);
  // The next frame must carry on from 0.25 s to 0.5 s, hence x -5; a rewind would put x back at 0.
  anim->Play("b");  // already playing: no rewind
  Frame(0.25);
  EXPECT_NEAR(X(go), -5, 1e-4);
  anim->Stop("b");
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_EQ(anim->GetState("b")->time, 0);
  Frame(0.25);
  EXPECT_NEAR(X(go), -5, 1e-4) << "a stopped animation leaves the object as it was";

  // Play keeps a time set beforehand on a stopped state. The first frame then samples that time
  // without advancing it, so x is 5 and not 7.5.
  anim->GetState("again")->time = 0.5f;  // start part-way
  anim->Play("again");
  Frame(0.25);
  EXPECT_NEAR(X(go), 5, 1e-4);
  anim->Stop();
  EXPECT_FALSE(anim->IsPlaying());

  LogCapture log;
  EXPECT_FALSE(anim->Play("missing"));
  EXPECT_TRUE(log.Has(LogType::Warning, "Animation on 'mover': no clip named 'missing' to play"));
  anim->AddClip(nullptr, "none");
  EXPECT_TRUE(log.Contains("AddClip without a clip (none)"));
  EXPECT_EQ(anim->GetClipCount(), 3);
  anim->RemoveClip("b");
  EXPECT_EQ(anim->GetClip("b"), nullptr);
  // Removing by clip takes out both names it was added under, "a" and "again", which empties the
  // component. The local shared pointer keeps the clip alive for the call.
  anim->RemoveClip(a.get());
  EXPECT_EQ(anim->GetClipCount(), 0);
}

// Two objects play equal clips, one with the companion and one without, so the pause shows what
// the companion adds.
TEST_F(AnimTest, RealTimeAnimationRunsThePausedGameOnUnscaledTime) {
  GameObject* go = GameObject::Create("mover");
  auto* anim = go->AddComponent<Animation>();
  anim->AddClip(Slide("slide", 10, 2, WrapMode::Loop));
  auto* still = GameObject::Create("still")->AddComponent<Animation>();  // no real-time companion
  still->AddClip(Slide("slide", 10, 2, WrapMode::Loop));
  // Added after the Animation, which it has already picked up when AddComponent returns.
  auto* realTime = go->AddComponent<RealTimeAnimation>();
  EXPECT_EQ(realTime->mAnim.get(), anim) << "takes the object's animation";
  anim->Play("slide");
  still->Play("slide");

  Frame(0.25);
  Frame(0.25);
  EXPECT_NEAR(X(go), 1.25f, 1e-4);
  EXPECT_EQ(realTime->time, 0) << "does nothing while the game runs";

  Time::set_timeScale(0);
  for (int i = 0; i < 5; ++i) Frame(0.5);  // each frame is longer than the longest game frame
  EXPECT_NEAR(realTime->time, 2.5f, 1e-5);
  // The counted time replaces the state's time and is not added to it: the 0.25 s played before
  // the pause is gone, otherwise this would be 2.75. The state keeps the unwrapped 2.5, and
  // wrapping to 0.5 happens when the curve is sampled.
  EXPECT_NEAR(anim->GetState("slide")->time, 2.5f, 1e-5) << "states are put at the counted time";
  EXPECT_NEAR(X(go), 2.5f, 1e-4) << "2.5 s into a 2 s loop";
  EXPECT_NEAR(X(still->gameObject()), 1.25f, 1e-4) << "the other animation waits for game time";

  Player::ResetWorld();
  auto* lonely = GameObject::Create("lonely")->AddComponent<RealTimeAnimation>();
  Frame(0.5);
  EXPECT_FALSE(lonely->enabled()) << "without an animation it switches itself off";
}

TEST_F(AnimTest, WidgetAlphaAndColourThroughTheToolkitsProperties) {
  GameObject* root = GameObject::Create("root");
  auto* widget = GameObject::Create("Icon", root->transform())->AddComponent<ui::Widget>();
  auto* panel = GameObject::Create("Fade", root->transform())->AddComponent<ui::Panel>();
  auto clip = std::make_shared<AnimationClip>();
  clip->set_name("glow");
  clip->SetCurve("Icon", "alpha", AnimationCurve::Line(0, 1, 1, 0));
  // Writes one channel of the colour that the alpha curve also changes, so neither write may undo
  // the other: at 0.5 s, g is 0.75 and a is 0.5 while r stays 1.
  clip->SetCurve("Icon", "color.g", AnimationCurve::Line(0, 1, 1, 0.5f));
  clip->SetCurve("Fade", "alpha", AnimationCurve::Line(0, 0, 1, 1));
  auto* anim = root->AddComponent<Animation>();
  anim->AddClip(clip);
  anim->Play("glow");
  anim->GetState("glow")->time = 0.5f;
  anim->Sample();
  EXPECT_NEAR(widget->alpha(), 0.5f, 1e-4);
  EXPECT_NEAR(widget->color().g, 0.75f, 1e-4);
  EXPECT_NEAR(widget->color().r, 1, 1e-6);
  EXPECT_NEAR(widget->color().a, 0.5f, 1e-4) << "alpha and colour's a are one value";
  EXPECT_NEAR(panel->alpha(), 0.5f, 1e-4) << "an object without a widget fades its panel";
}

TEST_F(AnimTest, TemplatesCarryClipsByStorePath) {
  testsupport::TempDir dir;
  dir.Write("Anim/Pulse.anim.json",
            R"({"wrapMode": "loop", "curves": [{"property": "localScale.x", "keys": [[0, 1], [1, 2]]}]})");
  dir.Write("Anim/Spin.anim.json", R"({"curves": [{"property": "localEulerAngles.z", "keys": [[0, 0], [1, 90]]}]})");
  // The root must be set before the template is instantiated, because its clip fields are store
  // paths looked up while the object is built.
  Resources::SetRoot(dir.path());
  Json form = Json::parse(R"({"name": "Heart", "components": [{"type": "Animation",
      "fields": {"clip": "Anim/Pulse", "clips": ["Anim/Spin", "Anim/Missing"]}}]})");
  LogCapture log;
  GameObject* go = InstantiateJson(form, nullptr, "test");
  ASSERT_TRUE(go);
  auto* anim = go->GetComponent<Animation>();
  ASSERT_TRUE(anim);
  // A missing clip costs an error but not the object: the other two clips are still there.
  EXPECT_TRUE(log.Has(LogType::Error, "Animation on 'Heart': no clip at Anim/Missing"));
  EXPECT_EQ(anim->GetClipCount(), 2);
  ASSERT_TRUE(anim->defaultClip());
  EXPECT_EQ(anim->defaultClip()->name(), "Pulse");
  EXPECT_TRUE(anim->GetClip("Spin"));
  Frame(0.25);  // starts playing the default clip
  Frame(0.25);
  EXPECT_TRUE(anim->IsPlaying("Pulse"));
  EXPECT_FALSE(anim->IsPlaying("Spin"));
  // At a quarter of the way, easing with flat tangents gives 3 x 0.25^2 - 2 x 0.25^3 = 0.15625 on
  // top of the starting 1; a straight line would give 1.25.
  EXPECT_NEAR(go->transform()->localScale().x, 1.15625f, 1e-4);  // keys without tangents ease in and out

  // The store root is still set here, so clip paths in the serialized form can be found again for
  // the copy.
  GameObject* copy = Instantiate(go);  // through the serialized form
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetComponent<Animation>()->GetClipCount(), 2);
  Resources::SetRoot("");
}
