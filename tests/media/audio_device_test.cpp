// The audio output seam: the null output by default, and what an audio source tells the output.
#include <gtest/gtest.h>

#include "engine/media/AudioDevice.h"
#include "engine/media/AudioSource.h"
#include "engine/media/null/NullAudioDevice.h"
#include "tests/engine_core/Recorder.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::VoiceSettings;
using engine::media::NullAudioDevice;

// Uses no fixture and installs nothing, so it sees the output that is in place when nobody has
// chosen one. The factory is then asked for a known and an unknown name.
TEST(AudioOutput, TheNullOutputIsTheDefaultAndTheFactoryKnowsOnlyItsNames) {
  EXPECT_EQ(engine::media::audioDevice().name(), "null");
  // The name is only a string, so the concrete type is checked as well; a pointer cast gives null
  // on a mismatch instead of throwing.
  ASSERT_NE(dynamic_cast<NullAudioDevice*>(&engine::media::audioDevice()), nullptr);

  std::string error;
  auto made = engine::media::CreateAudioDevice("null", &error);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name(), "null");
  engine::AudioFormat asked{22050, 1, 512};
  EXPECT_TRUE(made->Open(asked, &error));
  EXPECT_TRUE(made->isOpen());
  // The null output takes over the requested format unchanged, so code that reads it back sees
  // what it asked for.
  EXPECT_EQ(made->format(), asked);
  made->Close();
  EXPECT_FALSE(made->isOpen());

  // An unknown name gives an empty result and an error listing the names this build accepts, which
  // is why the expected text depends on PC_MEDIA_SDL2.
  EXPECT_FALSE(engine::media::CreateAudioDevice("loud", &error));
#if PC_MEDIA_SDL2
  EXPECT_EQ(error, "unknown audio output 'loud' (known: null, sdl)");
#else
  EXPECT_EQ(error, "unknown audio output 'loud' (known: null)");
#endif
}

// Every source plays through a null output of the test's own, so its voices can be read.
class OutputVoices : public coretest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    out = std::make_shared<NullAudioDevice>();
    engine::media::SetAudioDevice(out);
  }
  // The base class tears down first, while `out` is still installed, so sources that go away then
  // still have it to speak to. Only afterwards is it withdrawn, which keeps one test's output from
  // reaching the next.
  void TearDown() override {
    EngineTest::TearDown();
    engine::media::SetAudioDevice(nullptr);
  }
  // The object is inactive while the clip and `playOnAwake` are set, so that activating it finds
  // both in place and nothing sounds before the test calls Play. At 8000 samples a second, 2
  // seconds make a clip of 16000 samples.
  AudioSource* Speaker(float seconds = 1, bool active = true) {
    engine::GameObject* go = engine::GameObject::Create("speaker");
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = AudioClip::Create("tone", static_cast<int>(seconds * 8000), 1, 8000);
    s->playOnAwake = false;
    go->SetActive(active);
    return s;
  }
  void Frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // The function returns a value, so it cannot use a fatal assertion; with no voice at all it
  // records the failure and returns an empty static one rather than touch the front of an empty
  // list.
  const NullAudioDevice::VoiceState& Only() {
    EXPECT_EQ(out->voices().size(), 1u);
    static const NullAudioDevice::VoiceState none;
    return out->voices().empty() ? none : out->voices().front();
  }
  std::shared_ptr<NullAudioDevice> out;
};

TEST_F(OutputVoices, PlayPauseMoveChangeAndStopReachTheOutput) {
  AudioSource* s = Speaker(2);
  EXPECT_TRUE(engine::media::audioDevice().name() == "null" && &engine::media::audioDevice() == out.get());
  s->Play();
  EXPECT_EQ(Only().clip.get(), s->clip.get());
  EXPECT_EQ(Only().time, 0);
  // The settings are volume, pitch, loop and paused, in that order. Mute has no flag of its own:
  // below it reaches the output as volume 0.
  EXPECT_EQ(Only().settings, (VoiceSettings{1, 1, false, false}));

  s->set_volume(0.5f);
  EXPECT_EQ(Only().settings.volume, 0.5f) << "a setter is passed on at once";
  s->set_pitch(-2);
  s->mute = true;
  s->loop = true;
  EXPECT_EQ(Only().settings, (VoiceSettings{0.5f, -2, false, false})) << "fields wait for the next Update";
  Frame(0.1);
  EXPECT_EQ(Only().settings, (VoiceSettings{0, -2, true, false})) << "mute and loop seen by Update";
  s->mute = false;
  s->set_pitch(1);

  s->Pause();
  EXPECT_TRUE(Only().settings.paused);
  s->UnPause();
  EXPECT_FALSE(Only().settings.paused);
  s->set_time(1.5f);
  EXPECT_EQ(Only().time, 1.5);

  // The id is copied, since the voice it belongs to is gone after the next Play.
  engine::AudioDevice::Voice first = Only().id;
  s->Play();
  EXPECT_NE(Only().id, first) << "Play again: a new voice, the old one stopped";
  EXPECT_EQ(out->stopped(), 1);
  s->Stop();
  EXPECT_TRUE(out->voices().empty());
  // One start for each Play: pausing, resuming and seeking kept the same voice.
  EXPECT_EQ(out->started(), 2);
}

// The clip lasts one second and a frame a quarter: after 3 frames (0.75) the voice is still there,
// after 4 (1.0) it is gone, and a looping one lives on after 9 (2.25). A quarter is exact in
// binary, so the sum hits 1 without rounding.
TEST_F(OutputVoices, TheVoiceEndsWithTheClipUnlessItLoops) {
  struct Case {
    bool loop;
    int frames;
    size_t voices;
  } cases[] = {{false, 3, 1}, {false, 4, 0}, {true, 9, 1}};
  for (const Case& c : cases) {
    AudioSource* s = Speaker(1);
    s->loop = c.loop;
    s->Play();
    Frames(c.frames);
    EXPECT_EQ(out->voices().size(), c.voices) << "loop " << c.loop << " after " << c.frames << " quarter seconds";
    EXPECT_EQ(s->isPlaying(), c.voices == 1);
    // The cases share one output, so a looping voice left behind would be counted in a later case.
    s->Stop();
  }
}

TEST_F(OutputVoices, OneShotsHaveVoicesOfTheirOwnThatEndOnTime) {
  AudioSource* s = Speaker(2);
  s->set_volume(0.8f);
  s->Play();
  s->PlayOneShot(AudioClip::Create("click", 4000, 1, 8000), 0.5f);  // half a second
  ASSERT_EQ(out->voices().size(), 2u);
  EXPECT_FLOAT_EQ(out->voices()[1].settings.volume, 0.4f) << "volume x volumeScale";
  EXPECT_FALSE(out->voices()[1].settings.loop);
  s->set_volume(0.5f);
  // The scale given to PlayOneShot is kept apart from the source's volume: 0.8 x 0.5 gives 0.4,
  // and after the change 0.5 x 0.5 gives 0.25.
  EXPECT_FLOAT_EQ(out->voices()[1].settings.volume, 0.25f) << "a one-shot follows the source's volume";
  Frames(2);
  ASSERT_EQ(out->voices().size(), 1u) << "the one-shot is over";
  EXPECT_EQ(out->voices()[0].clip.get(), s->clip.get());

  s->PlayOneShot(AudioClip::Create("click", 4000, 1, 8000));
  EXPECT_EQ(out->voices().size(), 2u);
  s->Stop();
  EXPECT_TRUE(out->voices().empty()) << "Stop silences one-shots too";
}

TEST_F(OutputVoices, DisablingOrDestroyingTheSourceSilencesIt) {
  AudioSource* s = Speaker();
  s->Play();
  s->PlayOneShot(AudioClip::Create("click", 4000, 1, 8000));
  s->set_enabled(false);
  // No frame runs in between, so disabling has to silence both voices by itself, without waiting
  // for an Update.
  EXPECT_TRUE(out->voices().empty());

  s->set_enabled(true);
  s->Play();
  engine::GameObject* go = s->gameObject();
  engine::Destroy(go);
  // The result of Destroy is looked at only after a frame has run.
  Frame();
  EXPECT_TRUE(out->voices().empty());

  // Destroyed without the lifecycle (the world torn down) still lets go of its voice.
  AudioSource* t = Speaker();
  t->Play();
  engine::Player::ResetWorld();
  EXPECT_TRUE(out->voices().empty());
}

TEST_F(OutputVoices, AnInactiveSourceAClipSwapAndANewOutputStartTheVoiceWhereTheSourceIs) {
  // The source's own clock sets the position here, not the voice's: it moves by 0.25 each frame
  // once the object is active, so the swapped clip starts at 0.5 and the new output at 0.75.
  AudioSource* s = Speaker(2, false);
  s->Play();
  EXPECT_TRUE(out->voices().empty()) << "an inactive source sounds nothing";
  s->gameObject()->SetActive(true);
  Frame(0.25);
  EXPECT_EQ(Only().clip.get(), s->clip.get()) << "sounding once it updates";

  auto other = AudioClip::Create("other", 16000, 1, 8000);
  s->clip = other;
  Frame(0.25);
  EXPECT_EQ(Only().clip.get(), other.get());
  EXPECT_DOUBLE_EQ(Only().time, 0.5) << "the new clip from the source's position";

  // The fixture still holds `out`, so the replaced output stays alive and can be examined after
  // the change.
  auto next = std::make_shared<NullAudioDevice>();
  engine::media::SetAudioDevice(next);
  Frame(0.25);
  ASSERT_EQ(next->voices().size(), 1u);
  EXPECT_DOUBLE_EQ(next->voices()[0].time, 0.75);
  EXPECT_EQ(out->voices().size(), 1u) << "the output let go of is not spoken to again";
  s->Stop();
  EXPECT_TRUE(next->voices().empty());
  EXPECT_EQ(out->stopped(), 1) << "only the clip swap stopped a voice there";
}

}  // namespace
