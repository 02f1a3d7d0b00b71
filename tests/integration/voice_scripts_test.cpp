// Voice clips as a script writer sees them in the real player: a recording from a WAV-file
// microphone (`--microphone wav:FILE`, heard on the player's clock), its end in the log,
// a clip decoded into an audio clip and a malformed one failing as a script error; no microphone.
// The finished recording's VoiceData reaches the script's id registered with SDKMgr and is decoded
// too.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "client/voice/SpeexCodec.h"
#include "client/voice/VoicePacketWrapper.h"
#include "engine/media/AudioClip.h"
#include "tests/support/PlayerRun.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::PlayerOutcome;
using testsupport::TempDir;

class VoiceScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // 4 s of a 300 Hz tone at 16 kHz as the microphone's sound.
    const int n = 4 * 16000;
    auto sound = engine::AudioClip::Create("tone", n, 1, 16000);
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[std::size_t(i)] = 0.5f * float(std::sin(2 * M_PI * 300 * i / 16000.0));
    sound->SetData(s, 0);
    wav = media.path() + "/tone.wav";
    std::ofstream(wav, std::ios::binary) << sound->EncodeWav();
    // A clip of 30 wide frames (0.6 s) made by the shell's own codec.
    VoIP::SpeexCodec codec(false, 4);
    codec.AppendSamples(std::span<const float>(s.data(), 30 * 320));
    std::vector<std::uint8_t> frame, clip;
    for (std::uint64_t i = 0; codec.GetNextEncodedFrame(16000, frame); ++i)
      VoIP::VoicePacketWrapper(i, 16, frame).AppendTo(clip);
    clipSize = clip.size();
    clipPath = media.path() + "/clip.bin";
    std::ofstream(clipPath, std::ios::binary).write(reinterpret_cast<const char*>(clip.data()), std::streamsize(clip.size()));
  }
  PlayerOutcome Run(const std::string& main, std::vector<std::string> extra) {
    folder.WriteMain("LuaAPI = LuaAPI or {}\nLuaAPI.Native = LuaAPI.Native or {}\nCLIP = '" + clipPath + "'\n" + main);
    extra.insert(extra.begin(), {"--seconds", "6"});
    return folder.Run(extra, 60);
  }
  testsupport::ScriptFolder folder{PC_PLAYER, "pc-voice"};
  TempDir media{"pc-voice-media"};
  std::string wav, clipPath;
  std::size_t clipSize = 0;
};

constexpr const char* kRecorder = R"(
local mm, t0, done = nil, nil, false
function LuaAPI.Native.OnNotify(id, args)
  if id ~= 'voice' then return end
  local data = args[0]
  local clip = mm:Decode(data.length, data.byteData)
  Logger.Log('[t] finished ' .. data.length .. ' s, ' .. #data.byteData .. ' bytes, decoded ' .. clip.samples .. ' samples')
end
function Main()
  mm = MicrophoneManager.Instance()
  Logger.Log('[t] local ' .. tostring(mm.IsLocal) .. ' loss ' .. mm.PacketLoss .. ' debug ' .. tostring(mm.DebugAudio))
  SDKMgr.Instance:RegisterOperateType('OnRecordingFinish', 'voice')
  Logger.Log('[t] listening')
  mm:TryStartRecording()
  t0 = engine.Time.realtimeSinceStartup
end
function LuaAPI.GameUpdate()
  if done or not t0 or engine.Time.realtimeSinceStartup - t0 < 2.2 then return end
  done = true
  mm:FinishRecording()
  local f = assert(io.open(CLIP, 'rb'))
  local bytes = f:read('*a')
  f:close()
  local clip = mm:Decode(2, bytes)
  Logger.Log('[t] decoded ' .. #bytes .. ' bytes into ' .. clip.samples .. ' samples at ' .. clip.frequency)
  local ok, err = pcall(function() return mm:Decode(2, string.char(0, 1, 2)) end)
  Logger.Log('[t] malformed ' .. tostring(ok) .. ': ' .. tostring(err))
  local made = VoiceData.New(3, 'abc')
  Logger.Log('[t] made ' .. made.length .. ' ' .. made.byteData)
  Logger.Log('[t] kit ' .. tostring(VoIP.VoiceControllerBase ~= nil) .. ' quality ' .. MicrophoneManager.Quality)
end
)";

TEST_F(VoiceScriptRun, ARecordingFromAWavMicrophoneAndADecodedClip) {
  PlayerOutcome r = Run(kRecorder, {"--microphone", "wav:" + wav});
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_TRUE(r.Has("[t] local true loss 0 debug true")) << r.output;
  // Finished 2.2 s (and at most a frame more) after the start.
  EXPECT_TRUE(r.Has("StopRecording recordingTime= 2")) << r.output;
  EXPECT_TRUE(r.Has("[t] decoded " + std::to_string(clipSize) + " bytes into 32000 samples at 16000")) << r.output;
  EXPECT_TRUE(r.Has("[t] malformed false: ")) << r.output;
  EXPECT_TRUE(r.Has("MicrophoneManager.Decode: voice packet at byte 0: length 0 is shorter than its header")) << r.output;
  EXPECT_TRUE(r.Has("[t] made 3 abc")) << r.output;
  EXPECT_TRUE(r.Has("[t] kit true quality 4")) << r.output;
  EXPECT_FALSE(r.Has("no  devices can use")) << r.output;
  // The finished recording comes back to the script's registered id.
  EXPECT_TRUE(r.Has("[t] listening")) << r.output;
  EXPECT_TRUE(r.Has("[t] finished 2 s, ")) << r.output;
  EXPECT_TRUE(r.Has("decoded 32000 samples")) << r.output;
}

TEST_F(VoiceScriptRun, WithoutAMicrophoneTheStartOnlyWarns) {
  PlayerOutcome r = Run(R"(
local mm, frames
function Main()
  mm = MicrophoneManager.Instance()
  mm:TryStartRecording()
  mm:FinishRecording()
  Logger.Log('[t] still here')
end
)",
                        {"--microphone", "null"});
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_TRUE(r.Has("StartRecording():  no  devices can use!")) << r.output;
  EXPECT_TRUE(r.Has("[StopRecording] no recording!")) << r.output;
  EXPECT_TRUE(r.Has("[t] still here")) << r.output;
}

}  // namespace
