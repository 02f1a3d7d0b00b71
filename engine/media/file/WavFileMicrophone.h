// A microphone that hears the sound of a WAV file, released on the engine clock: one device
// (named after the file); a recording started at clock time t0 holds, at clock time t, the first
// floor((t - t0) x frequency) frames of the sound (mixed to one channel, resampled linearly to the
// recording's frequency), then silence once the sound is over. The clock is the unscaled one
// (Time::realtimeSinceStartup: the manual clock in tests), read at the start of every frame and
// whenever the recording is asked about, so a test that moves the manual clock by N / frequency
// seconds finds exactly N frames recorded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/Microphone.h"

namespace engine::media {

class WavFileMicrophone final : public MicrophoneDevice {
 public:
  // Hears `sound` through one device called deviceName.
  WavFileMicrophone(const AudioClip& sound, std::string deviceName);
  ~WavFileMicrophone() override;
  WavFileMicrophone(const WavFileMicrophone&) = delete;
  WavFileMicrophone& operator=(const WavFileMicrophone&) = delete;
  // The WAV file at path (its file name is the device's); none, and *error set, when unreadable.
  static std::shared_ptr<WavFileMicrophone> Load(const std::string& path, std::string* error = nullptr);

  std::string name() const override { return "wav"; }
  std::vector<std::string> devices() const override { return {deviceName_}; }
  std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec, int frequency,
                                   std::string* error = nullptr) override;
  void End(const std::string& device) override;
  bool IsRecording(const std::string& device) override;
  int GetPosition(const std::string& device) override;
  void GetDeviceCaps(const std::string& device, int& minFrequency, int& maxFrequency) override;

 private:
  bool Names(const std::string& device) const { return device.empty() || device == deviceName_; }
  void CatchUp();                         // writes what the clock has reached into the clip
  float Heard(long long frame) const;     // the sound at a frame of the recording
  void Finish();

  std::vector<float> sound_;  // one channel
  int soundFrequency_;
  std::string deviceName_;

  std::shared_ptr<AudioClip> clip_;
  bool recording_ = false;
  bool loop_ = false;
  int frequency_ = 0;
  double start_ = 0;
  long long released_ = 0;  // frames recorded since the start
  std::uint64_t frameHook_ = 0;
};

}  // namespace engine::media
