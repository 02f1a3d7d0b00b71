// Plays an audio clip on its object, through the engine's audio output (AudioDevice.h; headless
// the null output, where nothing is heard). The source keeps the state a game reads: playing,
// paused, the playback position. The position moves with the engine clock's unscaled frame time
// x pitch (sound is not slowed by Time.timeScale). A source that does not loop stops when it
// reaches the clip's end (position back to 0); a looping one wraps around. A negative pitch plays
// backwards from the end. playOnAwake plays the clip when the source becomes active and enabled.
//
// Play starts the clip from the beginning; Pause keeps the position and UnPause goes on from it;
// Stop ends playback and rewinds. PlayOneShot sounds a clip once beside the main clip, at a
// volume scale, without touching clip, time or loop; isPlaying is true while the main clip plays
// or a one-shot still sounds.
//
// The output hears of it: a clip that starts playing on an active and enabled source starts a
// voice (a one-shot a voice of its own, at volume x volumeScale); pausing, moving the position,
// a change of volume, mute, pitch or loop (seen by the next Update at the latest), stopping,
// reaching the end and disabling the source are passed on to it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Held.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioDevice.h"

namespace engine {

class AudioSource final : public Behaviour {
 public:
  AudioSource() = default;
  ~AudioSource() override;
  std::string TypeName() const override { return "AudioSource"; }

  // The clip played: owned (a shared_ptr) or borrowed from whoever keeps it (a plain pointer).
  Held<AudioClip> clip;
  float volume() const { return volume_; }
  void set_volume(float v);  // 0..1
  float pitch() const { return pitch_; }
  void set_pitch(float p);  // -3..3
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;

  // Seconds into the clip; setting it moves the playback position (kept inside the clip).
  float time() const { return static_cast<float>(time_); }
  void set_time(float t);
  bool isPlaying() const { return playing_ || !oneShots_.empty(); }
  bool isPaused() const { return paused_; }

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  void PlayOneShot(Held<AudioClip> shot, float volumeScale = 1);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // A voice on the output of one generation (AudioDevice.h); generation 0: none asked for yet.
  struct VoiceRef {
    AudioDevice::Voice id = 0;
    std::uint64_t generation = 0;
  };
  static AudioDevice* Live(const VoiceRef& v);
  static void StopVoice(VoiceRef& v);
  VoiceSettings Settings() const;
  void StartVoice();
  void SyncVoices();
  void StopAllVoices();
  void Advance(double dt);
  float volume_ = 1;
  float pitch_ = 1;
  double time_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  struct Shot {
    Held<AudioClip> clip;
    double left;  // seconds of sound still to come
    float scale;  // volumeScale
    VoiceRef voice;
  };
  std::vector<Shot> oneShots_;
  VoiceRef voice_;                        // the main clip's
  const AudioClip* voiceClip_ = nullptr;  // the clip voice_ was started with
  VoiceSettings sent_;                    // what the output was last told
};

}  // namespace engine
