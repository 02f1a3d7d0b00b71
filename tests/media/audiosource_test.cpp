// An audio source's playing state and position on the manual clock (nothing is heard headless).
#include <gtest/gtest.h>

#include "engine/media/AudioSource.h"
#include "tests/engine_core/Recorder.h"

using namespace engine;

namespace {

class Sources : public coretest::EngineTest {
 protected:
  // A source on an object that stays inactive until Wake, so playOnAwake waits for it.
  AudioSource* Make(float seconds = 1, bool playOnAwake = false) {
    GameObject* go = GameObject::Create("speaker");
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    // At 8000 Hz, seconds * 8000 frames make a clip of just that length. Its samples are never
    // filled in, as these tests look only at state and position.
    s->clip = AudioClip::Create("beep", static_cast<int>(seconds * 8000), 1, 8000);
    s->playOnAwake = playOnAwake;
    // Has to come after clip and playOnAwake are set, because activation is what starts a
    // playOnAwake source.
    go->SetActive(true);
    return s;
  }
  // Four default frames make one second, and 0.25 is exact in binary, so positions add up without
  // rounding.
  void Frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
};

TEST_F(Sources, ANonLoopingSourceStopsAtTheClipsEndAndALoopingOneWraps) {
  AudioSource* s = Make();
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  Frames(3);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.75f);
  Frames(1);
  EXPECT_FALSE(s->isPlaying()) << "reached the end";
  EXPECT_FLOAT_EQ(s->time(), 0);

  s->loop = true;
  s->Play();
  // 5 * 0.25 = 1.25 s in a one-second clip wraps to 0.25.
  Frames(5);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.25f);

  s->loop = false;
  // Pitch scales how far each frame moves the position: 0.25 * 2 = 0.5, so the second frame
  // reaches the end.
  s->set_pitch(2);
  s->Play();
  Frames(1);
  EXPECT_FLOAT_EQ(s->time(), 0.5f);
  Frames(1);
  EXPECT_FALSE(s->isPlaying()) << "twice as fast, half as long";

  s->set_pitch(-1);
  // The previous run ended with the position at 0, where a backward source would have nothing to
  // play, so Play starts it from the clip's end.
  s->Play();
  EXPECT_FLOAT_EQ(s->time(), 1) << "backwards from the end";
  Frames(1);
  EXPECT_FLOAT_EQ(s->time(), 0.75f);
}

TEST_F(Sources, PauseKeepsThePositionStopRewindsAndTimeScaleDoesNotSlowSound) {
  AudioSource* s = Make(2);
  s->Play();
  Frames(2);
  s->Pause();
  // A paused source must not move: these four frames would otherwise carry it from 0.5 to 1.5.
  Frames(4);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.5f);
  s->UnPause();
  Time::set_timeScale(0);
  // With the time scale at 0 the two frames still add 0.5 s, so the position follows unscaled
  // time.
  Frames(2);
  EXPECT_FLOAT_EQ(s->time(), 1.0f);
  Time::set_timeScale(1);
  // 1.9 + 0.25 passes the 2 s end, so a single frame finishes the clip.
  s->set_time(1.9f);
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
  s->set_time(5);
  EXPECT_FLOAT_EQ(s->time(), 2) << "kept inside the clip";
  s->Play();
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0);
  s->UnPause();
  EXPECT_FALSE(s->isPlaying()) << "nothing to resume after Stop";

  s->clip = nullptr;
  s->Play();
  EXPECT_FALSE(s->isPlaying()) << "no clip, no sound";
}

TEST_F(Sources, OneShotsSoundBesideTheClipAndPlayOnAwakePlaysOnEnable) {
  AudioSource* s = Make();
  // 4000 frames at 8000 Hz last two test frames. Until then isPlaying is true although the main
  // clip was never started.
  s->PlayOneShot(AudioClip::Create("click", 4000, 1, 8000), 0.5f);  // half a second
  EXPECT_TRUE(s->isPlaying());
  Frames(1);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0) << "a one-shot leaves the main clip alone";
  Frames(1);
  EXPECT_FALSE(s->isPlaying());

  AudioSource* awake = Make(1, true);
  // No frame has run yet: activation in Make starts the source at once.
  EXPECT_TRUE(awake->isPlaying());
  awake->set_enabled(false);
  EXPECT_FALSE(awake->isPlaying());
  awake->set_enabled(true);
  EXPECT_TRUE(awake->isPlaying());
  EXPECT_FLOAT_EQ(awake->time(), 0);

  // Volume is clamped to 0..1, at both ends.
  s->set_volume(3);
  EXPECT_EQ(s->volume(), 1);
  s->set_volume(-1);
  EXPECT_EQ(s->volume(), 0);
}

}  // namespace
