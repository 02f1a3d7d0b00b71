/*
 * Runs playback as a clock of its own and mirrors it to the audio output. Update first advances
 * the position and the one-shots, then starts the main voice again if the clip or output has
 * changed, or else sends changed settings. Voices are reached through Live, which gives no device
 * for a reference from an earlier output. sent_ and voiceClip_ remember what the output was last
 * given.
 */
#include "engine/media/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace engine {

AudioSource::~AudioSource() { StopAllVoices(); }

void AudioSource::set_volume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  SyncVoices();
}

void AudioSource::set_pitch(float p) {
  pitch_ = std::clamp(p, -3.0f, 3.0f);
  SyncVoices();
}

void AudioSource::set_time(float t) {
  // Without a clip the length is 0, which pins the position to 0.
  double length = clip ? clip->length() : 0.0;
  time_ = std::clamp(double(t), 0.0, length);
  if (AudioDevice* d = Live(voice_)) d->Seek(voice_.id, time_);
}

void AudioSource::Play() {
  if (!clip || clip->length() <= 0) return;
  playing_ = true;
  paused_ = false;
  // Backwards playback begins at the end and is over once Advance takes the position below 0.
  time_ = pitch_ < 0 ? clip->length() : 0.0;
  StopVoice(voice_);
  voice_ = {};  // an inactive source starts its voice when it next updates
  if (isActiveAndEnabled()) StartVoice();
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  StopAllVoices();
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
  SyncVoices();
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  playing_ = true;
  SyncVoices();
}

void AudioSource::PlayOneShot(Held<AudioClip> shot, float volumeScale) {
  if (!shot || shot->length() <= 0 || pitch_ == 0) return;
  // Speed alone sets the duration: a 3 s clip at pitch -1.5 lasts 2 s. Pitch 0 was refused above,
  // as it would divide by zero here.
  double left = shot->length() / std::fabs(pitch_);
  Shot s{std::move(shot), left, std::max(0.0f, volumeScale), {}};
  if (isActiveAndEnabled()) {
    VoiceSettings v = Settings();
    v.volume *= s.scale;
    v.loop = v.paused = false;
    s.voice = {media::audioDevice().Play(s.clip, pitch_ < 0 ? s.clip->length() : 0.0, v),
               media::audioDeviceGeneration()};
  }
  oneShots_.push_back(std::move(s));
}

void AudioSource::OnEnable() {
  if (playOnAwake && !playing_) Play();
}

// A disabled source falls silent, as if stopped.
void AudioSource::OnDisable() {
  playing_ = false;
  paused_ = false;
  StopAllVoices();
  oneShots_.clear();
}

void AudioSource::Update() {
  // Advancing first means a clip that ends in this frame is not started again below.
  Advance(Time::unscaledDeltaTime());
  // Paused sources take part too: on a new output their voice is started already paused, at the
  // kept position.
  if (playing_ || paused_) {
    // A clip swapped while playing, a source played while inactive, or an output chosen since:
    // the clip (again) sounds from where the source is.
    if (voiceClip_ != clip.get() || voice_.generation != media::audioDeviceGeneration())
      StartVoice();
    else
      SyncVoices();
  }
}

AudioDevice* AudioSource::Live(const VoiceRef& v) {
  // An id means something only to the device that issued it, so both a zero id and an old
  // generation give null.
  return v.id != 0 && v.generation == media::audioDeviceGeneration() ? &media::audioDevice() : nullptr;
}

void AudioSource::StopVoice(VoiceRef& v) {
  if (AudioDevice* d = Live(v)) d->Stop(v.id);
  v = {};
}

VoiceSettings AudioSource::Settings() const { return {mute ? 0.0f : volume_, pitch_, loop, paused_}; }

void AudioSource::StartVoice() {
  StopVoice(voice_);
  sent_ = Settings();
  // Kept for comparison in Update only and not dereferenced, so it may outlive the clip.
  voiceClip_ = clip.get();
  // Recorded even if Play returns 0, so that Update does not retry every frame on an output that
  // cannot sound the clip.
  voice_.generation = media::audioDeviceGeneration();
  voice_.id = clip ? media::audioDevice().Play(clip, time_, sent_) : 0;
}

void AudioSource::SyncVoices() {
  VoiceSettings now = Settings();
  // Lets Update call this each frame while the device hears only of real changes.
  if (now == sent_) return;
  sent_ = now;
  if (AudioDevice* d = Live(voice_)) d->Update(voice_.id, now);
  for (Shot& s : oneShots_) {
    // Loop and pause are held false: pausing the main clip leaves one-shots sounding.
    if (AudioDevice* d = Live(s.voice)) d->Update(s.voice.id, {now.volume * s.scale, now.pitch, false, false});
  }
}

void AudioSource::StopAllVoices() {
  StopVoice(voice_);
  voiceClip_ = nullptr;
  for (Shot& s : oneShots_) StopVoice(s.voice);
}

void AudioSource::Advance(double dt) {
  if (dt <= 0) return;
  // Counted down before the playing_ check, so one-shots run out even while the main clip is
  // paused or over.
  for (Shot& s : oneShots_) {
    s.left -= dt;
    if (s.left <= 0) StopVoice(s.voice);
  }
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [](const Shot& s) { return s.left <= 0; }),
                  oneShots_.end());
  if (!playing_) return;
  // clip is a public field and may have been cleared during playback.
  if (!clip || clip->length() <= 0) {
    playing_ = false;
    time_ = 0;
    StopVoice(voice_);
    return;
  }
  double length = clip->length();
  time_ += dt * pitch_;
  if (time_ >= length || time_ < 0) {
    if (loop) {
      // In a 10 s clip, 11.5 wraps to 1.5; -0.5 keeps its sign through fmod, and adding the length
      // gives 9.5.
      time_ = std::fmod(time_, length);
      if (time_ < 0) time_ += length;
    } else {
      playing_ = false;
      time_ = 0;
      StopVoice(voice_);
    }
  }
}

}  // namespace engine
