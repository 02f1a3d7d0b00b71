// Clip animations through the resource manager: clips from real zip bundles and the built-in store,
// PlayAnimation adding what the object lacks once, paused games, broken clips.
#include <filesystem>
#include <fstream>

#include "ContentFixture.h"
#include "engine/anim/Animation.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/core/Transform.h"

using namespace engine;
using namespace engine::anim;
using Brennic::ResourceManager;
using contenttest::ContentFixture;
using testsupport::WriteZip;

namespace {

// x from 0 to 10 over 2 s, looping.
const char* kSlide =
    R"({"wrapMode": "loop", "curves": [{"property": "localPosition.x", "keys": [[0, 0, 5, 5], [2, 10, 5, 5]]}]})";

// Clips are found in two steps, and WriteFxBundle supplies both: the configuration maps an asset
// path to the bundle "fx", and the zip holds the clip as JSON under the bundle's own folder.
class Clips : public ContentFixture {
 protected:
  void WriteFxBundle(const std::string& clipText) {
    WriteConfig({{"fx", Entry("fx", false, {"Assets/FX/Slide.anim", "Assets/FX/Note.txt"})}},
                {{"fx", nlohmann::json::array()}});
    // The note is listed and present like the clip, so asking for it as an animation fails on its
    // kind and not on a missing file.
    WriteZip(Downloaded("fx"), {{"fx/Slide.anim.json", clipText}, {"fx/Note.txt", "not a clip"}});
  }
  static float X(GameObject* go) { return go->transform()->localPosition().x; }
};

}  // namespace

TEST_F(Clips, PlayAnimationAddsTheComponentAndTheClipOnce) {
  WriteFxBundle(kSlide);
  AnimationClip* clip = ResourceManager::LoadAnimation("Assets/FX/Slide.anim");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "Slide");
  EXPECT_EQ(ResourceManager::LoadAnimation("Assets/FX/Note.txt"), nullptr) << "a text is no clip";
  ResourceManager::Update();  // the bundle closes; its clip stays in loadedAssets

  GameObject* go = GameObject::Create("chip");
  // The object files the clip under the caller's name "slide", not under the asset's own name
  // "Slide"; later calls look it up by that name.
  ResourceManager::PlayAnimation(go, "slide", "Assets/FX/Slide.anim", false);
  auto* anim = go->GetComponent<Animation>();
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->GetClip("slide"), clip);
  EXPECT_TRUE(anim->IsPlaying("slide"));
  EXPECT_FALSE(go->GetComponent<RealTimeAnimation>());
  Frame(0.25);
  Frame(0.25);
  // Both tangents equal the slope 10 / 2, so x is 5 times the clip time. 1.25 means 0.25 s: the
  // first of the two frames starts the clip and only the second advances it.
  EXPECT_NEAR(X(go), 1.25f, 1e-4);

  LogCapture log;
  // No bundle lists this path, so an attempt to load it would be logged. The silence shows that
  // the name was found on the object first.
  ResourceManager::PlayAnimation(go, "slide", "Assets/FX/Elsewhere.anim", false);
  EXPECT_EQ(go->GetComponents<Animation>().size(), 1u);
  EXPECT_EQ(anim->GetClipCount(), 1);
  EXPECT_EQ(anim->GetClip("slide"), clip) << "a clip of that name is not loaded again";
  EXPECT_FALSE(log.Contains("Elsewhere")) << log.All();
  Frame(0.25);
  EXPECT_NEAR(X(go), 2.5f, 1e-4) << "playing on: Play does not rewind a playing clip";

  // Ignoring the time scale: the clip keeps moving while the game is paused.
  ResourceManager::PlayAnimation(go, "slide", "Assets/FX/Slide.anim", true);
  auto* realTime = go->GetComponent<RealTimeAnimation>();
  ASSERT_TRUE(realTime);
  EXPECT_TRUE(realTime->enabled());
  EXPECT_EQ(realTime->mAnim.get(), anim);
  // With the time scale at 0 the frames carry no game time, so any movement comes from the
  // real-time companion.
  Time::set_timeScale(0);
  for (int i = 0; i < 3; ++i) Frame(0.5);
  EXPECT_NEAR(realTime->time, 1.5f, 1e-5);
  // Three frames of 0.5 s give 1.5 s, and 1.5 times 5 is 7.5. The companion counts from 0, not
  // from the 0.5 s already played.
  EXPECT_NEAR(X(go), 7.5f, 1e-4);
  realTime->set_enabled(false);
  ResourceManager::PlayAnimation(go, "slide", "Assets/FX/Slide.anim", true);
  EXPECT_EQ(go->GetComponents<RealTimeAnimation>().size(), 1u);
  EXPECT_TRUE(realTime->enabled());
  EXPECT_EQ(realTime->time, 0) << "an existing real-time companion starts counting again";
  Frame(0.5);
  // The count restarted, so one frame gives 0.5 s and x 2.5. Going on from 1.5 s would reach 2 s,
  // where the loop wraps.
  EXPECT_NEAR(X(go), 2.5f, 1e-4);
}

TEST_F(Clips, BrokenOrMissingClipsPlayNothing) {
  WriteFxBundle(R"({"wrapMode": "sometimes", "curves": []})");
  GameObject* go = GameObject::Create("chip");
  LogCapture log;
  EXPECT_EQ(ResourceManager::LoadAnimation("Assets/FX/Slide.anim"), nullptr);
  // The loader's message names the file inside the zip, while PlayAnimation's own error below
  // names the asset path and the clip name.
  EXPECT_TRUE(log.Contains("fx/Slide.anim.json: \"wrapMode\" is not one of")) << log.All();
  ResourceManager::PlayAnimation(go, "slide", "Assets/FX/Slide.anim", true);
  EXPECT_TRUE(log.Has(LogType::Error,
                      "[ResourceManager.PlayAnimation] no animation clip at Assets/FX/Slide.anim for slide"));
  // The Animation component is added before the clip is loaded, so it stays behind empty. The
  // real-time companion is not added without a clip, even though it was asked for.
  auto* anim = go->GetComponent<Animation>();
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->GetClipCount(), 0);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_FALSE(go->GetComponent<RealTimeAnimation>());
  ResourceManager::PlayAnimation(nullptr, "slide", "Assets/FX/Slide.anim", false);
  EXPECT_TRUE(log.Has(LogType::Error, "[ResourceManager.PlayAnimation] no object to play slide on"));
  Frame(0.25);
}

TEST_F(Clips, InDebugBuildsClipsAndSoundsComeFromTheBuiltInStoreAndStayValid) {
  Orrinet::AppConst::DebugMode = true;
  // SetUp switched debug mode off, so the manager is reset after the change to start over with the
  // built-in store.
  ResourceManager::Reset();
  std::filesystem::create_directories(root / "app/Resources/Assets/FX");
  std::ofstream(root / "app/Resources/Assets/FX/Slide.anim.json") << kSlide;
  std::ofstream(root / "app/Resources/Assets/FX/deal.wav", std::ios::binary)
      << AudioClip::Create("deal", 400, 1, 8000)->EncodeWav();

  AnimationClip* clip = ResourceManager::LoadAnimation("Assets/FX/Slide");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "Slide") << "still alive after the call";
  // The second load returns the same pointer: the manager keeps what it delivered in
  // deliveredAssets, which the clean-up below works on.
  EXPECT_EQ(ResourceManager::LoadAnimation("Assets/FX/Slide"), clip);
  AudioClip* sound = ResourceManager::getInstance().LoadAudio("Assets/FX/deal", false);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->samples(), 400);

  GameObject* go = GameObject::Create("chip");
  ResourceManager::PlayAnimation(go, "slide", "Assets/FX/Slide", false);
  Frame(0.25);
  Frame(0.25);
  EXPECT_NEAR(X(go), 1.25f, 1e-4);

  // An empty state builder lets the host run its frames without any game states.
  PokerClient::buildStates = [](Brennic::KelvoraFSMStateMachine&) {};
  MakeHost();
  ResourceManager::GCPrefab("Assets/FX/deal");
  for (int i = 0; i < 7; ++i) Frame(0.3);  // 2.1 s of game time
  EXPECT_FALSE(ResourceManager::deliveredAssets.count("Assets/FX/deal")) << "clean-up lets go of it";
  // Only the path given to GCPrefab is let go; the clip was not named and stays.
  EXPECT_TRUE(ResourceManager::deliveredAssets.count("Assets/FX/Slide"));
  EXPECT_EQ(go->GetComponent<Animation>()->GetClip("slide"), clip) << "the playing object keeps its clip";
}
