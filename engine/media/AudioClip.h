// A sound held as interleaved float samples in -1..1. PCM WAV files decode into it (8, 16, 24 and
// 32-bit integer or 32-bit float samples, plain or extensible format header); it writes itself
// back as 16-bit PCM WAV.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class AudioClip final : public Object {
 public:
  static constexpr int kMaxChannels = 8;
  static constexpr int kMaxFrequency = 384000;

  // An empty clip of lengthSamples frames; none when the shape is out of bounds.
  static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);
  // A clip from WAV bytes; none (and *error set when given) for anything but sound WAV data.
  static std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, std::string name = "",
                                              std::string* error = nullptr);

  std::string TypeName() const override { return "AudioClip"; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  int samples() const { return static_cast<int>(data_.size() / size_t(channels_)); }  // frames
  float length() const { return frequency_ > 0 ? float(samples()) / float(frequency_) : 0.0f; }  // seconds

  // Interleaved samples from frame offsetSamples on, as many as fit into out; false when out of range.
  bool GetData(std::vector<float>& out, int offsetSamples) const;
  bool SetData(const std::vector<float>& in, int offsetSamples);
  const std::vector<float>& data() const { return data_; }

  std::string EncodeWav() const;  // 16-bit PCM

 private:
  AudioClip(int channels, int frequency) : channels_(channels), frequency_(frequency) {}
  int channels_;
  int frequency_;
  std::vector<float> data_;
};

}  // namespace engine
