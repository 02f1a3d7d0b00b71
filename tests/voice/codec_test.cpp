// The Speex codec: the FIFO cut into frames per mode, clamping before scaling, the frame-size
// bound against the length byte, decoding and concealment; and the input's resampling.
#include <gtest/gtest.h>

#include <cmath>

#include "client/voice/FrequencyMode.h"
#include "client/voice/MicrophoneInputDevice.h"
#include "client/voice/SpeexCodec.h"
#include "client/voice/VoicePacketWrapper.h"

namespace {

using VoIP::SpeexCodec;

// Puts SpeexCodec through a full trip: samples go into its FIFO, frames are taken out for a sample
// rate, and the frame bytes are decoded back to samples. The FIFO lives as long as the codec
// object and keeps what a take leaves over, so the checks count the remainder. Resampling is
// tested apart, through a static function on plain vectors.
std::vector<float> Sine(int n, int rate, float peak) {
  std::vector<float> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s[std::size_t(i)] = peak * float(std::sin(2 * M_PI * 440 * i / rate));
  return s;
}

TEST(SpeexCodecTest, TheFifoYieldsWholeFramesOfEachMode) {
  const struct {
    int rate, frame;
  } modes[] = {{8000, 160}, {16000, 320}, {32000, 640}};
  for (auto m : modes) {
    SpeexCodec codec(false, 4);
    std::vector<std::uint8_t> out{42};
    auto s = Sine(m.frame - 1, m.rate, 0.5f);
    codec.AppendSamples(s);
    EXPECT_FALSE(codec.GetNextEncodedFrame(m.rate, out)) << m.rate;
    EXPECT_EQ(out, std::vector<std::uint8_t>{42}) << "a failed take leaves out alone";
    codec.AppendSamples(s);  // 2 x (frame - 1): one frame and frame - 2 left
    ASSERT_TRUE(codec.GetNextEncodedFrame(m.rate, out)) << m.rate;
    EXPECT_GT(out.size(), 5u);
    EXPECT_LE(out.size(), VoIP::VoicePacketWrapper::kMaxFrameBytes);
    EXPECT_EQ(codec.BufferedSamples(), std::size_t(m.frame - 2));
    // The frame - 2 samples left, 158 at 8000 Hz, are too few for another frame. This failed take
    // must leave out alone, since the next line decodes the frame still held there.
    EXPECT_FALSE(codec.GetNextEncodedFrame(m.rate, out));
    EXPECT_EQ(codec.DecodeFrame(m.rate, out).size(), std::size_t(m.frame));
    EXPECT_EQ(codec.LostFrame(m.rate).size(), std::size_t(m.frame));
    codec.ClearSamples();
    EXPECT_EQ(codec.BufferedSamples(), 0u);
  }
  SpeexCodec codec(false, 4);
  std::vector<std::uint8_t> out;
  // 1000 samples would fill a frame of any of the three modes, the largest being 640, so only the
  // rate can make the take fail.
  codec.AppendSamples(Sine(1000, 16000, 0.5f));
  EXPECT_FALSE(codec.GetNextEncodedFrame(44100, out)) << "not a codec rate";
}

TEST(SpeexCodecTest, SamplesPastFullScaleAreClampedNotWrapped) {
  // 1.5 x 32767 does not fit 16 bits: unclamped it would wrap to a negative sample and encode a
  // different frame from the one of full-scale samples.
  std::vector<float> over(320), full(320);
  for (int i = 0; i < 320; ++i) {
    float sign = (i / 20) % 2 ? -1.0f : 1.0f;
    over[std::size_t(i)] = 1.5f * sign;
    full[std::size_t(i)] = 1.0f * sign;
  }
  // Two fresh codecs, because an encoder carries state from frame to frame. Each gets exactly one
  // frame of 320 samples, so the bytes can differ only through the samples.
  SpeexCodec a(false, 4), b(false, 4);
  std::vector<std::uint8_t> fa, fb;
  a.AppendSamples(over);
  b.AppendSamples(full);
  ASSERT_TRUE(a.GetNextEncodedFrame(16000, fa));
  ASSERT_TRUE(b.GetNextEncodedFrame(16000, fb));
  EXPECT_EQ(fa, fb);
}

TEST(SpeexCodecTest, EveryQualityAndModeFitsTheLengthByte) {
  for (bool vbr : {false, true})
    for (int q = -3; q <= 13; ++q) {
      SpeexCodec codec(vbr, q);
      // Qualities out of range move to the nearer end: -3 gives 0 and 13 gives 10.
      EXPECT_EQ(codec.quality(), std::clamp(q, 0, 10));
      for (int rate : {8000, 16000, 32000}) {
        EXPECT_GT(codec.maxFrameBytes(rate), 0) << rate << " q" << q;
        EXPECT_LE(codec.maxFrameBytes(rate), int(VoIP::VoicePacketWrapper::kMaxFrameBytes)) << rate << " q" << q;
        EXPECT_TRUE(codec.encodable(rate));
      }
    }
  // The loudest noise at the top quality still writes frames within the bound it announced.
  SpeexCodec codec(false, 10);
  std::vector<float> noise(640 * 20);
  std::uint32_t x = 1;
  // The fixed seed makes the noise the same on each run. Unsigned overflow wraps; the shift leaves
  // 24 bits, which the division and subtraction map from -1 up to just below 1.
  for (float& v : noise) v = float((x = x * 1664525u + 1013904223u) >> 8) / float(1 << 23) - 1.0f;
  codec.AppendSamples(noise);
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 20 && codec.GetNextEncodedFrame(32000, out); ++i) EXPECT_LE(int(out.size()), codec.maxFrameBytes(32000));
}

TEST(SpeexCodecTest, GarbageFramesDecodeToAFrameOfSamples) {
  SpeexCodec codec(false, 4);
  const std::vector<std::vector<std::uint8_t>> frames{{}, {0xFF}, std::vector<std::uint8_t>(245, 0xFF), {1, 2, 3, 4, 5}};
  for (int rate : {8000, 16000, 32000})
    for (const auto& f : frames) {
      auto out = codec.DecodeFrame(rate, f);
      ASSERT_EQ(out.size(), std::size_t(VoIP::FrameSamples(rate)));
      for (float v : out) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0001f);
    }
}

TEST(ResampleTest, NearestEarlierSampleWithoutFilter) {
  const std::vector<float> in{0, 1, 2, 3, 4, 5};
  std::vector<float> out;
  // Each input value equals its index, so the output names the samples taken: at a ratio of 3,
  // output 1 reads index 3.
  VoIP::MicrophoneInputDevice::Resample(in, 48000, 16000, out);
  EXPECT_EQ(out, (std::vector<float>{0, 3}));
  VoIP::MicrophoneInputDevice::Resample(in, 8000, 16000, out);
  EXPECT_EQ(out, (std::vector<float>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
  // out still holds twelve values, so equality also needs the old contents replaced.
  VoIP::MicrophoneInputDevice::Resample(in, 16000, 16000, out);
  EXPECT_EQ(out, in);
}

}  // namespace
