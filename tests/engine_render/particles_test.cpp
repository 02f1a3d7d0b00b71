// The particle model on the manual clock: frames of 1/8 s and a rate of 8 per second make every
// birth fall on a frame, so the counts below are worked out by hand.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/render/ParticleSystem.h"
#include "tests/engine_core/Recorder.h"

using namespace engine;

namespace {

// Counts the births and deaths of particles frame by frame and checks play states, module handles
// and value curves. Make builds a playing system, Frames moves the clock on in steps of kFrame,
// and the tests compare the living particles with a hand count. The step is exact in binary, so
// times add up without drift. Modules write through to their system, so a setting changed between
// frames acts on the running system.
constexpr double kFrame = 0.125;

class Particles : public coretest::EngineTest {
 protected:
  // A playing system: 8 births a second, each living half a second.
  ParticleSystem* Make(bool loop = true, float duration = 1) {
    // The system is already playing when this returns, but no frame has passed, so the settings
    // below are in place before the first birth.
    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    auto main = ps->main();
    main.set_loop(loop);
    main.set_duration(duration);
    main.set_startLifetime(0.5f);
    ps->emission().set_rateOverTime(8);
    return ps;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame(kFrame);
  }
};

TEST_F(Particles, BirthsFollowTheRateAndDeathsTheLifetime) {
  ParticleSystem* ps = Make();
  EXPECT_TRUE(ps->isPlaying()) << "playOnAwake";
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 1);
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 4);
  Frames(12);
  // A particle is gone on reaching exactly 0.5 s, four frames after its birth. Of 16 births those
  // of frames 13 to 16 remain.
  EXPECT_EQ(ps->particleCount(), 4) << "rate x lifetime once the first ones die";
  EXPECT_TRUE(ps->isPlaying()) << "a looping system goes on";

  ps->main().set_maxParticles(3);
  // Eight frames outlast whatever was alive when the cap was lowered, so the 3 counted were born
  // under it.
  Frames(8);
  EXPECT_EQ(ps->particleCount(), 3);

  // The 16 frames below make one simulated second, long enough for the old particles to die. The
  // raised cap keeps it from limiting the count.
  ps->main().set_simulationSpeed(0.5f);  // one birth every other frame, each living 8 frames
  ps->main().set_maxParticles(100);
  Frames(16);
  EXPECT_EQ(ps->particleCount(), 4);
}

TEST_F(Particles, AOneShotSystemStopsAfterItsDurationAndLastParticle) {
  ParticleSystem* ps = Make(false, 1);
  Frames(8);  // births at 1/8 .. 8/8 s; those of the last half second live
  EXPECT_EQ(ps->particleCount(), 4);
  EXPECT_FALSE(ps->isEmitting());
  // Births 5, 6 and 7 die on frames 9, 10 and 11. The one of frame 8 lives until frame 12, and the
  // system counts as playing until then.
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 1);
  EXPECT_TRUE(ps->isPlaying());
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
  Frames(4);
  EXPECT_EQ(ps->particleCount(), 0) << "no births once stopped";

  ps->Play();
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 2) << "Play starts over";
}

TEST_F(Particles, PauseStopClearAndSimulate) {
  ParticleSystem* ps = Make();
  Frames(3);
  ps->Pause();
  // Five frames is longer than a whole life, so a system that still aged its particles would lose
  // all three.
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 3) << "paused: nothing ages, nothing is born";
  EXPECT_TRUE(ps->isPaused());
  ps->Play();
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 4);

  ps->Stop();
  EXPECT_TRUE(ps->isStopped());
  Frames(1);
  // The oldest of the four, born on frame 1, reaches its half second in this frame, and stopping
  // prevents a new birth.
  EXPECT_EQ(ps->particleCount(), 3) << "stopped: the living ones age out";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);

  ps->Simulate(1);
  EXPECT_EQ(ps->particleCount(), 4) << "one step of a second: the births of its last half second";
  EXPECT_TRUE(ps->isPaused());
  // Passing false carries on from the current state: two births and two deaths leave 4. By default
  // Simulate starts from zero, so the next 0.25 s give just two births.
  ps->Simulate(0.25f, false);
  EXPECT_EQ(ps->particleCount(), 4);
  ps->Simulate(0.25f);
  EXPECT_EQ(ps->particleCount(), 2) << "restarts";

  ps->emission().set_enabled(false);
  // The restart drops the two living particles, and with emission off none replace them.
  ps->Simulate(1);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, PlayOnAwakeActsWhenTheObjectBecomesActive) {
  GameObject* off = GameObject::Create("off");
  off->SetActive(false);
  auto* quiet = off->AddComponent<ParticleSystem>();
  quiet->main().set_playOnAwake(false);
  // loud is active itself, but its parent is not, so it has to wait until the parent is switched
  // on.
  auto* loud = GameObject::Create("loud", off->transform())->AddComponent<ParticleSystem>();
  EXPECT_FALSE(loud->isPlaying());
  off->SetActive(true);
  EXPECT_FALSE(quiet->isPlaying());
  EXPECT_TRUE(loud->isPlaying());
}

TEST_F(Particles, ModulesAreHandlesOntoTheirSystem) {
  ParticleSystem* ps = Make();
  ParticleSystem::MainModule a = ps->main();
  a.set_startColor(Color(1, 0, 0, 1));
  EXPECT_EQ(ps->mainSettings().startColor.color(), Color(1, 0, 0, 1));
  EXPECT_EQ(ps->main().startColor().mode, ParticleSystemGradientMode::Color);
  a.set_startColor(MinMaxGradient(Color(0, 0, 0, 1), Color(1, 1, 1, 1)));
  // The second argument picks the point between the two colours, here a quarter of the way from
  // black to white.
  EXPECT_EQ(ps->main().startColor().Evaluate(0, 0.25f), Color(0.25f, 0.25f, 0.25f, 1));
  EXPECT_TRUE(a == ps->main()) << "two handles onto the same module";
  // The cast selects the comparison of the common base, since the two modules are of different
  // types.
  EXPECT_FALSE(static_cast<const TrackedReference&>(a) == ps->emission());

  a.set_maxParticles(-3);
  EXPECT_EQ(ps->mainSettings().maxParticles, 0);
  ps->emission().set_rateOverTime(MinMaxCurve(-1, 4));
  EXPECT_EQ(ps->emissionSettings().rateOverTime.constantMin, 0) << "no negative rates";

  DestroyImmediate(ps->gameObject());
  // The handle outlives its system; reading or writing through it then throws.
  EXPECT_THROW(a.set_loop(false), std::runtime_error);
  EXPECT_THROW((void)a.duration(), std::runtime_error);
}

TEST(MinMax, CurvesAndGradientsEvaluate) {
  struct Case {
    MinMaxCurve curve;
    // The lerp runs from the first constant to the second: 2 + (6 - 2) * 0.25 = 3. It is held
    // within 0..1, so 7 gives 6, and a single constant ignores it.
    float lerp, want;
  } cases[] = {
      {MinMaxCurve(3), 0.9f, 3},       {MinMaxCurve(2, 6), 0, 2},      {MinMaxCurve(2, 6), 1, 6},
      {MinMaxCurve(2, 6), 0.25f, 3},   {MinMaxCurve(2, 6), 7, 6},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.curve.Evaluate(0.3f, c.lerp), c.want);
  EXPECT_FLOAT_EQ(MinMaxCurve(2, 6).Evaluate(0), 4) << "two constants without a lerp: their middle";
  EXPECT_EQ(MinMaxCurve(2, 6).mode, ParticleSystemCurveMode::TwoConstants);
  MinMaxCurve c(2, 6);
  // Setting the constant on a two-constant curve replaces the lower value too.
  c.set_constant(5);
  EXPECT_EQ(c.constantMin, 5);
  EXPECT_EQ(MinMaxGradient(Color(0, 1, 0, 1)).Evaluate(0.5f, 0.1f), Color(0, 1, 0, 1));
}

}  // namespace
