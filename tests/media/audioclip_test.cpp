// WAV files assembled byte by byte here, decoded into clips; bad headers refused; the writer's
// output read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/media/AudioClip.h"

using engine::AudioClip;

namespace {

// Appends the low `bytes` bytes of v, least significant first, the order WAV uses for its numbers:
// Le(s, 0x4000, 2) appends 00 then 40. Higher bytes are dropped.
void Le(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}

// Declared ahead because FmtChunk calls it. The default for `claimed` stands here only, as C++
// does not let the definition repeat it; UINT32_MAX means the body's real size.
std::string Chunk(const char* id, const std::string& body, uint32_t claimed = UINT32_MAX);

std::string FmtChunk(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, bool extensible = false) {
  std::string f;
  // Bytes per frame: 2 channels of 16 bits give 4. The division truncates, so 12-bit mono gives 1
  // and 4-bit mono gives 0.
  uint16_t align = uint16_t(channels * bits / 8);
  // In the extensible layout this tag only says that the real format stands further on, so
  // `format` is written after the channel mask instead. The body then grows from 16 to 40 bytes.
  Le(f, extensible ? 0xFFFE : format, 2);
  Le(f, channels, 2);
  Le(f, rate, 4);
  Le(f, rate * align, 4);
  Le(f, align, 2);
  Le(f, bits, 2);
  if (extensible) {
    Le(f, 22, 2);
    Le(f, bits, 2);
    Le(f, 0, 4);  // channel mask
    Le(f, format, 2);
    // The length must be given: the literal starts with a zero byte, so a string built from the
    // bare pointer would be empty. With the two format bytes before them these 14 make the 16-byte
    // subformat, and 2 + 4 + 16 is the 22 written above.
    f += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  return Chunk("fmt ", f);
}

std::string Chunk(const char* id, const std::string& body, uint32_t claimed) {
  std::string c(id, 4);
  // A claimed size other than the real one lets a test build a chunk that runs past the file's
  // end.
  Le(c, claimed == UINT32_MAX ? uint32_t(body.size()) : claimed, 4);
  c += body;
  // RIFF chunks start on even offsets. The pad byte is not counted in the size: "abc" is written
  // with size 3 but takes 4 bytes after its header.
  if (body.size() & 1) c.push_back('\0');
  return c;
}

std::string Wav(const std::string& chunks) {
  std::string w = "RIFF";
  // The RIFF size covers "WAVE" and the chunks, not the 8 bytes of "RIFF" and the size itself.
  Le(w, uint32_t(4 + chunks.size()), 4);
  return w + "WAVE" + chunks;
}

// Values are raw bit patterns, so negative samples are given in two's complement: 0x8000 in 2
// bytes is -32768.
std::string Samples(int bytesEach, std::initializer_list<uint32_t> v) {
  std::string s;
  for (uint32_t x : v) Le(s, x, bytesEach);
  return s;
}

// Copies the bits instead of converting the value, so float samples can go through Samples like
// integers.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

TEST(AudioClipWav, SampleFormatsDecodeToFloats) {
  struct Case {
    const char* what;
    std::string wav;
    int channels, frequency, samples;
    std::vector<float> data;
  };
  // Signed samples are divided by half their range: 0x4000 is 16384 / 32768 = 0.5, and 24-bit
  // 0xC00000 is -4194304 / 8388608 = -0.5. 8-bit samples are unsigned around 128, so 192 gives 64
  // / 128 = 0.5.
  const Case cases[] = {
      {"16-bit mono", Wav(FmtChunk(1, 1, 8000, 16) + Chunk("data", Samples(2, {0, 0x4000, 0x8000, 0x7fff}))), 1, 8000,
       4, {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}},
      {"8-bit stereo", Wav(FmtChunk(1, 2, 11025, 8) + Chunk("data", Samples(1, {128, 0, 192, 255}))), 2, 11025, 2,
       {0.0f, -1.0f, 0.5f, 127.0f / 128.0f}},
      {"24-bit mono", Wav(FmtChunk(1, 1, 48000, 24) + Chunk("data", Samples(3, {0x400000, 0xC00000}))), 1, 48000, 2,
       {0.5f, -0.5f}},
      {"32-bit int", Wav(FmtChunk(1, 1, 22050, 32) + Chunk("data", Samples(4, {0x40000000, 0x80000000}))), 1, 22050,
       2, {0.5f, -1.0f}},
      {"float, out of range clamped",
       Wav(FmtChunk(3, 1, 44100, 32) + Chunk("data", Samples(4, {FloatBits(0.25f), FloatBits(-3.0f)}))), 1, 44100, 2,
       {0.25f, -1.0f}},
      {"extensible 16-bit, other chunks before data (odd size padded)",
       Wav(FmtChunk(1, 1, 16000, 16, true) + Chunk("LIST", "abc") + Chunk("data", Samples(2, {0x2000}))), 1, 16000,
       1, {0.25f}},
      {"odd trailing byte of a partial frame is ignored",
       Wav(FmtChunk(1, 2, 8000, 16) + Chunk("data", Samples(2, {0x4000, 0x4000}) + "x")), 2, 8000, 1, {0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto clip = AudioClip::DecodeWav(c.wav, "clip", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "clip");
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.frequency);
    // samples() counts frames, while data() holds a value for each channel: the 8-bit stereo case
    // has 2 samples and 4 values.
    EXPECT_EQ(clip->samples(), c.samples);
    EXPECT_FLOAT_EQ(clip->length(), float(c.samples) / float(c.frequency));
    // Must stop the test on a mismatch, since the loop below indexes the clip by the expected
    // size.
    ASSERT_EQ(clip->data().size(), c.data.size());
    for (size_t i = 0; i < c.data.size(); ++i) EXPECT_FLOAT_EQ(clip->data()[i], c.data[i]) << i;
  }
}

TEST(AudioClipWav, MalformedFilesAreRefused) {
  // Well-formed pieces shared by the rows below, so that a refusal comes from the part a row
  // replaces or leaves out.
  std::string fmt = FmtChunk(1, 1, 8000, 16);
  std::string data = Chunk("data", Samples(2, {1, 2}));
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not RIFF", "RIFX" + Wav(fmt + data).substr(4)},
      {"no format", Wav(data)},
      {"no data", Wav(fmt)},
      {"data claims more than the file", Wav(fmt + Chunk("data", Samples(2, {1}), 1000))},
      {"format chunk too short", Wav(Chunk("fmt ", "abcd") + data)},
      {"compressed samples", Wav(FmtChunk(2, 1, 8000, 4) + data)},
      {"12-bit samples", Wav(FmtChunk(1, 1, 8000, 12) + data)},
      {"no channels", Wav(FmtChunk(1, 0, 8000, 16) + data)},
      {"too many channels", Wav(FmtChunk(1, 9, 8000, 16) + data)},
      {"zero rate", Wav(FmtChunk(1, 1, 0, 16) + data)},
  };
  for (const auto& [what, wav] : cases) {
    SCOPED_TRACE(what);
    // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(AudioClip::DecodeWav(wav, "", &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(AudioClipWav, WrittenClipReadsBackAndDataWindowsStayInRange) {
  auto clip = AudioClip::Create("tone", 3, 2, 16000);
  ASSERT_TRUE(clip);
  // The offset counts frames, not values: offset 1 in a stereo clip starts at value 2, so these
  // four fill values 2 to 5.
  EXPECT_TRUE(clip->SetData({0.5f, -0.5f, 1.0f, -1.0f}, 1));  // frames 1 and 2
  EXPECT_FALSE(clip->SetData({0.1f}, 4));
  std::vector<float> window(4);
  EXPECT_TRUE(clip->GetData(window, 1));
  EXPECT_EQ(window, (std::vector<float>{0.5f, -0.5f, 1.0f, -1.0f}));
  EXPECT_FALSE(clip->GetData(window, -1));

  auto back = AudioClip::DecodeWav(clip->EncodeWav());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->frequency(), 16000);
  EXPECT_EQ(back->samples(), 3);
  // Frame 0 was never set and must read back as silence.
  const std::vector<float> want{0, 0, 0.5f, -0.5f, 1.0f, -1.0f};
  // Allows about one 16-bit step: the largest 16-bit sample decodes to 32767 / 32768, so 1.0
  // cannot come back exactly.
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(back->data()[i], want[i], 1.0 / 32767) << i;

  EXPECT_FALSE(AudioClip::Create("bad", 1, 0, 8000));
  EXPECT_FALSE(AudioClip::Create("bad", 1, 1, 0));
}
