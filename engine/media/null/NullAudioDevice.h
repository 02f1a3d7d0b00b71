// The null output: accepts everything, sounds nothing, and keeps the voices that would be
// sounding (clip, position it was started or moved to, settings) for tests to read.
#pragma once
#include <vector>

#include "engine/media/AudioDevice.h"

namespace engine::media {

class NullAudioDevice final : public AudioDevice {
 public:
  struct VoiceState {
    Voice id = 0;
    Held<AudioClip> clip;
    double time = 0;  // where it started, or was last moved to
    VoiceSettings settings;
  };

  std::string name() const override { return "null"; }
  bool Open(const AudioFormat& format, std::string* error = nullptr) override;
  void Close() override;
  bool isOpen() const override { return open_; }
  AudioFormat format() const override { return format_; }

  Voice Play(Held<AudioClip> clip, double time, const VoiceSettings& settings) override;
  void Update(Voice voice, const VoiceSettings& settings) override;
  void Seek(Voice voice, double time) override;
  void Stop(Voice voice) override;

  // What would be sounding, in the order it started.
  const std::vector<VoiceState>& voices() const { return voices_; }
  const VoiceState* voice(Voice id) const;
  int started() const { return started_; }  // voices started so far
  int stopped() const { return stopped_; }  // voices stopped so far (Close not counted)

 private:
  VoiceState* Find(Voice id);
  bool open_ = false;
  AudioFormat format_;
  std::vector<VoiceState> voices_;
  Voice next_ = 0;
  int started_ = 0;
  int stopped_ = 0;
};

}  // namespace engine::media
