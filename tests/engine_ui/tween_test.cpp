/*
 * Runs tweens frame by frame on a manual clock and compares the values they write with
 * hand-computed ones. Most tests use a position tween whose x goes linearly from 0 to 100 in one
 * second, so x reads as the percentage of the run completed. They cover delay, repeat styles, time
 * scale, reversing and restarting, and the later ones check that each kind of tween starts from
 * the current value of its target.
 */
#include <cmath>
#include <string>
#include <vector>

#include "UiTest.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextureWidget.h"
#include "engine/ui/Tweens.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Frames are a quarter second long, so every sampled time is exact in binary.
constexpr double kStep = 0.25;

class Tweens : public uitest::UiTest {
 protected:
  // The time scale is static state, so a test that stopped or doubled it would otherwise affect
  // the ones after it.
  void TearDown() override {
    Time::set_timeScale(1);
    UiTest::TearDown();
  }
  // A position tween on a fresh object running x from 0 to 100 over one second.
  TweenPosition* Mover(Tweener::Style style, float delay = 0) {
    GameObject* go = GameObject::Create("mover");
    auto* t = go->AddComponent<TweenPosition>();
    t->from = {0, 0, 0};
    t->to = {100, 0, 0};
    t->duration = 1;
    t->delay = delay;
    t->style = style;
    return t;
  }
  static float X(Tweener* t) { return t->transform()->localPosition().x; }
  // Runs frames up to each listed time and checks x there.
  void ExpectTrack(Tweener* t, const std::vector<std::pair<double, float>>& track, const std::string& what) {
    double now = 0;
    for (auto [at, x] : track) {
      while (now + 1e-9 < at) {
        Frame(kStep);
        now += kStep;
      }
      EXPECT_NEAR(X(t), x, 1e-3f) << what << " at " << at << " s";
    }
  }
};

TEST_F(Tweens, OnceWaitsForItsDelayThenFinishesExactlyOnce) {
  TweenPosition* t = Mover(Tweener::Style::Once, 0.5f);
  // -1 lies outside the tween's range, so reading it at 0.25 s shows that nothing is written
  // during the delay. At 0.5 s the start value appears, and the run then ends at 0.5 + 1 = 1.5 s.
  t->transform()->set_localPosition({-1, 0, 0});
  int finished = 0;
  Tweener* seen = nullptr;
  t->onFinished.Add([&] {
    ++finished;
    seen = Tweener::current;
  });
  ExpectTrack(t, {{0.25, -1}, {0.5, 0}, {0.75, 25}, {1.0, 50}, {1.25, 75}}, "once");
  EXPECT_EQ(finished, 0);
  Frame(kStep);
  EXPECT_FLOAT_EQ(X(t), 100);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(seen, t) << "the finishing tween is current while its handlers run";
  EXPECT_EQ(Tweener::current, nullptr);
  EXPECT_FALSE(t->enabled());
  Run(1, kStep);
  EXPECT_EQ(finished, 1);
  EXPECT_FLOAT_EQ(X(t), 100);
}

TEST_F(Tweens, LoopAndPingPongRunForeverWithoutFinishing) {
  struct Case {
    const char* what;
    Tweener::Style style;
    std::vector<std::pair<double, float>> track;
  };
  // At exactly 1.0 s both styles show the end value instead of wrapping to 0. After that a loop
  // uses the fraction of the period, so 3.25 s gives 25. Ping-pong has a full cycle of 2 s, so
  // 3.25 s equals 1.25 s, on the way back at 75.
  const Case cases[] = {
      {"loop", Tweener::Style::Loop, {{0.5, 50}, {1.0, 100}, {1.25, 25}, {2.5, 50}, {3.25, 25}}},
      {"ping-pong", Tweener::Style::PingPong, {{0.5, 50}, {1.0, 100}, {1.25, 75}, {1.75, 25}, {2.5, 50}, {3.25, 75}}},
  };
  for (const Case& c : cases) {
    Player::ResetWorld();
    // Each case resets the world within the same test, so the manual clock is taken again before
    // the new tween is created.
    clock = Time::UseManualClock();
    TweenPosition* t = Mover(c.style);
    int finished = 0;
    t->onFinished.Add([&] { ++finished; });
    ExpectTrack(t, c.track, c.what);
    EXPECT_EQ(finished, 0) << c.what;
    EXPECT_TRUE(t->enabled()) << c.what;
  }
}

TEST_F(Tweens, IgnoringTheTimeScaleKeepsRunningWhileTheGameIsStopped) {
  TweenPosition* realTime = Mover(Tweener::Style::Once);
  realTime->ignoreTimeScale = true;
  TweenPosition* gameTime = Mover(Tweener::Style::Once);
  gameTime->ignoreTimeScale = false;
  TweenPosition* delayed = Mover(Tweener::Style::Once, 0.5f);
  delayed->ignoreTimeScale = false;
  Time::set_timeScale(0);
  // During this stop 0.75 s pass in real time and none in game time. In the next 0.75 s at normal
  // speed the delayed tween spends 0.5 s waiting and 0.25 s moving, hence 25.
  Run(0.75, kStep);
  EXPECT_FLOAT_EQ(X(realTime), 75);
  EXPECT_FLOAT_EQ(X(gameTime), 0) << "game time stands still";
  EXPECT_FLOAT_EQ(X(delayed), 0) << "the delay counts game time too";
  Time::set_timeScale(1);
  Run(0.75, kStep);
  EXPECT_FLOAT_EQ(X(gameTime), 75);
  EXPECT_FLOAT_EQ(X(delayed), 25);
  Time::set_timeScale(2);
  Frame(kStep);
  EXPECT_FLOAT_EQ(X(gameTime), 100) << "twice as fast";
  EXPECT_FLOAT_EQ(X(realTime), 100);
}

TEST_F(Tweens, PlayReverseRunsBackAndResetToBeginningRearmsTheDelay) {
  TweenPosition* t = Mover(Tweener::Style::Once);
  int finished = 0;
  t->onFinished.Add([&] { ++finished; });
  Run(1, kStep);
  ASSERT_EQ(finished, 1);
  t->PlayReverse();
  EXPECT_FALSE(t->isForward());
  Frame(kStep);
  EXPECT_FLOAT_EQ(X(t), 75);
  Run(0.75, kStep);
  EXPECT_FLOAT_EQ(X(t), 0);
  EXPECT_EQ(finished, 2) << "a reverse run finishes at the start";

  t->PlayForward();
  t->delay = 0.5f;
  // 42 is on neither end of the run, so finding 0 before any frame proves that the reset itself
  // wrote the start value.
  t->transform()->set_localPosition({42, 0, 0});
  t->ResetToBeginning();
  EXPECT_FLOAT_EQ(X(t), 0) << "the start is shown at once";
  // The first run had no delay. The wait of 0.5 s seen here shows that the reset makes the tween
  // go through its delay once more, even though it had already started.
  Run(0.5, kStep);
  EXPECT_FLOAT_EQ(X(t), 0);
  Frame(kStep);
  EXPECT_FLOAT_EQ(X(t), 25);
}

TEST_F(Tweens, BeginRestartsFromTheCurrentValueAndDropsHandlers) {
  GameObject* go = GameObject::Create("w");
  auto* sprite = go->AddComponent<Sprite>();
  sprite->set_alpha(0.2f);
  TweenAlpha* a = TweenAlpha::Begin(go, 1, 1);
  int oldHandler = 0;
  a->onFinished.Add([&] { ++oldHandler; });
  a->style = Tweener::Style::Loop;
  Frame(0.5);
  // Halfway from 0.2 to 1 is 0.6, and that is where the next Begin starts its way to 0.
  EXPECT_NEAR(sprite->alpha(), 0.6f, 1e-5f);
  TweenAlpha* again = TweenAlpha::Begin(go, 1, 0);
  // Begin reuses the component, which is why it has to clear what the earlier run set, such as the
  // Loop style and the handlers. Handlers must therefore be added after Begin.
  EXPECT_EQ(again, a) << "one tween of a kind per object";
  EXPECT_EQ(a->style, Tweener::Style::Once);
  Run(1, kStep);
  EXPECT_NEAR(sprite->alpha(), 0, 1e-5f);
  EXPECT_EQ(oldHandler, 0) << "handlers of the earlier run are dropped";

  int fired = 0;
  // With a zero duration Begin writes the end value and leaves the tween disabled before the
  // caller can add a handler, so that handler does not run.
  TweenScale* s = TweenScale::Begin(go, 0, {3, 3, 3});
  s->onFinished.Add([&] { ++fired; });
  EXPECT_EQ(go->transform()->localScale(), Vector3(3, 3, 3)) << "no duration: the end at once";
  EXPECT_FALSE(s->enabled());
  Frame();
  EXPECT_EQ(fired, 0);
}

TEST_F(Tweens, EachKindDrivesItsValue) {
  GameObject* go = GameObject::Create("w");
  auto* sprite = go->AddComponent<Sprite>();
  sprite->type = SpriteType::Filled;
  sprite->set_color({1, 0, 0, 1});
  sprite->SetDimensions(100, 40);
  // The start values are set before the Begin calls because each Begin takes the current value as
  // its start. After half of the run every value is at its midpoint, for example width (100 + 200)
  // / 2 = 150.
  sprite->set_fillAmount(0);
  go->transform()->set_localPosition({10, 0, 0});
  TweenPosition::Begin(go, 1, {30, 20, 0});
  TweenScale::Begin(go, 1, {3, 1, 1});
  TweenRotation::Begin(go, 1, Quaternion::Euler(0, 0, 90));
  TweenAlpha::Begin(go, 1, 0);
  TweenFill::Begin(go, 1, 1);
  TweenWidth::Begin(go, 1, 200);
  TweenHeight::Begin(go, 1, 20);
  Frame(0.5);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(20, 10, 0));
  EXPECT_EQ(go->transform()->localScale(), Vector3(2, 1, 1));
  EXPECT_NEAR(go->transform()->localRotation().EulerAngles().z, 45, 1e-3f);
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-5f);
  EXPECT_NEAR(sprite->fillAmount(), 0.5f, 1e-5f);
  EXPECT_EQ(sprite->width(), 150);
  EXPECT_EQ(sprite->height(), 30);
  // The colour tween writes alpha along with the other channels, so it gets a sprite of its own
  // where no alpha tween competes with it.
  GameObject* other = GameObject::Create("tinted");
  auto* tinted = other->AddComponent<Sprite>();
  tinted->set_color({1, 0, 0, 1});
  TweenColor::Begin(other, 1, {0, 0, 1, 0});
  Frame(0.5);
  Color c = tinted->color();
  EXPECT_NEAR(c.r, 0.5f, 1e-5f);
  EXPECT_NEAR(c.b, 0.5f, 1e-5f);
  EXPECT_NEAR(c.a, 0.5f, 1e-5f);
}

TEST_F(Tweens, TheFillTweenDrivesATextureLikeASprite) {
  GameObject* go = GameObject::Create("ring");
  auto* ring = go->AddComponent<TextureWidget>();
  // The fill amount is tested in filled mode and starts at 0, so a quarter-second frame adds
  // exactly 0.25.
  ring->type = SpriteType::Filled;
  ring->set_fillAmount(0);
  int finished = 0;
  TweenFill* t = TweenFill::Begin(go, 1, 1);
  ASSERT_NE(t, nullptr);
  t->onFinished.Add([&] { ++finished; });
  Frame(kStep);
  EXPECT_NEAR(ring->fillAmount(), 0.25f, 1e-5f);
  Frame(kStep);
  EXPECT_NEAR(ring->fillAmount(), 0.5f, 1e-5f);
  EXPECT_TRUE(ring->isVisible());
  Run(0.5, kStep);
  EXPECT_FLOAT_EQ(ring->fillAmount(), 1);
  EXPECT_EQ(finished, 1);

  TweenFill::Begin(go, 1, 0);
  Run(1, kStep);
  EXPECT_FLOAT_EQ(ring->fillAmount(), 0) << "from the current value back down";
  EXPECT_FALSE(ring->isVisible()) << "an empty ring draws nothing";
}

}  // namespace
