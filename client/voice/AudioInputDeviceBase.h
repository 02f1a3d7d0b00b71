// The base of sound input components: start and stop, and the four events a controller listens
// to (names as the scripts' kit spells them).
#pragma once
#include <span>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"

namespace VoIP {

class AudioInputDeviceBase : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "AudioInputDeviceBase"; }
  virtual void StartRecording() = 0;
  virtual void StopRecording() = 0;
  virtual bool IsRecording() const = 0;

  engine::Delegate<std::span<const float>, int> OnAudioBufferReady;  // (samples, rate)
  engine::Delegate<> OnRecordingStart;
  engine::Delegate<int> OnRecordingEnd;  // (length in whole seconds)
  engine::Delegate<> OnNoRecordingPerimission;
};

}  // namespace VoIP
