/*
 * Writes decoded samples into a ring clip that the audio source plays from. Attach makes the clip
 * and sets the write position and count back to zero, on waking and again for each SetSampleRate.
 * BufferAudio only moves the write position; sound starts when Play is called.
 */
#include "client/voice/VoiceClipPlayer.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace VoIP {

void VoiceClipPlayer::Awake() {
  source_ = gameObject()->GetComponent<engine::AudioSource>();
  if (!source_) source_ = gameObject()->AddComponent<engine::AudioSource>();
  source_->playOnAwake = false;
  Attach(frequency_, RecordMaxLength);
}

void VoiceClipPlayer::Attach(int rate, int seconds) {
  frequency_ = rate;
  playClip_ = engine::AudioClip::Create("vc", rate * seconds, 1, rate);
  if (source_) {
    source_->clip = playClip_;
    source_->Stop();
    source_->loop = false;
  }
  writeHead_ = 0;
  totalWritten_ = 0;
}

// Drops both holds on the clip, the source's and the player's; a script with its own pointer keeps
// it alive.
void VoiceClipPlayer::OnDestroy() {
  if (source_) {
    source_->Stop();
    source_->clip = nullptr;
  }
  playClip_.reset();
}

bool VoiceClipPlayer::PlayingSound() const { return source_ && source_->isPlaying(); }

void VoiceClipPlayer::SetSampleRate(int rate, int seconds) {
  if (source_) source_->Stop();
  // The clip before goes with the source's hold on it (a script may still hold it).
  Attach(rate, std::clamp(seconds, 1, RecordMaxLength));
}

void VoiceClipPlayer::BufferAudio(const std::vector<float>& samples) {
  if (!playClip_ || samples.empty()) return;
  const int length = playClip_->samples();
  // An exact fit counts too: with length 16000 and the head at 15680, 320 samples end at 16000 and
  // the modulo takes the head to 0.
  if (samples.size() <= std::size_t(length - writeHead_)) {  // the usual case: no wrap
    playClip_->SetData(samples, writeHead_);
    writeHead_ = int((writeHead_ + (long long)samples.size()) % length);
    totalWritten_ += (long long)samples.size();
    return;
  }
  // Only the last clip's worth can remain; skip what would be overwritten anyway.
  std::size_t from = 0;
  // With length 100, head 90 and 250 samples, 150 are skipped and the head moves to 40; the loop
  // then writes 60 at 40 and 40 at 0.
  if (samples.size() > std::size_t(length)) {
    from = samples.size() - std::size_t(length);
    writeHead_ = int((writeHead_ + (long long)from) % length);
  }
  while (from < samples.size()) {
    const std::size_t n = std::min(samples.size() - from, std::size_t(length - writeHead_));
    piece_.assign(samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(from + n));
    playClip_->SetData(piece_, writeHead_);
    writeHead_ = int((writeHead_ + (long long)n) % length);
    from += n;
  }
  // Skipped samples count as written too.
  totalWritten_ += (long long)samples.size();
}

void VoiceClipPlayer::Play(const std::string& /*path*/) {
  if (source_) source_->Play();
}

}  // namespace VoIP
