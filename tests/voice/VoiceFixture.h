// A fresh world on a manual clock, a WAV-file microphone hearing a sound the test makes, the voice
// events caught, and helpers to record and to read clip byte strings back.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/voice/MicrophoneManager.h"
#include "client/voice/VoiceEvents.h"
#include "client/voice/VoicePacketWrapper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/media/Microphone.h"
#include "engine/media/file/WavFileMicrophone.h"
#include "engine/native/Permissions.h"

namespace voicetest {

// A voiced sound: a 200 Hz tone whose loudness rises and falls four times a second.
inline std::shared_ptr<engine::AudioClip> Tone(double seconds, int rate = 16000, float peak = 0.6f) {
  const int n = int(seconds * rate);
  auto clip = engine::AudioClip::Create("tone", n, 1, rate);
  std::vector<float> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double t = double(i) / rate;
    s[std::size_t(i)] = float(peak * (0.55 + 0.45 * std::sin(2 * M_PI * 4 * t)) * std::sin(2 * M_PI * 200 * t));
  }
  clip->SetData(s, 0);
  return clip;
}

inline std::vector<VoIP::VoicePacketWrapper> Packets(const std::vector<std::uint8_t>& bytes) {
  std::vector<VoIP::VoicePacketWrapper> out;
  std::size_t at = 0;
  std::string error;
  VoIP::VoicePacketWrapper p;
  while (at < bytes.size()) {
    if (!VoIP::VoicePacketWrapper::Read(bytes, at, p, &error)) {
      ADD_FAILURE() << error;
      break;
    }
    out.push_back(p);
  }
  return out;
}

class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::native::Permissions::Reset();
    VoIP::VoiceEvents::notifyJson = [this](const std::string& json) { started.push_back(json); };
    VoIP::VoiceEvents::notifyVoiceData = [this](const std::string& name, std::shared_ptr<VoiceData> d) {
      finished.push_back({name, std::move(d)});
    };
  }
  void TearDown() override {
    engine::Player::ResetWorld();
    engine::media::SetMicrophone(nullptr);
    VoIP::VoiceEvents::notifyJson = nullptr;
    VoIP::VoiceEvents::notifyVoiceData = nullptr;
    VoIP::VoiceControllerBase::Quality = 4;
    VoIP::VoiceControllerBase::VBR = false;
  }
  void Hear(const engine::AudioClip& sound) {
    engine::media::SetMicrophone(std::make_shared<engine::media::WavFileMicrophone>(sound, "test"));
  }
  // Frames of 1/50 s up to clock time `until`, the last one landing on it exactly.
  void RunUntil(double until) {
    for (int i = 0; i < 100000 && clock->Now() + 0.02 < until; ++i) {
      clock->Advance(0.02);
      engine::Player::RunFrame();
    }
    clock->Set(until);
    engine::Player::RunFrame();
  }
  // Records from clock time 0 (or now) to `until` and finishes; the data of the finish event.
  std::shared_ptr<VoiceData> Record(MicrophoneManager* m, double until) {
    m->TryStartRecording();
    RunUntil(until);
    m->FinishRecording();
    return finished.empty() ? nullptr : finished.back().second;
  }
  VoIP::MicrophoneInputDevice* Device(MicrophoneManager* m) {
    return m->gameObject()->GetComponent<VoIP::MicrophoneInputDevice>();
  }
  VoIP::VoiceClipPlayer* Player(MicrophoneManager* m) { return m->gameObject()->GetComponent<VoIP::VoiceClipPlayer>(); }

  std::shared_ptr<engine::ManualClock> clock;
  std::vector<std::string> started;
  std::vector<std::pair<std::string, std::shared_ptr<VoiceData>>> finished;
};

}  // namespace voicetest
