// The null microphone: no device. The list is empty, Start gives none, nothing records.
#pragma once
#include "engine/media/Microphone.h"

namespace engine::media {

class NullMicrophone final : public MicrophoneDevice {
 public:
  std::string name() const override { return "null"; }
  std::vector<std::string> devices() const override { return {}; }
  std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec, int frequency,
                                   std::string* error = nullptr) override;
  void End(const std::string& /*device*/) override {}
  bool IsRecording(const std::string& /*device*/) override { return false; }
  int GetPosition(const std::string& /*device*/) override { return 0; }
  void GetDeviceCaps(const std::string& /*device*/, int& minFrequency, int& maxFrequency) override {
    minFrequency = maxFrequency = 0;
  }
};

}  // namespace engine::media
