// The SDL2 capture microphone on SDL's disk audio driver, which captures from a raw file: what the
// file holds reaches the clip in order, a full clip ends the recording, End keeps what was heard.
// Waits are bounded in real time (SDL's audio thread delivers the samples).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/media/Microphone.h"
#include "engine/media/sdl/SdlMicrophone.h"

namespace {

namespace fs = std::filesystem;

float Sample(int i) { return float(i % 1000) / 1000.0f - 0.5f; }

class SdlMicrophoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raw = fs::temp_directory_path() / ("sdl-mic-" + std::to_string(::getpid()) + ".raw");
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < 3 * 8000; ++i) {
      float v = Sample(i);
      out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
    out.close();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);  // ms between deliveries: as fast as it goes
    std::string error;
    mic = engine::media::SdlMicrophone::Create(&error);
    ASSERT_TRUE(mic) << error;
  }
  void TearDown() override {
    mic.reset();
    fs::remove(raw);
  }
  template <class F>
  static bool Within(double seconds, F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
  ASSERT_TRUE(Within(10, [&] { return !mic->IsRecording(""); })) << "a full clip ends the recording";
  EXPECT_EQ(mic->GetPosition(""), 0);
  for (int i = 0; i < 8000; ++i) ASSERT_EQ(clip->data()[std::size_t(i)], Sample(i)) << i;
}

TEST_F(SdlMicrophoneTest, EndKeepsWhatWasHeardAndStartsOverCleanly) {
  auto clip = mic->Start("", false, 10, 8000);  // longer than the file's 3 s
  ASSERT_TRUE(clip);
  ASSERT_TRUE(Within(10, [&] { return mic->GetPosition("") >= 1000; }));
  mic->End("");
  EXPECT_FALSE(mic->IsRecording(""));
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

TEST(SdlMicrophoneName, TheFactoryKnowsTheBackend) {
  const auto names = engine::media::MicrophoneNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "sdl"), names.end());
}

}  // namespace
