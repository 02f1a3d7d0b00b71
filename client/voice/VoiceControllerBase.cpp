/*
 * Joins an input device, a codec and a player found on the same object. Device samples go into the
 * codec, and each whole frame that comes out is numbered and handed to OnAudioDataEncoded.
 * Received packets go through the same codec to the player, with nextExpectedIndex deciding what
 * is old and what is missing. Awake must run before either path works.
 */
#include "client/voice/VoiceControllerBase.h"

#include <algorithm>

#include "client/base/Logger.h"
#include "client/voice/FrequencyMode.h"
#include "client/voice/SpeexCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace VoIP {

void VoiceControllerBase::Awake() {
  codec_ = std::make_unique<SpeexCodec>(VBR, Quality);
  engine::GameObject* go = gameObject();
  microphone_ = go->GetComponent<AudioInputDeviceBase>();
  // The player is known only by its interface, so each component is tried by cast and the first
  // match wins.
  for (engine::Component* c : go->GetComponents<engine::Component>())
    if (auto* p = dynamic_cast<IAudioPlayer*>(c)) {
      speaker_ = p;
      break;
    }
  if (!microphone_) {
    Logger::Warning("No audio input component attached to speaker");
    return;
  }
  if (!speaker_) {
    Logger::Warning("No audio output component attached to speaker");
    return;
  }
  if (IsLocal()) {
    handles_[0] = microphone_->OnAudioBufferReady.Add(
        [this](std::span<const float> samples, int rate) { OnMicrophoneDataReady(samples, rate); });
    handles_[1] = microphone_->OnRecordingStart.Add([this] { RecordingStart(); });
    handles_[2] = microphone_->OnNoRecordingPerimission.Add([this] { NoRecordingPermission(); });
    handles_[3] = microphone_->OnRecordingEnd.Add([this](int length) { RecordingEnd(length); });
  }
}

void VoiceControllerBase::OnDestroy() {
  if (!microphone_) return;
  // The handlers go before the stop below, so stopping does not call RecordingEnd on a controller
  // being destroyed.
  microphone_->OnAudioBufferReady.RemoveHandle(handles_[0]);
  microphone_->OnRecordingStart.RemoveHandle(handles_[1]);
  microphone_->OnNoRecordingPerimission.RemoveHandle(handles_[2]);
  microphone_->OnRecordingEnd.RemoveHandle(handles_[3]);
  if (microphone_->IsRecording()) microphone_->StopRecording();
  microphone_ = nullptr;
}

float VoiceControllerBase::RecordeStartTime() {
  startTime_ = engine::Time::time();
  return startTime_;
}
float VoiceControllerBase::CalcEndTime() const { return engine::Time::time() - startTime_; }

void VoiceControllerBase::OnMicrophoneDataReady(std::span<const float> samples, int rate) {
  if (!IsLocal() || !codec_) return;
  codec_->AppendSamples(samples);
  // The packet stores the rate in kHz, 16000 as 16. The loop drains all whole frames: 700 samples
  // at 16000 give two of 320 and leave 60 buffered.
  const auto khz = static_cast<std::uint8_t>(rate / 1000);
  while (codec_->GetNextEncodedFrame(rate, frame_)) OnAudioDataEncoded(VoicePacketWrapper(nextFrameIndex++, khz, frame_));
}

void VoiceControllerBase::ReceiveAudioData(const VoicePacketWrapper& packet) {
  if (IsLocal() && !DebugAudio) return;
  if (packet.Index < nextExpectedIndex || !codec_ || !speaker_) return;
  const int rate = int(packet.Frequency) * 1000;
  if (!Mute) {
    // An expected index of 0 means nothing has been received yet, so a late first frame is not a
    // gap. With 5 expected and 8 received, three concealed frames go in before frame 8.
    if (nextExpectedIndex != 0 && packet.Index != nextExpectedIndex && speaker_->PlayingSound()) {
      const std::uint64_t missing = std::min<std::uint64_t>(packet.Index - nextExpectedIndex, kMaxConcealedFrames);
      for (std::uint64_t i = 0; i < missing; ++i) speaker_->BufferAudio(codec_->LostFrame(rate));
    }
    speaker_->BufferAudio(codec_->DecodeFrame(rate, packet.RawData));
  }
  // Advances under Mute as well, so the muted stretch is not taken for a gap afterwards.
  nextExpectedIndex = packet.Index + 1;
}

}  // namespace VoIP
