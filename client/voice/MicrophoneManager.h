// The voice controller the scripts talk to: one object "MicrophoneManager" (kept across scene
// loads) with a MicrophoneInputDevice, a VoiceClipPlayer and this controller, made by the first
// Instance() call. It records (start, finish, cancel), keeps the encoded frames of the current
// recording (PacketLoss, 0 by default, drops each with that probability), reports start and end
// to the scripts (VoiceEvents.h), and decodes received clips into the player's clip.
//
// Decode checks every packet (VoicePacketWrapper::Read): the first bad one fails the call with
// std::invalid_argument, a script error; frames decoded before it stay in the player's clip. The
// clip is `seconds` (clamped 1..40) x the first packet's rate long.
#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "client/voice/MicrophoneInputDevice.h"
#include "client/voice/VoiceClipPlayer.h"
#include "client/voice/VoiceControllerBase.h"
#include "client/voice/VoiceData.h"

class MicrophoneManager final : public VoIP::VoiceControllerBase {
 public:
  static constexpr const char* kTypeName = "MicrophoneManager";
  static constexpr const char* kRecordPermission = "android.permission.RECORD_AUDIO";
  std::string TypeName() const override { return kTypeName; }

  // The one controller; made with its object on first call.
  static MicrophoneManager* Instance();
  static bool IsValid() { return instance_.alive(); }

  bool IsLocal() const override { return true; }
  float PacketLoss = 0;  // 0..1
  bool needFinishCallBack = true;

  void TryStartRecording();
  void FinishRecording();
  void CancelRecording();
  std::shared_ptr<engine::AudioClip> Decode(int seconds, std::span<const std::uint8_t> allData);
  // 1 Narrow, 3 UltraWide, any other Wide; from the next start.
  void SetMicphoneRecordingMode(int level);
  void SetMaxRecordingTime(int seconds);

  void RecordingStart() override;
  void NoRecordingPermission() override;
  void RecordingEnd(int length) override;
  void OnAudioDataEncoded(const VoIP::VoicePacketWrapper& packet) override;

  // The draws of PacketLoss: uniform in [0, 1), 24 bits of each output of this generator.
  void SeedPacketLoss(std::uint32_t seed) { random_.seed(seed); }
  static float Draw(std::mt19937& random) { return float(random() >> 8) * 0x1p-24f; }
  const std::vector<VoIP::VoicePacketWrapper>& voiceArr() const { return voiceArr_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  VoIP::MicrophoneInputDevice* device() const;
  std::vector<VoIP::VoicePacketWrapper> voiceArr_;
  std::mt19937 random_{std::random_device{}()};
  static inline engine::Ref<MicrophoneManager> instance_;
};
