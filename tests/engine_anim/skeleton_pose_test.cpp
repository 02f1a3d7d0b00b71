// Skeletal animations posing the skeleton: timelines from files (sampled at and between keys,
// stepped keys, looping and held ends), tracks overriding the ones below, mixing from the entry
// replaced and out to the setup pose, malformed timelines refused with their reason, and the
// timelines kept through a copy of the object.
#include <cmath>
#include <memory>
#include <string>

#include "AnimTest.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"

using namespace engine;
using namespace engine::anim;
using animtest::AnimTest;

namespace {

// Bone "root" at x 10, "arm" under it turned 90 degrees; region "glow" (red) on the arm.
//   walk: the arm moves 0 -> (100, 50) over a second, holds there (a stepped key at 2), jumps to
//         (200, 0) at 3; its rotation goes +0 -> +90 over 3 s. Ends at its last key (3 s).
//   lift: the arm moves to (0, 300) and stays (nothing else keyed); lasts 1 s.
//   fade: the glow goes red -> green over a second; no bones.
//   turnA / turnB: the arm turned +80 / -130 (setup 90: at 170 and -40, i.e. 320).
//   idle: a plain duration.
constexpr const char* kSkeleton = R"({"name": "Hero", "components": [{"type": "SkeletonAnimation", "fields": {
  "bones": [{"name": "root", "x": 10}, {"name": "arm", "parent": "root", "rotation": 90}],
  "regions": [{"name": "glow", "bone": "arm", "width": 4, "height": 4, "color": [1, 0, 0, 1]}],
  "animations": {
    "idle": 1.0,
    "walk": {"bones": {"arm": {"translate": [[0, 0, 0], [1, 100, 50], [2, 100, 50, "step"], [3, 200, 0]],
                               "rotate": [[3, 90], [0, 0]]}}},
    "lift": {"duration": 1, "bones": {"arm": {"translate": [[0, 0, 300]]}}},
    "grow": {"bones": {"arm": {"scale": [[0, 2, 3]]}}},
    "fade": {"regions": {"glow": {"color": [[0, 1, 0, 0, 1], [1, 0, 1, 0, 1]]}}},
    "turnA": {"bones": {"arm": {"rotate": [[0, 80]]}}},
    "turnB": {"bones": {"arm": {"rotate": [[0, -130]]}}}}}}]})";

class SkeletonPose : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    GameObject* go = InstantiateJson(Json::parse(kSkeleton));
    ASSERT_NE(go, nullptr);
    s = go->GetComponent<SkeletonAnimation>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->animations.size(), 7u) << "every animation loaded";
  }
  // The arm's origin in the skeleton's space and the angle (degrees, 0..360) of its x axis.
  Vector2 Arm() const {
    BoneAffine a;
    EXPECT_TRUE(s->BoneToLocal("arm", a));
    return a({0, 0});
  }
  float ArmAngle() const {
    BoneAffine a;
    EXPECT_TRUE(s->BoneToLocal("arm", a));
    float deg = std::atan2(a.c, a.a) * 180.0f / 3.14159265f;
    return deg < 0 ? deg + 360 : deg;
  }
  static float AngleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360 - d);
  }
  SkeletonAnimation* s = nullptr;
};

TEST_F(SkeletonPose, ATimelineIsSampledAtAndBetweenKeysSteppedLoopedAndHeld) {
  struct Case {
    const char* what;
    bool loop;
    float time;
    Vector2 arm;  // the arm bone's origin: root's 10 plus the translate key
    float angle;
  };
  const Case cases[] = {
      {"at the first key", false, 0, {10, 0}, 90},
      {"between keys", false, 0.5f, {60, 25}, 105},
      {"at a key", false, 1, {110, 50}, 120},
      {"a stepped key holds until the next", false, 2.5f, {110, 50}, 165},
      {"at the last key", false, 3, {210, 0}, 180},
      {"a finished entry holds its last pose", false, 7, {210, 0}, 180},
      {"looping wraps to the start", true, 3.5f, {60, 25}, 105},
      {"many laps on", true, 31, {110, 50}, 120},
  };
  for (const Case& c : cases) {
    auto e = s->state()->SetAnimation(0, "walk", c.loop);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->animationEnd, 3) << "the duration defaults to the last key";
    e->trackTime = c.time;
    s->Pose();
    EXPECT_TRUE(s->posed()) << c.what;
    Vector2 p = Arm();
    EXPECT_NEAR(p.x, c.arm.x, 1e-3) << c.what;
    EXPECT_NEAR(p.y, c.arm.y, 1e-3) << c.what;
    EXPECT_NEAR(AngleGap(ArmAngle(), c.angle), 0, 1e-2) << c.what;
  }

  // Scale multiplies the setup scale; a colour timeline recolours its region by name.
  s->state()->SetAnimation(0, "grow", false);
  s->state()->SetAnimation(1, "fade", false)->trackTime = 0.25f;
  s->Pose();
  BoneAffine arm;
  ASSERT_TRUE(s->BoneToLocal("arm", arm));
  EXPECT_NEAR(arm({1, 0}).y - arm({0, 0}).y, 2, 1e-4) << "x scaled 2 (turned to point up)";
  EXPECT_NEAR(arm({0, 1}).x - arm({0, 0}).x, -3, 1e-4) << "y scaled 3";
  Color c = s->RegionColor(0);
  EXPECT_NEAR(c.r, 0.75f, 1e-5);
  EXPECT_NEAR(c.g, 0.25f, 1e-5);
  EXPECT_FLOAT_EQ(s->regions[0].color.g, 0) << "the setup colour is untouched";
}

TEST_F(SkeletonPose, NothingIsPosedWhileOnlyPlainDurationsPlayAndTheSetupPoseComesBack) {
  s->state()->SetAnimation(0, "idle", true);
  Frame(0.1);
  EXPECT_FALSE(s->posed()) << "a duration keys nothing";
  EXPECT_NEAR(Arm().x, 10, 1e-5);

  s->state()->SetAnimation(0, "lift", false);
  Frame(0.1);
  EXPECT_TRUE(s->posed());
  EXPECT_NEAR(Arm().y, 300, 1e-4);
  s->state()->ClearTracks();
  Frame(0.1);
  EXPECT_FALSE(s->posed());
  EXPECT_NEAR(Arm().y, 0, 1e-5) << "the setup pose again";
}

TEST_F(SkeletonPose, AHigherTrackOverridesOnlyWhatItKeys) {
  s->state()->SetAnimation(0, "walk", false)->trackTime = 1;
  s->state()->SetAnimation(1, "lift", true);
  s->Pose();
  EXPECT_NEAR(Arm().x, 10, 1e-3) << "track 1's translate replaces track 0's";
  EXPECT_NEAR(Arm().y, 300, 1e-3);
  EXPECT_NEAR(AngleGap(ArmAngle(), 120), 0, 1e-2) << "track 0's rotate stays: track 1 keys none";

  s->state()->SetEmptyAnimation(1, 0);
  s->Pose();
  EXPECT_NEAR(Arm().x, 110, 1e-3) << "track 1 emptied: track 0 shows again";
  EXPECT_NEAR(Arm().y, 50, 1e-3);
}

// Each case plays `from` on track 0 for a frame, then replaces it (`to`; "" is the empty
// animation) with `mix` seconds of mixing, and looks after `after` seconds more in 0.25 s frames.
TEST_F(SkeletonPose, AReplacingEntryMixesFromTheOldPoseOverItsMixDuration) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    float mix;
    int frames;  // of 0.25 s after the replacement
    Vector2 arm;
    float angle;
  };
  const Case cases[] = {
      {"half way from one pose to the other", "lift", "grow", 1, 2, {10, 150}, 90},
      {"the mix is over", "lift", "grow", 1, 4, {10, 0}, 90},
      {"no mix by default: at once", "lift", "turnA", 0, 1, {10, 0}, 170},
      {"rotation mixes the shorter way round (through 180)", "turnA", "turnB", 1, 2, {10, 0}, 245},
      {"the empty animation mixes out to the setup pose", "lift", "", 1, 1, {10, 225}, 90},
      {"mixed out: the setup pose", "lift", "", 0.5f, 2, {10, 0}, 90},
      {"mixing in from the setup pose after a stop", "", "lift", 1, 2, {10, 150}, 90},
  };
  for (const Case& c : cases) {
    Player::ResetWorld();
    SetUp();
    if (*c.from) s->state()->SetAnimation(0, c.from, true);
    else s->state()->SetEmptyAnimation(0, 0);
    Frame(0.25);
    if (*c.to) s->state()->SetAnimation(0, c.to, true)->mixDuration = c.mix;
    else s->state()->SetEmptyAnimation(0, c.mix);
    for (int i = 0; i < c.frames; ++i) Frame(0.25);
    Vector2 p = Arm();
    EXPECT_NEAR(p.x, c.arm.x, 1e-3) << c.what;
    EXPECT_NEAR(p.y, c.arm.y, 1e-3) << c.what;
    EXPECT_NEAR(AngleGap(ArmAngle(), c.angle), 0, 1e-2) << c.what;
  }
}

TEST_F(SkeletonPose, AQueuedEntryMixesFromTheEntryItFollows) {
  s->state()->SetAnimation(0, "lift", false);
  s->state()->AddAnimation(0, "turnA", true, 0)->mixDuration = 0.5f;
  Frame(0.25);
  Frame(0.25);
  Frame(0.25);
  Frame(0.25);  // lift ends at 1 s: turnA takes over
  EXPECT_EQ(s->AnimationName(), "turnA");
  Frame(0.25);
  EXPECT_NEAR(Arm().y, 150, 1e-3) << "half way out of lift's place";
  EXPECT_NEAR(AngleGap(ArmAngle(), 130), 0, 1e-2) << "half way into turnA's turn";
  Frame(0.25);
  EXPECT_NEAR(Arm().y, 0, 1e-3);
  EXPECT_NEAR(AngleGap(ArmAngle(), 170), 0, 1e-2);
}

TEST_F(SkeletonPose, TimelinesSurviveACopyOfTheObject) {
  GameObject* copy = Instantiate(s->gameObject());
  ASSERT_NE(copy, nullptr);
  auto* c = copy->GetComponent<SkeletonAnimation>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->animations, s->animations);
  int stepped = 0;
  for (const SkeletonTimeline& tl : c->animations.at("walk").timelines)
    for (const SkeletonKey& k : tl.keys) stepped += k.stepped ? 1 : 0;
  EXPECT_EQ(stepped, 1) << "the stepped key is kept";
}

TEST_F(SkeletonPose, AMalformedTimelineRefusesTheAnimationsWithItsReason) {
  struct Case {
    const char* animations;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"a": -1})", "duration of 'a' is not a number >= 0"},
      {R"({"a": "long"})", "animation 'a': is neither seconds nor an animation object"},
      {R"({"a": {"duration": -2}})", "animation 'a': \"duration\" is not a number >= 0"},
      {R"({"a": {"bones": []}})", "animation 'a': bones are not an object"},
      {R"({"a": {"bones": {"arm": {"rotation": [[0, 1]]}}}})", "animation 'a': bone 'arm' has an unknown timeline 'rotation'"},
      {R"({"a": {"bones": {"arm": {"rotate": []}}}})", "animation 'a': bone 'arm' rotate is not an array of keys"},
      {R"({"a": {"bones": {"arm": {"translate": [[0, 1]]}}}})", "animation 'a': bone 'arm' translate key 0 is not [time, x, y]"},
      {R"({"a": {"bones": {"arm": {"rotate": [[0, 1], [1, "x"]]}}}})", "animation 'a': bone 'arm' rotate key 1 is not [time, degrees]"},
      {R"({"a": {"bones": {"arm": {"rotate": [[0, 1e39]]}}}})", "animation 'a': bone 'arm' rotate key 0 is not [time, degrees]"},
      {R"({"a": 1e39})", "animation 'a': duration is too long"},
      {R"({"a": {"bones": {"arm": {"rotate": [[0, 1, "hold"]]}}}})", "animation 'a': bone 'arm' rotate key 0 is not [time, degrees]"},
      {R"({"a": {"bones": {"arm": {"scale": [[-1, 1, 1]]}}}})", "animation 'a': bone 'arm' scale key 0 has a time < 0"},
      {R"({"a": {"regions": {"glow": {"color": [[0, 1, 1, 1]]}}}})", "animation 'a': region 'glow' color key 0 is not [time, r, g, b, a]"},
      {R"({"a": {"regions": {"glow": {"rotate": [[0, 1]]}}}})", "animation 'a': region 'glow' has an unknown timeline 'rotate'"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    GameObject* g = InstantiateJson(
        Json::parse(std::string(R"({"name": "H", "components": [{"type": "SkeletonAnimation", "fields": {"animations": )") +
                    c.animations + "}}]}"),
        nullptr, "hero.tpl.json");
    ASSERT_NE(g, nullptr);
    auto* sk = g->GetComponent<SkeletonAnimation>();
    ASSERT_NE(sk, nullptr);
    EXPECT_TRUE(sk->animations.empty()) << c.animations;
    EXPECT_TRUE(log.Contains(std::string("SkeletonAnimation.animations on 'H': ") + c.reason)) << log.All();
  }
}

}  // namespace
