// The audio output on SDL2: a mixer on SDL's audio thread. Play copies the clip's samples for the
// voice (the clip may be borrowed, and the audio thread never touches engine objects), so a clip
// changed after Play sounds as it was. Each voice moves at clip frequency / output frequency x
// pitch frames per output frame, read with linear interpolation (backwards for a negative pitch),
// scaled by its volume; a looping voice wraps, another ends at its clip's end (or start, going
// backwards). A mono clip sounds on every channel; a clip with more channels than the output
// gives its first ones. The mix is clamped to -1..1. Built where SDL2 is found;
// `media::CreateAudioDevice("sdl")`.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/media/AudioDevice.h"

namespace engine::media {

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  std::string name() const override { return "sdl"; }
  bool Open(const AudioFormat& format, std::string* error = nullptr) override;
  void Close() override;
  bool isOpen() const override { return id_ != 0; }
  AudioFormat format() const override { return format_; }

  Voice Play(Held<AudioClip> clip, double time, const VoiceSettings& settings) override;
  void Update(Voice voice, const VoiceSettings& settings) override;
  void Seek(Voice voice, double time) override;
  void Stop(Voice voice) override;

  // Voices still sounding (those that ran out are gone at the next mix).
  int sounding();

 private:
  struct Sound {
    Voice id;
    std::shared_ptr<const std::vector<float>> samples;  // interleaved
    int channels;
    int frequency;
    double position;  // in frames of the clip
    VoiceSettings settings;
  };
  static void Mix(void* self, std::uint8_t* stream, int len);  // SDL's audio thread
  void MixInto(float* out, int frames);

  std::uint32_t id_ = 0;
  bool subsystem_ = false;
  AudioFormat format_;
  Voice next_ = 0;
  std::mutex mutex_;
  std::vector<Sound> sounds_;  // guarded by mutex_
};

}  // namespace engine::media
