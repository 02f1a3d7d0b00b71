// A spoken phrase (made by espeak-ng at test time) recorded, encoded, decoded at each mode: the
// decoded clip holds as many samples as were encoded, and its loudness over time follows the input.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/voice/VoiceFixture.h"

namespace {

using voicetest::VoiceTest;
namespace fs = std::filesystem;

// RMS of each 20 ms window.
std::vector<double> Envelope(const float* s, std::size_t n, int rate) {
  const std::size_t w = std::size_t(rate / 50);
  std::vector<double> out;
  for (std::size_t at = 0; at + w <= n; at += w) {
    double sum = 0;
    for (std::size_t i = 0; i < w; ++i) sum += double(s[at + i]) * s[at + i];
    out.push_back(std::sqrt(sum / double(w)));
  }
  return out;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= double(n), mb /= double(n);
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

TEST_F(VoiceTest, ASpokenPhraseSurvivesTheRoundTripAtEveryMode) {
  if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "espeak-ng is not installed: no spoken fixture (scripts/bootstrap installs it)";
  const fs::path dir = fs::temp_directory_path() / ("voice-rt-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string wav = (dir / "phrase.wav").string();
  const std::string command =
      "espeak-ng -w '" + wav + "' 'Raise the pot to five hundred, then fold on the river.' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string error;
  auto mic = engine::media::WavFileMicrophone::Load(wav, &error);
  ASSERT_TRUE(mic) << error;

  const struct {
    int level, rate;
  } modes[] = {{1, 8000}, {2, 16000}, {3, 32000}};
  for (auto mode : modes) {
    engine::media::SetMicrophone(mic);
    engine::Player::ResetWorld();
    clock->Set(0);
    finished.clear();
    MicrophoneManager* m = MicrophoneManager::Instance();
    m->SetMicphoneRecordingMode(mode.level);
    std::vector<float> input;  // what the device handed to the codec
    Device(m)->OnAudioBufferReady.Add([&](std::span<const float> s, int) { input.insert(input.end(), s.begin(), s.end()); });
    auto data = Record(m, 3.2);
    ASSERT_TRUE(data) << mode.rate;
    EXPECT_EQ(data->length, 3);

    auto clip = m->Decode(data->length + 1, data->byteData);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->frequency(), mode.rate);
    const int frame = mode.rate / 50;
    const long long encoded = (long long)(input.size() / std::size_t(frame)) * frame;
    EXPECT_EQ(Player(m)->totalWritten(), encoded) << mode.rate << ": every encoded frame decoded, none lost";
    ASSERT_LE(encoded, clip->samples());

    // The decoder's output lags its input by the codec's look-ahead: compare at the best lag up
    // to two frames (in eighths of a frame).
    auto in = Envelope(input.data(), std::size_t(encoded - 2 * frame), mode.rate);
    double r = -1;
    int lag = 0;
    for (int d = 0; d <= 2 * frame; d += frame / 8) {
      double c = Correlation(in, Envelope(clip->data().data() + d, std::size_t(encoded - 2 * frame), mode.rate));
      if (c > r) r = c, lag = d;
    }
    // Measured (espeak-ng 1.51, quality 4, CBR): r = 0.992 narrow (lag 80 samples), 0.996 wide
    // (240), 0.996 ultra-wide (480); without the lag search 0.91, 0.89, 0.85. The bound 0.95 keeps
    // room for another espeak-ng voice or version; silence (no variance), frames out of order or
    // decoded with another band's decoder fall well below it.
    EXPECT_GT(r, 0.95) << mode.rate;
    std::printf("[ envelope ] %d Hz: r = %.3f at a lag of %d samples over %zu windows\n", mode.rate, r, lag, in.size());
  }
  engine::media::SetMicrophone(nullptr);
  fs::remove_all(dir);
}

}  // namespace
