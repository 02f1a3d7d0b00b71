// A microphone on SDL2's audio capture: the system's capture devices by name (the empty name is
// the default one). SDL hands captured samples over on its audio thread; they wait in a queue and
// are written into the recording's clip on the main thread, at the start of every frame and
// whenever the recording is asked about. SDL converts the device's own format to the one asked
// for (one channel of float samples at the recording's frequency), so any frequency is taken.
// Built where SDL2 is found; `media::CreateMicrophone("sdl")`.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/media/Microphone.h"

namespace engine::media {

class SdlMicrophone final : public MicrophoneDevice {
 public:
  // None, and *error set, when SDL's audio cannot start.
  static std::shared_ptr<SdlMicrophone> Create(std::string* error = nullptr);
  ~SdlMicrophone() override;
  SdlMicrophone(const SdlMicrophone&) = delete;
  SdlMicrophone& operator=(const SdlMicrophone&) = delete;

  std::string name() const override { return "sdl"; }
  std::vector<std::string> devices() const override;
  std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec, int frequency,
                                   std::string* error = nullptr) override;
  void End(const std::string& device) override;
  bool IsRecording(const std::string& device) override;
  int GetPosition(const std::string& device) override;
  void GetDeviceCaps(const std::string& device, int& minFrequency, int& maxFrequency) override;

 private:
  SdlMicrophone() = default;
  static void Captured(void* self, std::uint8_t* stream, int len);  // SDL's audio thread
  bool Names(const std::string& device) const { return device.empty() || device == device_; }
  void Drain();  // main thread: the queue into the clip
  void Close();

  std::uint32_t id_ = 0;  // SDL's device id; 0 while closed
  std::string device_;
  std::shared_ptr<AudioClip> clip_;
  bool recording_ = false;
  bool loop_ = false;
  long long released_ = 0;
  std::uint64_t frameHook_ = 0;

  std::mutex mutex_;
  std::vector<float> queue_;  // guarded by mutex_
  std::vector<float> taken_;
};

}  // namespace engine::media
