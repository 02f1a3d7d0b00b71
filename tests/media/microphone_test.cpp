// The microphone seam: the null backend has no device; the WAV-file backend hears a WAV file
// written by the test, frame by frame as the manual clock moves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/media/Microphone.h"
#include "engine/media/file/WavFileMicrophone.h"
#include "engine/media/null/NullMicrophone.h"
#include "tests/engine_core/Recorder.h"

namespace {

using engine::AudioClip;
using engine::Microphone;
namespace fs = std::filesystem;

TEST(MicrophoneNull, TheDefaultHasNoDeviceAndStartFailsCleanly) {
  EXPECT_EQ(engine::media::microphone().name(), "null");
  EXPECT_TRUE(Microphone::devices().empty());
  EXPECT_EQ(Microphone::Start("", false, 1, 8000), nullptr);
  EXPECT_EQ(Microphone::Start("Built-in", true, 10, 16000), nullptr);
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 0);
  Microphone::End("");  // nothing to end
  int lo = -1, hi = -1;
  Microphone::GetDeviceCaps("", lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);

  std::string error;
  engine::media::NullMicrophone none;
  EXPECT_EQ(none.Start("", false, 1, 8000, &error), nullptr);
  EXPECT_EQ(error, "no microphone");
}

// A WAV file on disk, a manual clock at 0 and the file's microphone chosen for the engine.
class MicrophoneFile : public coretest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = fs::temp_directory_path() / ("mic-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    engine::media::SetMicrophone(nullptr);
    EngineTest::TearDown();
    fs::remove_all(dir);
  }
  // A sound of `frames` frames whose every frame differs from the last (16-bit exact values).
  std::string WriteWav(const std::string& name, int frames, int channels, int frequency) {
    auto clip = AudioClip::Create(name, frames, channels, frequency);
    std::vector<float> data(size_t(frames) * size_t(channels));
    for (size_t i = 0; i < data.size(); ++i) data[i] = float(int(i % 500) - 250) / 256.0f;
    clip->SetData(data, 0);
    std::string bytes = clip->EncodeWav();
    sound = AudioClip::DecodeWav(bytes);  // what the file holds, as a decoder reads it back
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::shared_ptr<engine::MicrophoneDevice> Choose(const std::string& path) {
    std::string error;
    auto mic = engine::media::CreateMicrophone("wav:" + path, &error);
    EXPECT_TRUE(mic) << error;
    engine::media::SetMicrophone(mic);
    return mic;
  }
  float SoundAt(int frame) const { return sound->data()[size_t(frame)]; }
  fs::path dir;
  std::shared_ptr<AudioClip> sound;
};

TEST_F(MicrophoneFile, ExactlyTheFramesTheClockHasReachedAreRecorded) {
  Choose(WriteWav("voice.wav", 12000, 1, 8000));  // 1.5 s
  ASSERT_EQ(Microphone::devices(), std::vector<std::string>{"voice.wav"});
  auto clip = Microphone::Start("", false, 1, 8000);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 8000);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_TRUE(Microphone::IsRecording("voice.wav"));
  EXPECT_EQ(Microphone::GetPosition(""), 0);

  Frame(0.25);  // the frame writes into the clip: nobody has asked the microphone yet
  for (int i : {0, 1, 1999}) EXPECT_EQ(clip->data()[size_t(i)], SoundAt(i)) << i;
  EXPECT_EQ(clip->data()[2000], 0) << "not heard yet";
  EXPECT_EQ(Microphone::GetPosition(""), 2000);

  clock->Advance(1234.0 / 8000);  // between frames: asking catches up
  EXPECT_EQ(Microphone::GetPosition(""), 3234);
  EXPECT_EQ(clip->data()[3233], SoundAt(3233));
  EXPECT_EQ(clip->data()[3234], 0);

  Frame(1);  // past the clip's second: a recording that does not loop ends full
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 0);
  std::vector<float> want(sound->data().begin(), sound->data().begin() + 8000);
  EXPECT_EQ(clip->data(), want);
}

TEST_F(MicrophoneFile, ALoopingRecordingWritesOnFromTheClipsStartAndEndKeepsWhatWasHeard) {
  Choose(WriteWav("voice.wav", 12000, 1, 8000));
  auto clip = Microphone::Start("voice.wav", true, 1, 8000);
  ASSERT_TRUE(clip);
  for (int i = 0; i < 5; ++i) Frame(0.25);  // 1.25 s into a one-second clip
  EXPECT_TRUE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 2000);
  EXPECT_EQ(clip->data()[0], SoundAt(8000));
  EXPECT_EQ(clip->data()[1999], SoundAt(9999));
  EXPECT_EQ(clip->data()[2000], SoundAt(2000)) << "the first pass is still there";

  Microphone::End("");
  EXPECT_FALSE(Microphone::IsRecording(""));
  Frame(0.25);
  EXPECT_EQ(clip->data()[2000], SoundAt(2000)) << "nothing is written after End";

  auto again = Microphone::Start("", true, 1, 8000);  // a new clip, from the clock's time now
  ASSERT_TRUE(again);
  EXPECT_NE(again, clip);
  Frame(0.5);
  EXPECT_EQ(Microphone::GetPosition(""), 4000);
  EXPECT_EQ(again->data()[3999], SoundAt(3999));
  Frame(2);  // past the file's 1.5 s: silence
  EXPECT_EQ(again->data()[7999], 0.0f);
}

TEST_F(MicrophoneFile, StereoIsMixedToOneChannelAndResampledToTheRecordingsFrequency) {
  std::string path = WriteWav("stereo.wav", 8000, 2, 8000);
  auto mic = Choose(path);
  auto half = Microphone::Start("", false, 1, 4000);  // every other frame of the sound
  ASSERT_TRUE(half);
  Frame(0.5);
  ASSERT_EQ(Microphone::GetPosition(""), 2000);
  for (int k : {0, 1, 777, 1999})
    EXPECT_FLOAT_EQ(half->data()[size_t(k)], (SoundAt(4 * k) + SoundAt(4 * k + 1)) / 2) << k;

  auto twice = Microphone::Start("", false, 1, 16000);  // a frame between every two of the sound
  ASSERT_TRUE(twice);
  Frame(0.25);
  ASSERT_EQ(Microphone::GetPosition(""), 4000);
  auto mono = [&](int f) { return (SoundAt(2 * f) + SoundAt(2 * f + 1)) / 2; };
  EXPECT_FLOAT_EQ(twice->data()[10], mono(5));
  EXPECT_FLOAT_EQ(twice->data()[11], (mono(5) + mono(6)) / 2);
}

TEST_F(MicrophoneFile, BadNamesFilesAndShapesAreRefused) {
  std::string error;
  EXPECT_FALSE(engine::media::CreateMicrophone("wav:" + (dir / "missing.wav").string(), &error));
  EXPECT_NE(error.find("cannot read the microphone's WAV file"), std::string::npos) << error;
  std::ofstream(dir / "text.wav") << "not a sound";
  EXPECT_FALSE(engine::media::CreateMicrophone("wav:" + (dir / "text.wav").string(), &error));
  EXPECT_NE(error.find("not a WAV file"), std::string::npos) << error;
  for (const char* name : {"bogus", "wav:", "WAV:x.wav"}) {
    EXPECT_FALSE(engine::media::CreateMicrophone(name, &error)) << name;
    EXPECT_NE(error.find("unknown microphone"), std::string::npos) << name << ": " << error;
  }

  auto mic = Choose(WriteWav("voice.wav", 800, 1, 8000));
  struct Case {
    const char* device;
    int lengthSec, frequency;
    const char* text;
  } cases[] = {
      {"other", 1, 8000, "no microphone 'other'"},
      {"", 0, 8000, "length 0 s"},
      {"", 3601, 8000, "length 3601 s"},
      {"", 1, 0, "frequency 0 Hz"},
      {"", 1, 384001, "frequency 384001 Hz"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(mic->Start(c.device, false, c.lengthSec, c.frequency, &error)) << c.text;
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
    EXPECT_FALSE(mic->IsRecording(""));
  }
  EXPECT_FALSE(mic->IsRecording("other"));
}

}  // namespace
