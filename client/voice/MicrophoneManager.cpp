/*
 * Carries one recording from start to finished byte string, and turns such strings back into a
 * clip. A start empties voiceArr_, encoded frames gather in it, and the end either packs them for
 * the scripts or throws them away. Finish and cancel differ only in needFinishCallBack, which they
 * set before stopping the device because the end handler reads it. Decode runs the other way,
 * passing each packet through ReceiveAudioData to the player.
 */
#include "client/voice/MicrophoneManager.h"

#include <algorithm>
#include <stdexcept>

#include "client/base/Logger.h"
#include "client/voice/VoiceEvents.h"
#include "engine/core/GameObject.h"
#include "engine/native/Permissions.h"

MicrophoneManager* MicrophoneManager::Instance() {
  if (MicrophoneManager* m = instance_.get()) return m;
  engine::GameObject* go = engine::GameObject::Create(kTypeName);
  engine::DontDestroyOnLoad(go);
  // The device and the player go on first: the controller's Awake looks them up on this object
  // once.
  go->AddComponent<VoIP::MicrophoneInputDevice>();
  go->AddComponent<VoIP::VoiceClipPlayer>();
  return go->AddComponent<MicrophoneManager>();
}

void MicrophoneManager::Awake() {
  VoiceControllerBase::Awake();
  // A second controller that wakes does not take over, and OnDestroy clears the reference only for
  // its holder.
  if (!instance_) instance_ = this;
}

void MicrophoneManager::OnDestroy() {
  VoiceControllerBase::OnDestroy();
  if (instance_.get() == this) instance_.reset();
}

// Null when there is no input device or it is of another type; the setters below then do nothing.
VoIP::MicrophoneInputDevice* MicrophoneManager::device() const {
  return dynamic_cast<VoIP::MicrophoneInputDevice*>(microphone_);
}

void MicrophoneManager::TryStartRecording() {
  if (microphone_) microphone_->StartRecording();
}

void MicrophoneManager::FinishRecording() {
  needFinishCallBack = true;
  if (microphone_) microphone_->StopRecording();
}

void MicrophoneManager::CancelRecording() {
  needFinishCallBack = false;
  if (microphone_) microphone_->StopRecording();
}

void MicrophoneManager::SetMicphoneRecordingMode(int level) {
  if (auto* d = device())
    d->Mode = level == 1 ? VoIP::FrequencyMode::Narrow : level == 3 ? VoIP::FrequencyMode::UltraWide
                                                                     : VoIP::FrequencyMode::Wide;
}

void MicrophoneManager::SetMaxRecordingTime(int seconds) {
  if (auto* d = device()) d->maxRecordTime = seconds;
}

void MicrophoneManager::RecordingStart() {
  VoiceControllerBase::RecordingStart();
  voiceArr_.clear();
  if (codec_) codec_->ClearSamples();  // a take starts from nothing, not from the last one's tail
  needFinishCallBack = true;
  // A throw from the script side ends here as a warning, so it does not reach the device that
  // raised the start.
  try {
    if (!VoIP::VoiceEvents::notifyJson) throw std::runtime_error("no native event module");
    VoIP::VoiceEvents::notifyJson(R"({"stateCode":"0","Method":"OnRecordingStart"})");
  } catch (const std::exception& e) {
    Logger::Warning(e.what());
  }
}

void MicrophoneManager::NoRecordingPermission() {
  engine::native::Permissions::requestPermissions({kRecordPermission});
}

void MicrophoneManager::OnAudioDataEncoded(const VoIP::VoicePacketWrapper& packet) {
  if (packet.RawData.size() > VoIP::VoicePacketWrapper::kMaxFrameBytes) {
    Logger::Error("voice frame " + std::to_string(packet.Index) + " of " + std::to_string(packet.RawData.size()) +
                  " bytes does not fit a packet; dropped");
    return;
  }
  // Draw stays below 1, so a PacketLoss of 1 drops every frame. A dropped frame has already used
  // its index, so the receiver sees a gap.
  if (PacketLoss > 0 && Draw(random_) < PacketLoss) return;
  voiceArr_.push_back(packet);
}

void MicrophoneManager::RecordingEnd(int length) {
  if (!needFinishCallBack) {
    voiceArr_.clear();
    return;
  }
  std::vector<std::uint8_t> bytes;
  std::size_t total = 0;
  // 50 frames of 20 bytes need 50 x (10 + 20) = 1500 bytes, reserved in one go.
  for (const auto& p : voiceArr_) total += VoIP::VoicePacketWrapper::kHeaderSize + p.RawData.size();
  bytes.reserve(total);
  for (const auto& p : voiceArr_) p.AppendTo(bytes);
  voiceArr_.clear();
  auto data = std::make_shared<VoiceData>(length, std::move(bytes));
  try {
    if (!VoIP::VoiceEvents::notifyVoiceData) throw std::runtime_error("no native event module");
    VoIP::VoiceEvents::notifyVoiceData("OnRecordingFinish", std::move(data));
  } catch (const std::exception& e) {
    Logger::Warning(std::string("OnRecordingFinish: ") + e.what());
  }
}

std::shared_ptr<engine::AudioClip> MicrophoneManager::Decode(int seconds, std::span<const std::uint8_t> allData) {
  // Frames are numbered from 0 in each recording. With the last clip's value left here,
  // ReceiveAudioData would drop the new frames as old.
  nextExpectedIndex = 0;
  std::size_t at = 0;
  bool first = true;
  VoIP::VoicePacketWrapper packet;
  std::string error;
  while (at < allData.size()) {
    if (!VoIP::VoicePacketWrapper::Read(allData, at, packet, &error)) throw std::invalid_argument(error);
    // Only the first packet sets the rate, since SetSampleRate replaces the clip and would discard
    // what is already decoded. At 16 kHz and 5 seconds the clip has 80000 samples.
    if (first && speaker_) speaker_->SetSampleRate(int(packet.Frequency) * 1000, seconds);
    first = false;
    ReceiveAudioData(packet);
  }
  return speaker_ ? speaker_->GetAudioClip() : nullptr;
}
