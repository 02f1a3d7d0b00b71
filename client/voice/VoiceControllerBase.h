// The base of voice controllers: it sits on one object with an input device
// (AudioInputDeviceBase) and a player (IAudioPlayer), builds its codec when it wakes (with the
// class-wide Quality and VBR of that moment), numbers encoded frames and decodes received ones.
//
// Receiving: a frame older than the next expected one is dropped; a gap while the player is
// playing is filled with concealment frames, at most kMaxConcealedFrames (one second) however far
// the index jumped (the index comes from another player); the next expected index then follows
// the frame received. Mute decodes nothing; a local controller hears itself only with DebugAudio.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "client/voice/AudioInputDeviceBase.h"
#include "client/voice/IAudioCodec.h"
#include "client/voice/IAudioPlayer.h"
#include "client/voice/VoicePacketWrapper.h"
#include "engine/core/Component.h"

namespace VoIP {

class VoiceControllerBase : public engine::Behaviour {
 public:
  static constexpr int kMaxConcealedFrames = 50;  // 20 ms frames: one second
  std::string TypeName() const override { return "VoiceControllerBase"; }

  bool DebugAudio = true;
  bool Mute = false;
  static inline int Quality = 4;
  static inline bool VBR = false;

  virtual bool IsLocal() const = 0;
  AudioInputDeviceBase* AudioInputDevice() const { return microphone_; }
  IAudioPlayer* AudioOutputDevice() const { return speaker_; }
  IAudioCodec* GetCodec() const { return codec_.get(); }
  // Replaces the codec (tests and tools); the controller owns it.
  void SetCodec(std::unique_ptr<IAudioCodec> codec) { codec_ = std::move(codec); }

  // Stores and returns the current game time in seconds; CalcEndTime is the time since.
  float RecordeStartTime();
  float CalcEndTime() const;

  virtual void RecordingStart() { nextFrameIndex = 0; }
  virtual void NoRecordingPermission() {}
  virtual void RecordingEnd(int /*length*/) {}
  virtual void OnAudioDataEncoded(const VoicePacketWrapper& /*packet*/) {}
  virtual void ReceiveAudioData(const VoicePacketWrapper& packet);
  virtual void OnMicrophoneDataReady(std::span<const float> samples, int rate);
  virtual void OnRecordingFinish() {}

  std::uint64_t nextFrameIndex = 0;
  std::uint64_t nextExpectedIndex = 0;

  void Awake() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

 protected:
  AudioInputDeviceBase* microphone_ = nullptr;
  IAudioPlayer* speaker_ = nullptr;
  std::unique_ptr<IAudioCodec> codec_;
  float startTime_ = 0;

 private:
  std::uint64_t handles_[4] = {};
  std::vector<std::uint8_t> frame_;
};

}  // namespace VoIP
