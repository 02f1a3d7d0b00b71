#include "engine/media/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace engine {

void AudioSource::set_volume(float v) { volume_ = std::clamp(v, 0.0f, 1.0f); }
void AudioSource::set_pitch(float p) { pitch_ = std::clamp(p, -3.0f, 3.0f); }

void AudioSource::set_time(float t) {
  double length = clip ? clip->length() : 0.0;
  time_ = std::clamp(double(t), 0.0, length);
}

void AudioSource::Play() {
  if (!clip || clip->length() <= 0) return;
  playing_ = true;
  paused_ = false;
  time_ = pitch_ < 0 ? clip->length() : 0.0;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  playing_ = true;
}

void AudioSource::PlayOneShot(Held<AudioClip> shot, float /*volumeScale*/) {
  if (!shot || shot->length() <= 0 || pitch_ == 0) return;
  double left = shot->length() / std::fabs(pitch_);
  oneShots_.push_back({std::move(shot), left});
}

void AudioSource::OnEnable() {
  if (playOnAwake && !playing_) Play();
}

// A disabled source falls silent, as if stopped.
void AudioSource::OnDisable() {
  playing_ = false;
  paused_ = false;
  oneShots_.clear();
}

void AudioSource::Update() { Advance(Time::unscaledDeltaTime()); }

void AudioSource::Advance(double dt) {
  if (dt <= 0) return;
  for (Shot& s : oneShots_) s.left -= dt;
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [](const Shot& s) { return s.left <= 0; }),
                  oneShots_.end());
  if (!playing_) return;
  if (!clip || clip->length() <= 0) {
    playing_ = false;
    time_ = 0;
    return;
  }
  double length = clip->length();
  time_ += dt * pitch_;
  if (time_ >= length || time_ < 0) {
    if (loop) {
      time_ = std::fmod(time_, length);
      if (time_ < 0) time_ += length;
    } else {
      playing_ = false;
      time_ = 0;
    }
  }
}

}  // namespace engine
