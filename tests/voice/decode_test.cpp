// Decoding received clips: the player's clip and its ring, mute and DebugAudio, the clamp on the
// sender's seconds, malformed clips (each an error, none hangs), and the cap on concealment.
#include <algorithm>
#include <stdexcept>

#include "engine/media/null/NullAudioDevice.h"
#include "tests/voice/VoiceFixture.h"

namespace {

using voicetest::Packets;
using voicetest::VoiceTest;
using Bytes = std::vector<std::uint8_t>;

// Records a real clip through the fixture's microphone, then feeds its bytes, whole, cut or
// corrupted, back to the same MicrophoneManager. Decode takes a whole byte string and returns the
// player's clip, while ReceiveAudioData takes single packets. Results are read from that clip,
// from the player's write counters and from nextExpectedIndex. The manager and its player keep
// their state between calls within a test, so the order of decodes matters.
class DecodeTest : public VoiceTest {
 protected:
  // A wide clip of `seconds` of tone, recorded by the manager itself.
  Bytes Clip(double seconds, int level = 2) {
    // The sound outlasts the recording by a second, so the tone does not run out before the
    // recording is finished.
    auto sound = voicetest::Tone(seconds + 1);
    Hear(*sound);
    MicrophoneManager* m = MicrophoneManager::Instance();
    m->SetMicphoneRecordingMode(level);
    // Record takes an absolute clock time as its end, so the clock must stand at 0 for `seconds`
    // to be the length as well.
    clock->Set(0);
    auto data = Record(m, seconds);
    return data ? data->byteData : Bytes{};
  }
  // Largest absolute sample in the half-open range from `from` to `to`. Nothing checks the range,
  // so the caller must keep it inside the clip.
  static float Peak(const engine::AudioClip& clip, int from, int to) {
    float peak = 0;
    for (int i = from; i < to; ++i) peak = std::max(peak, std::fabs(clip.data()[std::size_t(i)]));
    return peak;
  }
};

TEST_F(DecodeTest, OnePacketFillsOneFrameOfASilentClipOfTheGivenSeconds) {
  Bytes clip = Clip(0.5);
  MicrophoneManager* m = MicrophoneManager::Instance();
  auto packets = Packets(clip);
  ASSERT_GE(packets.size(), 10u);
  // A packet's first byte is its whole length, so this slice is exactly the first packet.
  Bytes one(clip.begin(), clip.begin() + clip[0]);
  auto decoded = m->Decode(3, one);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->frequency(), 16000);
  // The length follows the seconds passed in, not the audio received: 48000 samples for a single
  // frame of 320.
  EXPECT_EQ(decoded->samples(), 3 * 16000);
  EXPECT_EQ(decoded->name(), "vc");
  EXPECT_EQ(Player(m)->totalWritten(), 320);
  EXPECT_GT(Peak(*decoded, 0, 320), 0.0f);
  EXPECT_EQ(Peak(*decoded, 320, decoded->samples()), 0.0f);
}

TEST_F(DecodeTest, AnEmptyClipReturnsTheCurrentClipUnchanged) {
  MicrophoneManager* m = MicrophoneManager::Instance();
  auto initial = m->Decode(5, Bytes{});
  ASSERT_TRUE(initial);
  EXPECT_EQ(initial->samples(), 40 * 16000) << "the first clip is 40 s at 16 kHz";
  Bytes clip = Clip(0.4);
  auto decoded = m->Decode(1, clip);
  EXPECT_NE(decoded, initial);
  EXPECT_EQ(m->Decode(9, Bytes{}), decoded);
}

TEST_F(DecodeTest, LongerAudioWrapsOverTheClipsStart) {
  Bytes clip = Clip(1.5, 1);  // narrow: 75 frames of 160 samples
  MicrophoneManager* m = MicrophoneManager::Instance();
  auto decoded = m->Decode(1, clip);
  const int frames = int(Packets(clip).size());
  ASSERT_EQ(decoded->samples(), 8000);
  EXPECT_EQ(Player(m)->totalWritten(), frames * 160);
  // totalWritten keeps counting past the end while the write head wraps: 75 frames give 12000
  // samples, which leaves the head at 4000 in a clip of 8000.
  EXPECT_EQ(Player(m)->writeHead(), frames * 160 % 8000);
}

TEST_F(DecodeTest, SecondsFromTheSenderAreClamped) {
  Bytes clip = Clip(0.3);
  Bytes one(clip.begin(), clip.begin() + clip[0]);
  MicrophoneManager* m = MicrophoneManager::Instance();
  const struct {
    int seconds, samples;
  } cases[] = {{0, 16000}, {-7, 16000}, {1, 16000}, {40, 640000}, {41, 640000}, {2000000000, 640000}};
  // Seconds are held to 1 through 40 before they size the clip; 2000000000 times 16000 would not
  // fit a 32-bit int.
  for (auto c : cases) EXPECT_EQ(m->Decode(c.seconds, one)->samples(), c.samples) << c.seconds;
}

TEST_F(DecodeTest, MuteAndDebugAudioGiveASilentClipOfTheRightLength) {
  Bytes clip = Clip(0.5);
  MicrophoneManager* m = MicrophoneManager::Instance();
  const struct {
    bool mute, debug, heard;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
  for (auto c : cases) {
    m->Mute = c.mute;
    m->DebugAudio = c.debug;
    auto decoded = m->Decode(2, clip);
    EXPECT_EQ(decoded->samples(), 32000);
    EXPECT_EQ(Peak(*decoded, 0, decoded->samples()) > 0, c.heard) << c.mute << c.debug;
    // The cases with DebugAudio on run first and leave the index above 0, so the 0 expected
    // afterwards shows that a decode starts the count again.
    EXPECT_EQ(m->nextExpectedIndex, c.debug ? Packets(clip).back().Index + 1 : 0u) << "muted frames still count";
  }
}

TEST_F(DecodeTest, MalformedClipsFailAndKeepTheFramesBeforeThem) {
  const Bytes good = Clip(0.2);
  const int count = int(Packets(good).size());
  ASSERT_EQ(count, 10);
  const std::size_t second = good[0];
  std::size_t last = 0;
  // Hops from length byte to length byte, nine times for ten packets, and stops at the start of
  // the last one.
  for (int i = 0; i + 1 < count; ++i) last += good[last];
  auto corrupt = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  // Offset 9 in a packet is its rate byte. The cases damage the first, second or last packet, or
  // the end of the string, and framesBefore counts the intact packets ahead of the damage.
  const struct {
    const char* what;
    Bytes bytes;
    int framesBefore;
  } cases[] = {
      {"length 0 first", corrupt(0, 0), 0},
      {"length 0 second", corrupt(second, 0), 1},
      {"length 5 second", corrupt(second, 5), 1},
      {"length 255 last", corrupt(last, 255), count - 1},
      {"rate 44", corrupt(9, 44), 0},
      {"rate 0 second", corrupt(second + 9, 0), 1},
      {"truncated", Bytes(good.begin(), good.end() - 1), count - 1},
      {"one stray byte after", [&] { Bytes b = good; b.push_back(7); return b; }(), count},
      {"one stray byte", Bytes{7}, 0},
  };
  MicrophoneManager* m = MicrophoneManager::Instance();
  for (const auto& c : cases) {
    // Starts each case with nothing written, so one that fails on its first packet cannot show the
    // frames of the case before.
    Player(m)->SetSampleRate(16000, 1);
    EXPECT_THROW(m->Decode(2, c.bytes), std::invalid_argument) << c.what;
    EXPECT_EQ(Player(m)->totalWritten(), c.framesBefore * 320) << c.what;
  }
}

TEST_F(DecodeTest, AJumpOfTheIndexConcealsAtMostOneSecond) {
  Bytes clip = Clip(0.2);
  auto packets = Packets(clip);
  MicrophoneManager* m = MicrophoneManager::Instance();
  VoIP::VoiceClipPlayer* player = Player(m);
  player->SetSampleRate(16000, 40);
  player->Play("");
  ASSERT_TRUE(player->PlayingSound());
  m->ReceiveAudioData(packets[0]);
  EXPECT_EQ(player->totalWritten(), 320);
  VoIP::VoicePacketWrapper far = packets[1];
  // Taken as a signed 64-bit number this index would be negative and look late, so the comparison
  // has to be unsigned. Adding 1 to it still does not overflow.
  far.Index = 0xFFFFFFFF00000005ull;  // billions of frames on
  m->ReceiveAudioData(far);
  // The cap is 50 frames of 20 ms; with the received frame itself that adds 51 x 320 = 16320
  // samples.
  EXPECT_EQ(player->totalWritten(), 320 + (VoIP::VoiceControllerBase::kMaxConcealedFrames + 1) * 320);
  EXPECT_EQ(m->nextExpectedIndex, far.Index + 1) << "resynchronised on the frame received";
  VoIP::VoicePacketWrapper next = packets[2];
  // The index expected is far.Index + 1, so two frames are missing: two concealed and one received
  // make the three added below.
  next.Index = far.Index + 3;  // a small gap: concealed in full
  m->ReceiveAudioData(next);
  EXPECT_EQ(player->totalWritten(), 320 + 51 * 320 + 3 * 320);
  next.Index = 4;  // late: ignored
  m->ReceiveAudioData(next);
  EXPECT_EQ(player->totalWritten(), 320 + 51 * 320 + 3 * 320);
}

}  // namespace

namespace {

// What the player plays sounds through the engine's audio output (the null output in tests).
TEST_F(DecodeTest, PlayingTheDecodedClipSoundsItThroughTheAudioOutput) {
  Bytes clip = Clip(0.3);
  MicrophoneManager* m = MicrophoneManager::Instance();
  auto decoded = m->Decode(1, clip);
  // The cast gives null when another output is installed, and the assertion then ends the test
  // before the pointer is used.
  auto* output = dynamic_cast<engine::media::NullAudioDevice*>(&engine::media::audioDevice());
  ASSERT_NE(output, nullptr);
  // Voices are counted from here, so any started earlier do not matter.
  const int before = output->started();
  Player(m)->Play("ignored");
  EXPECT_TRUE(Player(m)->PlayingSound());
  ASSERT_EQ(output->started(), before + 1);
  // Compares pointers: the voice must sound the very clip Decode returned, whatever name Play was
  // given.
  EXPECT_EQ(output->voices().back().clip.get(), decoded.get());
  // 1.1 s takes the clock past the end of the one-second clip, and the frame run next lets the
  // engine act on the new time.
  clock->Advance(1.1);
  engine::Player::RunFrame();
  EXPECT_FALSE(Player(m)->PlayingSound()) << "a one-second clip has ended";
}

}  // namespace
