/*
 * Captures the microphone into a fixed-length clip and passes the sound to listeners in chunks at
 * the mode's codec rate. StartRecording opens the clip; each Update then reads the whole chunks
 * captured since the last read position, drops quiet ones and resamples the rest. A full clip ends
 * the reading, but the recording stays open until StopRecording reports its length.
 */
#include "client/voice/MicrophoneInputDevice.h"

#include <algorithm>
#include <cmath>

#include "client/base/Logger.h"
#include "engine/media/Microphone.h"

namespace VoIP {

using engine::Microphone;

void MicrophoneInputDevice::StartRecording() {
  if (Microphone::devices().empty()) {
    Logger::Warning("StartRecording():  no  devices can use!");
    OnNoRecordingPerimission();
    return;
  }
  // Drops a capture still running, without raising OnRecordingEnd for it.
  EndCapture();
  prevReadPosition_ = 0;
  device_ = DefaultMicrophone;
  recordingFrequency_ = GetFrequency(Mode);
  int minFrequency = 0, maxFrequency = 0;
  Microphone::GetDeviceCaps(device_, minFrequency, maxFrequency);
  // A reported maximum of 0 would otherwise clamp the rate to 1.
  if (maxFrequency == 0) maxFrequency = 48000;
  // The device may not reach the codec rate: 16000 wanted with a minimum of 44100 captures at
  // 44100, and PassOn converts.
  const int captureRate = std::clamp(recordingFrequency_, std::max(1, minFrequency), std::max(1, maxFrequency));
  // A chunk of 0 would keep Update's loops from ever advancing.
  ChunkSize = std::max(1, ChunkSize);
  resampleBuffer_.clear();
  resampleBuffer_.reserve(std::size_t(ChunkSize));
  const int seconds = std::clamp(maxRecordTime, 1, engine::MicrophoneDevice::kMaxLengthSec);
  recordedAudio_ = Microphone::Start(device_, false, seconds, captureRate);
  if (!recordedAudio_) {  // listed but not usable (the engine logged why)
    OnNoRecordingPerimission();
    return;
  }
  full_ = false;
  OnRecordingStart();
  recording = true;
}

void MicrophoneInputDevice::EndCapture() {
  if (recordedAudio_ && Microphone::IsRecording(device_)) Microphone::End(device_);
  recordedAudio_.reset();
  recording = false;
}

void MicrophoneInputDevice::StopRecording() {
  if (!recording) {
    Logger::Log("[StopRecording] no recording!");
    return;
  }
  // Once the capture has ended by itself, the whole clip counts as recorded.
  int position = full_ || !Microphone::IsRecording(device_) ? recordedAudio_->samples() : Microphone::GetPosition(device_);
  const float seconds = float(position) / float(recordedAudio_->frequency());
  const int length = int(std::nearbyint(seconds));  // halves to even (the default rounding)
  Logger::Log("StopRecording recordingTime= " + std::to_string(length));
  OnRecordingEnd(length);
  EndCapture();
}

void MicrophoneInputDevice::OnDestroy() { EndCapture(); }

void MicrophoneInputDevice::ReadChunk(int at) {
  const std::vector<float>& data = recordedAudio_->data();  // one channel
  const int length = int(data.size());
  chunk_.resize(std::size_t(ChunkSize));
  for (int i = 0; i < ChunkSize; ++i) chunk_[std::size_t(i)] = data[std::size_t((at + i) % length)];
}

void MicrophoneInputDevice::PassOn() {
  // A threshold of 0 passes everything; a dropped chunk is still consumed, since Update has
  // already moved the read position.
  if (AmplitudeThreshold != 0 && *std::max_element(chunk_.begin(), chunk_.end()) < AmplitudeThreshold) return;
  Resample(chunk_, recordedAudio_->frequency(), recordingFrequency_, resampleBuffer_);
  OnAudioBufferReady(std::span<const float>(resampleBuffer_), recordingFrequency_);
}

void MicrophoneInputDevice::Update() {
  if (!recording || !recordedAudio_ || full_) return;
  const int length = recordedAudio_->samples();
  if (ChunkSize > length) return;
  int pos;
  if (Microphone::IsRecording(device_)) {
    pos = Microphone::GetPosition(device_);
  } else {  // a capture that does not loop ends when its clip is full
    pos = length;
    full_ = true;
  }
  if (pos >= prevReadPosition_ + ChunkSize) {
    // A listener may stop the recording from within PassOn, which releases the clip, so the flag
    // is tested before each read.
    while (recording && pos >= prevReadPosition_ + ChunkSize) {
      ReadChunk(prevReadPosition_);
      prevReadPosition_ += ChunkSize;
      PassOn();
    }
  } else if (pos < prevReadPosition_) {  // the capture wrapped past the clip's end
    // With length 16000, read position 15900 and pos 300, 400 samples wait; a chunk of 320 moves
    // the position to 16220, then 220.
    while (recording && length - prevReadPosition_ + pos >= ChunkSize) {
      ReadChunk(prevReadPosition_);
      prevReadPosition_ += ChunkSize;
      PassOn();
      if (prevReadPosition_ >= length) {
        prevReadPosition_ -= length;
        break;
      }
    }
  }
}

void MicrophoneInputDevice::Resample(std::span<const float> in, int from, int to, std::vector<float>& out) {
  if (from == to || from <= 0 || to <= 0) {
    out.assign(in.begin(), in.end());
    return;
  }
  const float ratio = float(from) / float(to);
  out.clear();
  // Takes the sample at or before each output instant, unfiltered: 48000 to 16000 picks 0, 3, 6;
  // 8000 to 16000 picks 0, 0, 1, 1.
  for (std::size_t i = 0;; ++i) {
    const auto at = std::size_t(float(i) * ratio);
    if (at >= in.size()) break;
    out.push_back(in[at]);
  }
}

}  // namespace VoIP
