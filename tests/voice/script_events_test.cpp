// The scripts' side of a recording: the start and finish events reach "LuaAPI.Native.OnNotify"
// through the native event module found in the host's registry (as the bindings point them), the
// finish with a VoiceData the script reads and decodes.
#include <gtest/gtest.h>

#include "client/base/HostServices.h"
#include "client/scripthost/NativeModule.h"
#include "tests/scripthost/ScriptHostFixture.h"
#include "tests/voice/VoiceFixture.h"

namespace {

// A host registry holding one native module.
class NativeOnly final : public Brennic::IGameModuleManager {
 public:
  NativeModule native;
  bool AddModule(std::unique_ptr<Brennic::IGameModule>) override { return false; }
  void RemoveModule(const std::string&) override {}
  void RemoveAllModules() override {}
  Brennic::IGameModule* FindModule(const std::string& name) const override {
    return name == "NativeModule" ? const_cast<NativeModule*>(&native) : nullptr;
  }
  bool HasModule(const std::string& name) const override { return name == "NativeModule"; }
  int ModuleCount() const override { return 1; }
};

class VoiceScriptEvents : public scripthosttest::ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    Brennic::HostServices::modules = &registry;
    sound = voicetest::Tone(3);
    engine::media::SetMicrophone(std::make_shared<engine::media::WavFileMicrophone>(*sound, "test"));
  }
  void TearDown() override {
    ScriptHostTest::TearDown();
    Brennic::HostServices::modules = nullptr;
    engine::media::SetMicrophone(nullptr);
  }
  NativeOnly registry;
  std::shared_ptr<engine::AudioClip> sound;
};

TEST_F(VoiceScriptEvents, StartAndFinishReachTheScriptsWithAVoiceData) {
  Start(R"lua(
function LuaAPI.Native.OnNotify(id, args)
  local a = args[0]
  if type(a) == 'string' then record('Start', id, a) return end
  local clip = MicrophoneManager.Instance():Decode(a.length + 1, a.byteData)
  record('Finish', id, a.length, #a.byteData % 42, clip.samples, clip.frequency)
end
function StartRec() MicrophoneManager.Instance():TryStartRecording() end
function StopRec() MicrophoneManager.Instance():FinishRecording() end
)lua");
  registry.native.RegisterOperationType("OnRecordingStart", "s1");
  registry.native.RegisterOperationType("OnRecordingFinish", "f1");
  module->CallFunction("StartRec", {});
  EXPECT_EQ(Calls(), R"(Start s1 {"stateCode":"0","Method":"OnRecordingStart"})");
  for (int i = 0; i < 75; ++i) {
    clock->Advance(0.02);
    engine::Player::RunFrame();
  }
  Calls();
  module->CallFunction("StopRec", {});
  // 1.5 s: length 2, wide frames of 10 + 32 bytes at quality 4, a clip of 3 s at 16 kHz.
  EXPECT_EQ(Calls(), "Finish f1 2 0 48000 16000");
}

}  // namespace
