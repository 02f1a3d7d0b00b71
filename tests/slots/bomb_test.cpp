// Theme 2's bomb on the manual clock: its pieces hide when it wakes and play from their start at
// each trigger (frame animation, clip, every tween of the chosen tweens' objects, once each).
#include "MachineFixture.h"
#include "client/slots/ZhaDanCtr.h"
#include "client/ui/FrameAnimPlayer.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/TweenScale.h"

namespace slotstest {
namespace {

using engine::ui::Tweener;

class Bomb : public MachineFixture {
 protected:
  // An inactive effect (as a template holds it until its fields are set): Boom (a sprite and a
  // frame player of three frames of 0.1 s, not playing by itself), Ring (a chosen scale tween and
  // an alpha tween beside it), Flash (an alpha tween chosen twice), a clip on the effect itself.
  ZhaDanCtr* MakeBomb() {
    fx = GameObject::Create("Bomb");
    fx->SetActive(false);
    GameObject* atlasGo = GameObject::Create("Atlas", fx->transform());
    auto* atlas = atlasGo->AddComponent<engine::ui::Atlas>();
    for (const char* n : {"b0", "b1", "b2"}) atlas->spriteList.push_back({n, 0, 0, 8, 8});
    boom = GameObject::Create("Boom", fx->transform());
    boom->AddComponent<engine::ui::Sprite>()->atlas = atlas;
    player = boom->AddComponent<FrameAnimPlayer>();
    player->AnimationName = "boom";
    player->IsAutoPlay = false;
    player->SetConfigTextString(
        R"({"width": 8, "height": 8, "Frames": [{"Name": "b0", "Delta": 0.1}, {"Name": "b1", "Delta": 0.1}, {"Name": "b2", "Delta": 0.1}]})");
    player->onFinish = [this](GameObject*) { ++finished; };
    ring = GameObject::Create("Ring", fx->transform());
    scale = Tween<engine::ui::TweenScale>(ring);
    ringAlpha = Tween<engine::ui::TweenAlpha>(ring);
    flash = GameObject::Create("Flash", fx->transform());
    flashAlpha = Tween<engine::ui::TweenAlpha>(flash);
    clip = fx->AddComponent<engine::anim::Animation>();
    clip->playAutomatically = false;
    clip->set_defaultClip(engine::anim::AnimationClip::Parse(
        R"({"curves": [{"path": "Ring", "property": "localPosition.x", "keys": [[0, 0], [1, 10]]}]})", "Shake"));
    auto* bomb = fx->AddComponent<ZhaDanCtr>();
    bomb->eap = player;
    bomb->anim = clip;
    bomb->tweenAnim = {scale, flashAlpha, flashAlpha};
    return bomb;
  }
  template <class T>
  T* Tween(GameObject* go) {
    auto* t = go->AddComponent<T>();
    t->ignoreTimeScale = false;
    t->duration = 0.5f;
    t->set_enabled(false);
    return t;
  }
  void Run(double seconds) {
    for (int i = 0; i < 200 && seconds > 1e-9; ++i, seconds -= 0.02) Frame(0.02);
  }
  bool PiecesShown() const { return boom->activeSelf() && ring->activeSelf() && flash->activeSelf(); }
  bool PiecesHidden() const { return !boom->activeSelf() && !ring->activeSelf() && !flash->activeSelf(); }

  GameObject *fx = nullptr, *boom = nullptr, *ring = nullptr, *flash = nullptr;
  FrameAnimPlayer* player = nullptr;
  engine::ui::TweenScale* scale = nullptr;
  engine::ui::TweenAlpha *ringAlpha = nullptr, *flashAlpha = nullptr;
  engine::anim::Animation* clip = nullptr;
  int finished = 0;
};

TEST_F(Bomb, HidesItsPiecesUntilTriggeredThenPlaysThemAllFromTheStartEachTime) {
  ZhaDanCtr* bomb = MakeBomb();
  fx->SetActive(true);
  ASSERT_TRUE(PiecesHidden());
  std::vector<Tweener*> all;
  for (const auto& t : bomb->allTweens) all.push_back(t.get());
  EXPECT_EQ(all, (std::vector<Tweener*>{scale, ringAlpha, flashAlpha})) << "every tween of the objects, once";
  Run(1);
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(clip->IsPlaying());

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    bomb->TriggerCallBack();
    ASSERT_TRUE(PiecesShown());
    EXPECT_EQ(player->state, FrameAnimPlayState::Ready);
    EXPECT_EQ(boom->GetComponent<engine::ui::Sprite>()->spriteName(), "b0");
    EXPECT_TRUE(clip->IsPlaying());
    for (Tweener* t : all) {
      EXPECT_TRUE(t->enabled());
      EXPECT_FLOAT_EQ(t->tweenFactor(), 0) << "from the start";
    }
    Run(0.2);
    EXPECT_EQ(finished, round - 1);
    for (Tweener* t : all) EXPECT_NEAR(t->tweenFactor(), 0.4, 0.05);
    EXPECT_LT(ring->transform()->localPosition().x, 2) << "the clip runs from its start";
    Run(0.5);
    EXPECT_EQ(finished, round) << "the frame animation ends once per trigger";
    for (Tweener* t : all) EXPECT_FLOAT_EQ(t->tweenFactor(), 1);
    EXPECT_GT(ring->transform()->localPosition().x, 5) << "the clip moves the ring";
    Run(0.5);  // the clip ends (a once clip rewinds), so the next trigger plays it from its start
  }
}

TEST_F(Bomb, MissingOrGonePiecesLeaveTheOthersPlaying) {
  ZhaDanCtr* bomb = MakeBomb();
  bomb->eap = {};
  bomb->anim = {};
  fx->SetActive(true);
  EXPECT_TRUE(boom->activeSelf()) << "without a frame player nothing else hides it";
  engine::DestroyImmediate(ring);
  bomb->TriggerCallBack();
  EXPECT_TRUE(flash->activeSelf());
  EXPECT_TRUE(flashAlpha->enabled());
  Run(0.6);
  EXPECT_FLOAT_EQ(flashAlpha->tweenFactor(), 1);
  EXPECT_EQ(finished, 0);

  auto* empty = GameObject::Create("Empty")->AddComponent<ZhaDanCtr>();
  empty->TriggerCallBack();
  EXPECT_TRUE(empty->allTweens.empty());
}

TEST_F(Bomb, ATriggerBeforeTheEffectWokeIsNotUndoneWhenItWakes) {
  ZhaDanCtr* bomb = MakeBomb();
  bomb->TriggerCallBack();  // the effect is still inactive
  EXPECT_EQ(bomb->allTweens.size(), 3u);
  ASSERT_TRUE(PiecesShown());
  fx->SetActive(true);
  EXPECT_TRUE(PiecesShown()) << "waking does not hide what the trigger showed";
  Run(0.6);
  EXPECT_FLOAT_EQ(scale->tweenFactor(), 1);
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace slotstest
