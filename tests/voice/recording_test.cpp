// Recording through MicrophoneManager from a WAV-file microphone on the manual clock: lengths,
// events, frame numbering and packet loss, modes, cancel and restart, no microphone.
#include <random>

#include "engine/core/Log.h"
#include "tests/voice/VoiceFixture.h"

namespace {

using voicetest::Packets;
using voicetest::VoiceTest;

// An exact half goes to the even neighbour: 2.5 becomes 2 but 3.5 becomes 4, and 0.5 becomes 0
// where rounding up would give 1. A take of length 0 still delivers its data.
TEST_F(VoiceTest, RecordingLengthsRoundHalvesToEven) {
  const struct {
    double seconds;
    int length;
  } cases[] = {{2.5, 2}, {3.5, 4}, {0.4, 0}, {0.5, 0}, {1.5, 2}, {0.02, 0}};
  auto sound = voicetest::Tone(5);
  for (auto c : cases) {
    Hear(*sound);
    // The clock and the collected events are set back as well, so each case is timed from 0 and
    // sees its own finish event alone.
    engine::Player::ResetWorld();
    clock->Set(0);
    finished.clear();
    engine::LogCapture log;
    auto data = Record(MicrophoneManager::Instance(), c.seconds);
    ASSERT_TRUE(data) << c.seconds;
    EXPECT_EQ(data->length, c.length) << c.seconds;
    EXPECT_TRUE(log.Contains("StopRecording recordingTime= " + std::to_string(c.length))) << log.All();
  }
}

TEST_F(VoiceTest, ARecordingReportsStartAndEndWithNumberedWideFrames) {
  auto sound = voicetest::Tone(3);
  Hear(*sound);
  MicrophoneManager* m = MicrophoneManager::Instance();
  EXPECT_EQ(MicrophoneManager::Instance(), m);
  EXPECT_EQ(m->gameObject()->name(), "MicrophoneManager");
  m->TryStartRecording();
  ASSERT_EQ(started, std::vector<std::string>{R"({"stateCode":"0","Method":"OnRecordingStart"})"});
  RunUntil(1.01);
  // The expected packet count comes from the device's own read position rather than from the
  // clock. The division drops a partial chunk: a position of 16000 gives 50 packets, and so does
  // 16100.
  const int read = Device(m)->prevReadPosition();
  m->FinishRecording();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].first, "OnRecordingFinish");
  EXPECT_EQ(finished[0].second->length, 1);
  auto packets = Packets(finished[0].second->byteData);
  ASSERT_EQ(int(packets.size()), read / 320) << "a 320-sample chunk is one wide frame";
  for (std::size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].Index, i);
    EXPECT_EQ(packets[i].Frequency, 16);
  }
  m->FinishRecording();  // nothing recording: logged, no event
  EXPECT_EQ(finished.size(), 1u);
}

// Frames keep the number they had before the loss, so a dropped frame shows as a gap in the packet
// indexes and not as a renumbering.
TEST_F(VoiceTest, PacketLossDropsExactlyTheDrawnFramesAndZeroDropsNone) {
  auto sound = voicetest::Tone(3);
  for (float loss : {0.0f, 0.3f, 1.0f}) {
    Hear(*sound);
    engine::Player::ResetWorld();
    clock->Set(0);
    finished.clear();
    MicrophoneManager* m = MicrophoneManager::Instance();
    EXPECT_EQ(m->PacketLoss, 0.0f) << "kept by default";
    m->PacketLoss = loss;
    m->SeedPacketLoss(7);
    m->TryStartRecording();
    RunUntil(2);
    const int frames = Device(m)->prevReadPosition() / 320;
    m->FinishRecording();
    ASSERT_EQ(finished.size(), 1u);
    auto data = finished[0].second;
    // A second generator with the same seed replays the manager's draws, one for each frame in
    // order. At loss 0 the condition stops before drawing, and every index is expected.
    std::mt19937 draws(7);
    std::vector<std::uint64_t> expected;
    for (int i = 0; i < frames; ++i)
      if (!(loss > 0 && MicrophoneManager::Draw(draws) < loss)) expected.push_back(std::uint64_t(i));
    std::vector<std::uint64_t> kept;
    for (const auto& p : Packets(data->byteData)) kept.push_back(p.Index);
    EXPECT_EQ(kept, expected) << loss;
    if (loss == 0.0f) {
      EXPECT_EQ(int(kept.size()), frames);
    }
    // Guards against a comparison that holds for a trivial reason: with 100 frames, a loss of 0.3
    // should keep about 70, so more than 50 and fewer than 100.
    if (loss == 0.3f) {
      EXPECT_TRUE(kept.size() > std::size_t(frames) / 2 && kept.size() < std::size_t(frames)) << kept.size();
    }
  }
}

TEST_F(VoiceTest, ModesSetTheRateBytesAndFrameCounts) {
  const struct {
    // A chunksPerFrame of 0 marks the narrow mode, where the ratio is the other way round and
    // cannot be written as a whole number. Level 0 is expected to behave as level 2.
    int level, khz, chunksPerFrame;
  } cases[] = {{1, 8, 0}, {2, 16, 1}, {3, 32, 2}, {0, 16, 1}};
  auto sound = voicetest::Tone(2);
  for (auto c : cases) {
    Hear(*sound);
    engine::Player::ResetWorld();
    clock->Set(0);
    finished.clear();
    MicrophoneManager* m = MicrophoneManager::Instance();
    m->SetMicphoneRecordingMode(c.level);
    m->TryStartRecording();
    EXPECT_EQ(Device(m)->recordingFrequency(), c.khz * 1000);
    RunUntil(1.5);
    // Chunks are 320 samples at every rate, so a position of 48000 at 32 kHz is 150 chunks and 75
    // frames, while 12000 at 8 kHz is 37 whole chunks and 74 frames.
    const int chunks = Device(m)->prevReadPosition() / 320;
    m->FinishRecording();
    ASSERT_EQ(finished.size(), 1u);
    auto packets = Packets(finished[0].second->byteData);
    // Narrow: a chunk is two frames; ultra-wide: half of one.
    const int frames = c.chunksPerFrame ? chunks / c.chunksPerFrame : chunks * 2;
    EXPECT_EQ(int(packets.size()), frames) << c.level;
    for (const auto& p : packets) ASSERT_EQ(p.Frequency, c.khz) << c.level;
  }
}

// The ultra-wide mode is used because one chunk fills only half a frame there, so a take can be
// cancelled with samples still waiting in the codec.
TEST_F(VoiceTest, CancelGivesNoEventAndTheNextTakeStartsAfresh) {
  auto sound = voicetest::Tone(4);
  Hear(*sound);
  MicrophoneManager* m = MicrophoneManager::Instance();
  m->SetMicphoneRecordingMode(3);  // 320-sample chunks, 640-sample frames
  m->TryStartRecording();
  RunUntil(0.51);  // 16320 samples read: 51 chunks, 25 frames and half a frame in the FIFO
  ASSERT_EQ(Device(m)->prevReadPosition(), 16320);
  // 16320 samples are 25 frames of 640 with 320 left over.
  EXPECT_EQ(m->GetCodec()->BufferedSamples(), 320u);
  m->CancelRecording();
  EXPECT_TRUE(finished.empty());
  EXPECT_FALSE(Device(m)->IsRecording());

  m->TryStartRecording();
  // The packet count further down could not show a leftover tail: 320 + 16000 samples would still
  // make 25 whole frames. Only this check does.
  EXPECT_EQ(m->GetCodec()->BufferedSamples(), 0u) << "the last take's tail is not carried over";
  EXPECT_EQ(m->nextFrameIndex, 0u);
  // RunUntil takes a time on the clock, not a duration, so the second take runs from 0.51 to 1.01.
  RunUntil(1.01);  // 16000 samples: 25 whole frames
  m->FinishRecording();
  ASSERT_EQ(finished.size(), 1u);
  auto packets = Packets(finished[0].second->byteData);
  ASSERT_EQ(packets.size(), 25u);
  EXPECT_EQ(packets.front().Index, 0u);
  EXPECT_EQ(packets.back().Index, 24u);
}

// The second start is reported like the first, but the take it replaces gets no finish event.
TEST_F(VoiceTest, RestartingWhileRecordingDropsTheEarlierTake) {
  auto sound = voicetest::Tone(3);
  Hear(*sound);
  MicrophoneManager* m = MicrophoneManager::Instance();
  m->TryStartRecording();
  RunUntil(0.5);
  m->TryStartRecording();
  EXPECT_EQ(started.size(), 2u);
  RunUntil(1.0);
  m->FinishRecording();
  ASSERT_EQ(finished.size(), 1u);
  // Both takes together would give 50 packets of 20 ms.
  EXPECT_EQ(Packets(finished[0].second->byteData).size(), 25u) << "0.5 s of wide frames, the second take only";
}

// The clock runs to 2.5 s against a limit of 1 s. The reported length must be 1, where the elapsed
// time would round to 2, and the 16000 samples kept make 50 wide frames.
TEST_F(VoiceTest, AFullCaptureStopsGrowingAndReportsItsLength) {
  auto sound = voicetest::Tone(4);
  Hear(*sound);
  MicrophoneManager* m = MicrophoneManager::Instance();
  m->SetMaxRecordingTime(1);
  m->TryStartRecording();
  RunUntil(2.5);
  m->FinishRecording();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].second->length, 1);
  EXPECT_EQ(Packets(finished[0].second->byteData).size(), 50u);
}

// The 0.05 tone lies between the thresholds 0.01 and 0.2, and a threshold of 0 skips nothing. When
// every chunk is skipped the take still finishes with data, whose byte string is empty.
TEST_F(VoiceTest, QuietChunksBelowTheThresholdAreSkipped) {
  auto quiet = voicetest::Tone(2, 16000, 0.05f);
  const struct {
    float threshold;
    bool kept;
  } cases[] = {{0, true}, {0.2f, false}, {0.01f, true}};
  for (auto c : cases) {
    Hear(*quiet);
    engine::Player::ResetWorld();
    clock->Set(0);
    finished.clear();
    MicrophoneManager* m = MicrophoneManager::Instance();
    // The threshold belongs to the device of the manager just fetched, so it is set again for each
    // case, before recording starts.
    Device(m)->AmplitudeThreshold = c.threshold;
    auto data = Record(m, 1);
    ASSERT_TRUE(data);
    EXPECT_EQ(!data->byteData.empty(), c.kept) << c.threshold;
  }
}

TEST_F(VoiceTest, NoMicrophoneWarnsAndAsksForThePermission) {
  engine::media::SetMicrophone(nullptr);  // the null backend: no device
  engine::LogCapture log;
  MicrophoneManager* m = MicrophoneManager::Instance();
  m->TryStartRecording();
  EXPECT_TRUE(log.Contains("StartRecording():  no  devices can use!")) << log.All();
  EXPECT_TRUE(started.empty());
  // The failed start asks for the one permission, once.
  EXPECT_EQ(engine::native::Permissions::requests(),
            (std::vector<std::vector<std::string>>{{"android.permission.RECORD_AUDIO"}}));
  // Finishing after a start that failed is the same as finishing with no recording: a log line and
  // no event.
  RunUntil(0.5);
  m->FinishRecording();
  EXPECT_TRUE(log.Contains("[StopRecording] no recording!"));
  EXPECT_TRUE(finished.empty());
}

// The two events fail in different ways: the start goes to a handler that throws, the finish finds
// its handler empty. Neither may stop the recording or reach the caller.
TEST_F(VoiceTest, EventsWithoutTheNativeModuleAreLoggedNotThrown) {
  VoIP::VoiceEvents::notifyJson = [](const std::string&) { throw std::runtime_error("native side gone"); };
  VoIP::VoiceEvents::notifyVoiceData = nullptr;
  auto sound = voicetest::Tone(2);
  Hear(*sound);
  engine::LogCapture log;
  MicrophoneManager* m = MicrophoneManager::Instance();
  m->TryStartRecording();
  EXPECT_TRUE(Device(m)->IsRecording()) << "recording goes on";
  RunUntil(0.5);
  m->FinishRecording();
  EXPECT_TRUE(log.Contains("native side gone")) << log.All();
  EXPECT_TRUE(log.Contains("OnRecordingFinish: no native event module")) << log.All();
}

}  // namespace
