// The skeletal-animation runtime's renderer side (page materials, overrides, re-initialising,
// the before-draw hook, atlases from files) and the fixed time step.
#include <map>
#include <memory>
#include <vector>

#include "AnimTest.h"
#include "engine/anim/FixedStep.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"

using namespace engine;
using namespace engine::anim;
using animtest::AnimTest;

namespace {

TEST_F(AnimTest, AtlasPagesBecomeMaterialsAndOverridesReplaceThemWhenDrawn) {
  GameObject* go = GameObject::Create("Hero");
  auto* s = go->AddComponent<SkeletonAnimation>();
  s->atlases.push_back({"hero", {"hero.png", "hero2.png"}, "Skeleton/Default", {}});
  s->atlases.push_back({"fx", {"fx.png"}, "Skeleton/Additive", {}});

  auto pages = s->AtlasMaterials();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0]->name(), "hero.png");
  EXPECT_EQ(pages[2]->shader()->name(), "Skeleton/Additive");
  EXPECT_EQ(s->AtlasMaterials(), pages) << "made once";
  s->Initialize(false);
  EXPECT_EQ(s->AtlasMaterials(), pages) << "not overwritten";

  // The copy has the same contents as page 1 but is another object, so the comparison below can
  // only pass if drawing looks up the override by material pointer. Pages without an entry in the
  // map are drawn with their own material.
  auto copy = std::make_shared<Material>(*pages[1]);
  s->customMaterialOverride[pages[1]] = copy;
  EXPECT_EQ(s->DrawMaterials(), (std::vector<std::shared_ptr<Material>>{pages[0], copy, pages[2]}));

  // Changed before the overwriting call, so the last check can tell a colour that was kept from
  // one that was reset.
  s->skeletonColor.a = 0.5f;
  s->Initialize(true);
  auto fresh = s->AtlasMaterials();
  EXPECT_NE(fresh[0], pages[0]) << "overwritten";
  EXPECT_EQ(s->initializeCount(), 2);
  EXPECT_EQ(s->DrawMaterials(), fresh) << "overrides keyed by the old materials no longer apply";
  EXPECT_FLOAT_EQ(s->skeletonColor.a, 0.5f) << "the colour stays";
}

TEST_F(AnimTest, TheBeforeDrawHookRunsOnceAFrameAfterTheUpdates) {
  GameObject* go = GameObject::Create("Hero");
  auto* s = go->AddComponent<SkeletonAnimation>();
  s->animations = {{"idle", 1.0f}};
  s->state()->SetAnimation(0, "idle", true);
  std::vector<float> seenAt;
  // Reading trackTime inside the hook reveals the order within a frame: the first frame advances
  // by 0.1, so a hook that ran ahead of the update would record 0. The size of the vector shows
  // that each frame calls it once.
  s->onBeforeDraw.Add([&](SkeletonAnimation* a) { seenAt.push_back(a->state()->GetCurrent(0)->trackTime); });
  Frame(0.1);
  Frame(0.1);
  ASSERT_EQ(seenAt.size(), 2u);
  EXPECT_NEAR(seenAt[0], 0.1, 1e-6) << "after the frame's update";
  EXPECT_NEAR(seenAt[1], 0.2, 1e-6);
}

// A looping entry raises one completion per lap; a step spanning more laps than an int counts
// (a tiny duration from a file, a long stall) raises a bounded number and goes on playing.
TEST_F(AnimTest, LoopingCompletionsComeOncePerLapAndBoundedPerUpdate) {
  // At 1e-30 seconds a lap, a one-second step covers about 1e30 laps, far more than an int can
  // hold, while beat gives counts that can be checked by hand.
  std::map<std::string, SkeletonAnimationData> animations{{"beat", SkeletonAnimationData(0.25f)},
                                                          {"blink", SkeletonAnimationData(1e-30f)}};
  struct Case {
    const char* name;
    float step;
    int completions;
  } cases[] = {{"beat", 0.1f, 0}, {"beat", 0.2f, 1}, {"beat", 1.0f, 4}, {"blink", 1.0f,
                AnimationState::kMaxCompletionsPerUpdate}};
  for (const auto& c : cases) {
    GameObject* go = GameObject::Create("Hero");
    auto* s = go->AddComponent<SkeletonAnimation>();
    s->animations = animations;
    int seen = 0;
    s->state()->Complete.Add([&](std::shared_ptr<TrackEntry>) { ++seen; });
    ASSERT_TRUE(s->state()->SetAnimation(0, c.name, true)) << c.name;
    // Brings the entry to 0.1 before the measured step. For beat, a step of 0.1 ends at 0.2 with
    // no lap done, 0.2 ends at 0.3 past one lap, and 1.0 ends at 1.1, which is 4.4 laps and so 4
    // completions.
    s->state()->Update(0.1f);
    // The first step already completes laps of blink, so the count starts again to cover the
    // measured step alone.
    seen = 0;
    s->state()->Update(c.step);
    EXPECT_EQ(seen, c.completions) << c.name << " by " << c.step;
    EXPECT_EQ(s->AnimationName(), c.name) << "still playing";
    // The handler refers to the counter local to this pass, so the object goes before the counter
    // does, and the next case starts with a new state.
    DestroyImmediate(go);
  }
}

// Track indices run from 0 to kMaxTracks - 1. The highest one is accepted first, so the refusals
// that follow are about the range and not about the animation.
TEST_F(AnimTest, ATrackIndexOutOfRangeIsRefusedWithAnError) {
  GameObject* go = GameObject::Create("Hero");
  auto* s = go->AddComponent<SkeletonAnimation>();
  s->animations = {{"idle", 1.0f}};
  LogCapture log;
  EXPECT_TRUE(s->state()->SetAnimation(AnimationState::kMaxTracks - 1, "idle", false));
  // The first index past the end catches an off-by-one test, and the huge one would need an
  // enormous track list if storage simply grew to fit the index.
  for (int track : {AnimationState::kMaxTracks, 2000000000}) {
    EXPECT_FALSE(s->state()->SetAnimation(track, "idle", false)) << track;
    EXPECT_FALSE(s->state()->AddAnimation(track, "idle", false, 0)) << track;
    EXPECT_FALSE(s->state()->SetEmptyAnimation(track, 0.5f)) << track;
    EXPECT_TRUE(log.Has(LogType::Error, "Animation track out of range: " + std::to_string(track) + " (tracks 0..63)"));
  }
  // Asking for a track past the end gives no entry, so callers may probe an index without checking
  // its range first.
  EXPECT_FALSE(s->state()->GetCurrent(AnimationState::kMaxTracks));
  Frame(0.1);  // the state plays on
  EXPECT_EQ(s->state()->GetCurrent(AnimationState::kMaxTracks - 1)->animationName, "idle");
}

TEST_F(AnimTest, AtlasesComeFromTemplateFilesAndBadOnesAreRefused) {
  GameObject* go = InstantiateJson(Json::parse(R"({"name": "Hero", "components": [{"type": "SkeletonAnimation",
      "fields": {"atlases": [{"name": "hero", "pages": ["a.png", "b.png"], "shader": "Skeleton/Fill"}]}}]})"));
  ASSERT_NE(go, nullptr);
  auto* s = go->GetComponent<SkeletonAnimation>();
  ASSERT_EQ(s->atlases.size(), 1u);
  EXPECT_EQ(s->atlases[0].pages, (std::vector<std::string>{"a.png", "b.png"}));
  // Both pages of an atlas share its shader, so the second page carries it as well.
  EXPECT_EQ(s->AtlasMaterials()[1]->shader()->name(), "Skeleton/Fill");

  // In turn: an atlas without a name, pages given as a single string instead of a list, and a page
  // that is not a string.
  for (const char* bad : {R"([{"pages": ["a.png"]}])", R"([{"name": "x", "pages": "a.png"}])", R"([{"name": "x", "pages": [1]}])"}) {
    GameObject* g = InstantiateJson(Json::parse(std::string(R"({"name": "H", "components": [{"type": "SkeletonAnimation", "fields": {"atlases": )") +
                                                bad + "}}]}"));
    SkeletonAnimation* c = g ? g->GetComponent<SkeletonAnimation>() : nullptr;
    // The outcome may be no object, no component or an empty list. What must not happen is that a
    // partly read atlas stays in the component.
    EXPECT_TRUE(!c || c->atlases.empty()) << bad;
  }
}

// Bones chain parent to child: translate, turn, scale, each in its parent's space.
TEST_F(AnimTest, BonesAndRegionsComeFromFilesAndBonesChainTheirPlaces) {
  // Left-out fields take defaults that change nothing: arm and hand give no scale, yet the results
  // below show just the root's doubling, and a bone without a parent hangs directly in the
  // skeleton's space.
  GameObject* go = InstantiateJson(Json::parse(R"({"name": "Hero", "components": [{"type": "SkeletonAnimation",
      "fields": {"bones": [{"name": "root", "x": 10, "scaleX": 2, "scaleY": 2},
                           {"name": "arm", "parent": "root", "x": 5, "rotation": 90},
                           {"name": "hand", "parent": "arm", "x": 3}],
                 "regions": [{"name": "fist", "bone": "hand", "page": 1, "u1": 0.5, "width": 8, "height": 4,
                              "color": [1, 0, 0, 0.5]}]}}]})"));
  ASSERT_NE(go, nullptr);
  auto* s = go->GetComponent<SkeletonAnimation>();
  ASSERT_EQ(s->bones.size(), 3u);
  ASSERT_EQ(s->regions.size(), 1u);
  EXPECT_EQ(s->regions[0].page, 1);
  EXPECT_FLOAT_EQ(s->regions[0].u1, 0.5f);
  EXPECT_FLOAT_EQ(s->regions[0].color.a, 0.5f);
  engine::anim::BoneAffine hand;
  ASSERT_TRUE(s->BoneToLocal("hand", hand));
  // root at 10, doubled; arm 5 along (10 units), turned up; hand 3 along the arm, doubled: 6 up.
  engine::Vector2 p = hand({0, 0}), q = hand({1, 0});
  EXPECT_NEAR(p.x, 20, 1e-4);
  EXPECT_NEAR(p.y, 6, 1e-4);
  EXPECT_NEAR(q.x - p.x, 0, 1e-4);
  EXPECT_NEAR(q.y - p.y, 2, 1e-4) << "the hand's x axis points up, twice as long";

  // Each bone names the other as its parent, so a walk towards the root would never arrive. The
  // lookup has to notice this and fail instead of looping.
  s->bones = {{"a", "b", 0, 0, 0, 1, 1}, {"b", "a", 0, 0, 0, 1, 1}};
  EXPECT_FALSE(s->BoneToLocal("a", hand)) << "a parent cycle ends";
  EXPECT_FALSE(s->BoneToLocal("missing", hand));
  // This object was given regions but no atlases, so the region's page index has nothing to point
  // at and the result is null.
  EXPECT_EQ(s->RegionMaterial(s->regions[0]), nullptr) << "page 1 of no atlas";

  // In turn: a region without a bone, a negative page, a colour with two numbers, a bone without a
  // name, and a rotation that is text.
  for (const char* bad : {R"("regions": [{"width": 4}])", R"("regions": [{"bone": "b", "page": -1}])",
                          R"("regions": [{"bone": "b", "color": [1, 0]}])", R"("bones": [{"x": 1}])",
                          R"("bones": [{"name": "a", "rotation": "up"}])"}) {
    GameObject* g = InstantiateJson(Json::parse(std::string(R"({"name": "H", "components": [{"type": "SkeletonAnimation", "fields": {)") +
                                                bad + "}}]}"));
    SkeletonAnimation* c = g ? g->GetComponent<SkeletonAnimation>() : nullptr;
    EXPECT_TRUE(!c || (c->bones.empty() && c->regions.empty())) << bad;
  }
}

// Advance adds the frame time to what earlier frames left over and returns how many whole steps
// fit. Each entry of steps is the expected return for the frame at the same position.
TEST(FixedStep, HandsOutWholeStepsAndDropsABacklog) {
  struct Case {
    std::vector<float> frames;
    std::vector<int> steps;
  };
  // With steps of 0.02, the second case carries 0.01 over, then 0.015, so every other frame yields
  // a step. In the third, 0.05 gives two steps and leaves 0.01 for the next frame. A negative
  // frame counts as nothing, or the 0.02 after it would yield none. One second holds 50 steps; 8
  // are handed out, and the following frame gives 1 because the other 42 are gone.
  const Case cases[] = {
      {{0.02f, 0.02f, 0.02f}, {1, 1, 1}},
      {{0.01f, 0.01f, 0.015f, 0.005f}, {0, 1, 0, 1}},
      {{0.05f, 0.01f}, {2, 1}},
      {{-1.0f, 0.02f}, {0, 1}},
      {{1.0f, 0.02f}, {8, 1}},  // a stall: at most 8 steps, the rest dropped
  };
  for (const Case& c : cases) {
    // One object serves all frames of a case, since the carried remainder is what is being tested.
    FixedStep step(0.02f, 8);
    std::vector<int> got;
    for (float dt : c.frames) got.push_back(step.Advance(dt));
    EXPECT_EQ(got, c.steps) << c.frames.size() << " frames starting " << c.frames[0];
  }
}

}  // namespace
