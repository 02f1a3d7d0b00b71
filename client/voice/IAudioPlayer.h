// What a voice controller plays decoded frames through.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/media/AudioClip.h"

namespace VoIP {

class IAudioPlayer {
 public:
  virtual ~IAudioPlayer() = default;
  virtual bool PlayingSound() const = 0;
  // A new silent clip of seconds x rate samples; the player stops and writes from its start.
  virtual void SetSampleRate(int rate, int seconds) = 0;
  virtual void BufferAudio(const std::vector<float>& samples) = 0;
  virtual void Play(const std::string& path) = 0;
  virtual std::shared_ptr<engine::AudioClip> GetAudioClip() const = 0;
};

}  // namespace VoIP
