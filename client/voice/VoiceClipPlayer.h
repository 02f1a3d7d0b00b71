// Writes decoded voice into a mono clip "vc" on its object's audio source, which plays it through
// the engine's audio output. The clip is a ring: audio longer than the clip goes on from its start
// over what was written first. The first clip (made when the player wakes) is RecordMaxLength
// seconds at `frequency`; SetSampleRate replaces it with one of seconds (clamped 1..RecordMaxLength,
// the seconds come from another player) x rate.
#pragma once
#include <memory>
#include <string>

#include "client/voice/IAudioPlayer.h"
#include "engine/core/Component.h"
#include "engine/media/AudioSource.h"

namespace VoIP {

class VoiceClipPlayer final : public engine::Behaviour, public IAudioPlayer {
 public:
  static constexpr int RecordMaxLength = 40;  // seconds
  std::string TypeName() const override { return "VoiceClipPlayer"; }

  bool PlayingSound() const override;
  void SetSampleRate(int rate, int seconds) override;
  void BufferAudio(const std::vector<float>& samples) override;
  void Play(const std::string& path) override;
  std::shared_ptr<engine::AudioClip> GetAudioClip() const override { return playClip_; }

  void Awake() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

  int frequency() const { return frequency_; }
  int writeHead() const { return writeHead_; }
  long long totalWritten() const { return totalWritten_; }

 private:
  void Attach(int rate, int seconds);
  engine::AudioSource* source_ = nullptr;
  int frequency_ = 16000;
  std::shared_ptr<engine::AudioClip> playClip_;
  int writeHead_ = 0;
  long long totalWritten_ = 0;
  std::vector<float> piece_;
};

}  // namespace VoIP
