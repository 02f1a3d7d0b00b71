// The SDL2 backends on SDL's disk audio driver, which captures from a raw file and plays into one.
// Microphone: what the file holds reaches the clip in order, a full clip ends the recording, End
// keeps what was heard. Output: the mix written holds the clip at its volume, pitch and channels;
// a looping voice sounds until stopped. Waits are bounded in real time (SDL's audio thread works).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/media/Microphone.h"
#include "engine/media/sdl/SdlAudioDevice.h"
#include "engine/media/sdl/SdlMicrophone.h"

namespace {

namespace fs = std::filesystem;

// A sawtooth from -0.5 to 0.499 that repeats every 1000 samples. Neighbours differ, so a dropped,
// doubled or swapped sample shows up as a mismatch.
float Sample(int i) { return float(i % 1000) / 1000.0f - 0.5f; }

// Gives each test its own microphone over a raw file of known samples, so what arrives in a clip
// can be compared with Sample(i).
class SdlMicrophoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raw = fs::temp_directory_path() / ("sdl-mic-" + std::to_string(::getpid()) + ".raw");
    std::ofstream out(raw, std::ios::binary);
    // Three seconds at 8000 Hz, as bare floats without a header.
    for (int i = 0; i < 3 * 8000; ++i) {
      float v = Sample(i);
      out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
    // Flushes the samples to disk before SDL opens the file for capture.
    out.close();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);  // ms between deliveries: as fast as it goes
    std::string error;
    // Must follow the variables above, since SDL picks its audio driver from the environment when
    // its audio starts.
    mic = engine::media::SdlMicrophone::Create(&error);
    ASSERT_TRUE(mic) << error;
  }
  void TearDown() override {
    // The microphone goes first, so nothing is still capturing from the file when it is removed.
    mic.reset();
    fs::remove(raw);
  }
  template <class F>
  static bool Within(double seconds, F done) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks once more, so a condition met during the last sleep still counts.
    return done();
  }
  fs::path raw;
  std::shared_ptr<engine::media::SdlMicrophone> mic;
};

TEST_F(SdlMicrophoneTest, TheFileReachesTheClipInOrderAndAFullClipEnds) {
  ASSERT_FALSE(mic->devices().empty());
  auto clip = mic->Start("", false, 1, 8000);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 8000);
  // The clip needs 8000 of the file's 24000 samples, so it fills before the file runs out.
  ASSERT_TRUE(Within(10, [&] { return !mic->IsRecording(""); })) << "a full clip ends the recording";
  EXPECT_EQ(mic->GetPosition(""), 0);
  // Exact comparison is meant: the floats should arrive unconverted. ASSERT stops at the first
  // mismatch instead of reporting thousands.
  for (int i = 0; i < 8000; ++i) ASSERT_EQ(clip->data()[std::size_t(i)], Sample(i)) << i;
}

TEST_F(SdlMicrophoneTest, EndKeepsWhatWasHeardAndStartsOverCleanly) {
  // Room for 80000 frames, so the wait for 1000 leaves the clip far from full and it is End that
  // stops the recording.
  auto clip = mic->Start("", false, 10, 8000);  // longer than the file's 3 s
  ASSERT_TRUE(clip);
  ASSERT_TRUE(Within(10, [&] { return mic->GetPosition("") >= 1000; }));
  mic->End("");
  EXPECT_FALSE(mic->IsRecording(""));
  // Counts the leading samples that match the file. More may arrive between the last GetPosition
  // and End, so the count is checked as at least 1000, and everything after it must be untouched
  // zeros.
  int heard = 0;
  while (heard < clip->samples() && clip->data()[std::size_t(heard)] == Sample(heard)) ++heard;
  EXPECT_GE(heard, 1000);
  for (int i = heard; i < clip->samples(); ++i) ASSERT_EQ(clip->data()[std::size_t(i)], 0.0f) << i;
  std::string error;
  EXPECT_FALSE(mic->Start("", false, 0, 8000, &error));
  EXPECT_NE(error.find("outside 1..3600"), std::string::npos) << error;
  EXPECT_FALSE(mic->Start("no such device", false, 1, 8000, &error));
  EXPECT_NE(error.find("no microphone 'no such device'"), std::string::npos) << error;
}

TEST(SdlNames, TheFactoriesKnowTheBackends) {
  const auto mics = engine::media::MicrophoneNames();
  EXPECT_NE(std::find(mics.begin(), mics.end(), "sdl"), mics.end());
  const auto outputs = engine::media::AudioDeviceNames();
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), "sdl"), outputs.end());
  EXPECT_EQ(engine::media::CreateAudioDevice("sdl")->name(), "sdl");
}

// The same bounded wait as the fixture's Within, for tests that do not use the fixture.
template <class F>
bool WithinSeconds(double seconds, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

// The output's file for one case: SDL's disk driver writes what it mixes there.
struct DiskOutput {
  fs::path file;
  // Sets the environment that SDL reads when it opens the output, so it has to be constructed
  // before Open is called. The tag and process id keep cases and parallel runs in separate files.
  explicit DiskOutput(const std::string& tag)
      : file(fs::temp_directory_path() / ("sdl-out-" + tag + "-" + std::to_string(::getpid()) + ".raw")) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  ~DiskOutput() { fs::remove(file); }
  std::vector<float> Read() const {
    std::ifstream in(file, std::ios::binary);
    std::vector<float> out;
    // A last piece shorter than a float makes the read fail and is left out.
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) out.push_back(v);
    return out;
  }
};

TEST(SdlAudioDeviceTest, TheMixHoldsTheClipAtItsVolumePitchAndChannels) {
  const struct {
    const char* what;
    int channels;
    float volume, pitch;
  } cases[] = {{"mono, half volume", 1, 0.5f, 1}, {"double speed", 1, 1, 2}, {"backwards", 1, 1, -1},
               {"mono clip on two channels", 2, 1, 1}};
  auto clip = engine::AudioClip::Create("ramp", 800, 1, 8000);
  std::vector<float> ramp(800);
  // Runs from 0.125 to about 0.515 and is never 0, so the first nonzero value in the mix marks the
  // clip's start. Each value is a multiple of 1/2048, so halving it for the volume case is exact
  // too and the mix can be compared with ASSERT_EQ.
  for (int i = 0; i < 800; ++i) ramp[std::size_t(i)] = 0.125f + float(i) / 2048.0f;  // exact in float
  clip->SetData(ramp, 0);
  for (const auto& c : cases) {
    // Gives each case its own file name: half volume makes "111", double speed "122", backwards
    // "1-12". Declared before the device, it is destroyed after it, so the file outlives its
    // writer.
    DiskOutput disk(std::to_string(c.channels) + std::to_string(int(c.pitch)) + std::to_string(int(c.volume * 2)));
    engine::media::SdlAudioDevice out;
    std::string error;
    // The output runs at the clip's own 8000 Hz, so pitch alone decides which frames are heard.
    ASSERT_TRUE(out.Open({8000, c.channels, 256}, &error)) << c.what << ": " << error;
    // The clip lasts 0.1 s; one frame less is the time of frame 799, where the expected backward
    // run begins.
    const double start = c.pitch < 0 ? clip->length() - 1.0 / 8000 : 0;  // backwards from the last frame
    ASSERT_NE(out.Play(clip, start, {c.volume, c.pitch, false, false}), 0u);
    ASSERT_TRUE(WithinSeconds(10, [&] { return out.sounding() == 0; })) << c.what;
    // Closing ends the writing, so Read sees the finished file.
    out.Close();
    std::vector<float> mix = disk.Read();
    // The device may write silence before the voice starts, so the comparison begins at the first
    // nonzero value.
    auto first = std::find_if(mix.begin(), mix.end(), [](float v) { return v != 0; });
    ASSERT_NE(first, mix.end()) << c.what;
    const std::size_t at = std::size_t(first - mix.begin());
    std::vector<float> expected;
    // The step equals the pitch: at double speed frames 0, 2, 4 and so on are expected, 400 in
    // all.
    if (c.pitch > 0)
      for (int i = 0; i < 800; i += int(c.pitch)) expected.push_back(ramp[std::size_t(i)] * c.volume);
    else
      for (int i = 799; i >= 0; --i) expected.push_back(ramp[std::size_t(i)] * c.volume);
    // Guards the indexing below against a mix that was cut short.
    ASSERT_GE(mix.size(), at + expected.size() * std::size_t(c.channels)) << c.what;
    // Channels are interleaved: with two, frame 3 is at `at` + 6 and `at` + 7, and a mono clip
    // must give both the same value.
    for (std::size_t k = 0; k < expected.size(); ++k)
      for (int ch = 0; ch < c.channels; ++ch)
        ASSERT_EQ(mix[at + k * std::size_t(c.channels) + std::size_t(ch)], expected[k]) << c.what << " frame " << k;
    for (std::size_t k = at + expected.size() * std::size_t(c.channels); k < mix.size(); ++k)
      ASSERT_EQ(mix[k], 0.0f) << c.what << ": nothing after the clip's end";
  }
}

TEST(SdlAudioDeviceTest, ALoopingVoiceSoundsUntilStopped) {
  DiskOutput disk("loop");
  engine::media::SdlAudioDevice out;
  std::string error;
  ASSERT_TRUE(out.Open({8000, 1, 256}, &error)) << error;
  auto clip = engine::AudioClip::Create("tick", 100, 1, 8000);
  // A constant level, as this test checks only whether the voice sounds, not what it plays.
  clip->SetData(std::vector<float>(100, 0.25f), 0);
  const auto voice = out.Play(clip, 0, {1, 1, true, false});
  ASSERT_TRUE(WithinSeconds(10, [&] {
    std::error_code ec;
    return fs::file_size(disk.file, ec) >= 5 * 100 * sizeof(float);
  }));
  EXPECT_EQ(out.sounding(), 1) << "five clip lengths on, still sounding";
  out.Stop(voice);
  // Checked without a wait: the voice must be gone as soon as Stop returns.
  EXPECT_EQ(out.sounding(), 0);
  out.Update(voice, {1, 1, true, true});  // an ended voice is ignored
  out.Close();
  EXPECT_FALSE(out.isOpen());
  // 0 is the id for no voice, which is why the mix test requires a nonzero result from Play.
  EXPECT_EQ(out.Play(clip, 0, {}), 0u) << "nothing sounds on a closed output";
}

}  // namespace
