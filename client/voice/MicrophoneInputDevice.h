// Reads the engine's microphone (engine/media/Microphone.h) in chunks of ChunkSize samples every
// frame, by the capture's write position (the capture wrapping past the clip's end included),
// skips quiet chunks (AmplitudeThreshold, 0: none), resamples each to the codec rate of Mode
// (nearest earlier sample, no filter) and raises OnAudioBufferReady with it.
//
// Start: no device listed -> warning "StartRecording():  no  devices can use!" and
// OnNoRecordingPerimission; otherwise a fresh non-looping capture of maxRecordTime seconds
// (clamped 1..3600) at the mode's rate (limited to what the device takes) and OnRecordingStart.
// Stop: the length is the captured frames over the capture's rate, rounded half to even;
// OnRecordingEnd(length), the capture ends. A capture that filled its clip stops growing: what was
// read stays, the length is the clip's. Samples not yet read at the stop are not passed on.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "client/voice/AudioInputDeviceBase.h"
#include "client/voice/FrequencyMode.h"
#include "engine/media/AudioClip.h"

namespace VoIP {

class MicrophoneInputDevice final : public AudioInputDeviceBase {
 public:
  std::string TypeName() const override { return "MicrophoneInputDevice"; }

  int ChunkSize = 320;
  FrequencyMode Mode = FrequencyMode::Wide;
  float AmplitudeThreshold = 0;
  int maxRecordTime = 60;
  static inline std::string DefaultMicrophone;  // empty: the system's default microphone

  void StartRecording() override;
  void StopRecording() override;
  bool IsRecording() const override { return recording; }
  void Update() override;
  void OnDestroy() override;

  // Output sample i is input sample floor(i x (from / to)) while that is inside the input.
  static void Resample(std::span<const float> in, int from, int to, std::vector<float>& out);

  const std::string& device() const { return device_; }
  int recordingFrequency() const { return recordingFrequency_; }
  int prevReadPosition() const { return prevReadPosition_; }

 private:
  void ReadChunk(int at);
  void PassOn();
  void EndCapture();

  std::string device_;
  std::shared_ptr<engine::AudioClip> recordedAudio_;
  int prevReadPosition_ = 0;
  int recordingFrequency_ = 0;
  bool full_ = false;  // the capture filled its clip and stopped
  bool recording = false;
  std::vector<float> chunk_;
  std::vector<float> resampleBuffer_;
};

}  // namespace VoIP
