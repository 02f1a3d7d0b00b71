/*
 * Turns WAV bytes into a clip's interleaved float samples and back. DecodeWav walks the chunks,
 * keeps the format until the data chunk arrives, checks both against each other and only then lets
 * Create allocate the clip it fills. EncodeWav goes the other way and writes 16-bit PCM whatever
 * the clip was decoded from. GetData and SetData copy between that buffer and the caller's, with
 * offsets counted in frames rather than single floats.
 */
#include "engine/media/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// WAV numbers are little-endian; joining single bytes keeps the readers independent of host byte
// order and of alignment.
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}

// Returns null so that a caller can report and leave in one statement; error may be null.
std::shared_ptr<AudioClip> Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return nullptr;
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
  // Rejecting zero channels here keeps the division in samples() valid.
  if (lengthSamples < 0 || channels < 1 || channels > kMaxChannels || frequency < 1 || frequency > kMaxFrequency)
    return nullptr;
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<AudioClip> clip(new AudioClip(channels, frequency));
  clip->set_name(std::move(name));
  // Widened before multiplying, so that a long clip with many channels does not overflow int.
  clip->data_.assign(size_t(lengthSamples) * size_t(channels), 0.0f);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::DecodeWav(std::string_view bytes, std::string name, std::string* error) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t size = bytes.size();
  // The RIFF size in bytes 4..7 is not read; the limits below come from the buffer's real length.
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return Fail(error, "not a WAV file");

  bool haveFormat = false;
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  // Fewer than 8 bytes left cannot hold a chunk header, so such a tail ends the walk.
  while (pos + 8 <= size) {
    const unsigned char* chunk = p + pos;
    uint32_t chunkSize = U32(chunk + 4);
    size_t body = pos + 8;
    // Compared by subtraction, which cannot wrap: the loop condition guarantees body <= size.
    if (chunkSize > size - body) return Fail(error, "WAV chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return Fail(error, "WAV format chunk too short");
      const unsigned char* f = p + body;
      format = U16(f);
      channels = U16(f + 2);
      rate = U32(f + 4);
      blockAlign = U16(f + 12);
      bits = U16(f + 14);
      if (format == kFormatExtensible) {
        if (chunkSize < 40) return Fail(error, "WAV extensible format chunk too short");
        format = U16(f + 24);  // the first two bytes of the sub-format id carry the plain format code
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Samples cannot be read without their format, so the fmt chunk has to come first. Chunks of
      // other kinds are skipped wherever they stand.
      if (!haveFormat) return Fail(error, "WAV data before its format");
      if (format != kFormatPcm && format != kFormatFloat)
        return Fail(error, "unsupported WAV sample format " + std::to_string(format));
      bool bitsOk = format == kFormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      if (!bitsOk) return Fail(error, "unsupported WAV sample size " + std::to_string(bits));
      if (channels < 1 || channels > kMaxChannels) return Fail(error, "WAV channel count out of bounds");
      if (rate < 1 || rate > uint32_t(kMaxFrequency)) return Fail(error, "WAV sample rate out of bounds");
      size_t bytesPerSample = bits / 8;
      // This also proves blockAlign nonzero for the division below. 16-bit stereo needs 2 x 2 = 4.
      if (blockAlign != bytesPerSample * channels) return Fail(error, "WAV block size does not match its format");
      // A partial last frame is dropped: 10 data bytes at 4 per frame give 2 frames.
      size_t frames = chunkSize / blockAlign;
      auto clip = Create(std::move(name), static_cast<int>(std::min<size_t>(frames, INT32_MAX)), channels,
                         static_cast<int>(rate));
      if (!clip) return Fail(error, "WAV shape out of bounds");
      const unsigned char* s = p + body;
      // The clip's size bounds the loop, and it has no more frames than the chunk holds, so s
      // stays inside the chunk.
      for (float& out : clip->data_) {
        switch (bits) {
          // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.992.
          case 8: out = (float(s[0]) - 128.0f) / 128.0f; break;
          case 16: out = float(int16_t(U16(s))) / 32768.0f; break;
          case 24: {
            // The three bytes go into the top of the word so that the shift back down extends the
            // sign: FF FF FF becomes FFFFFF00, then -1.
            int32_t v = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8;
            out = float(v) / 8388608.0f;
            break;
          }
          default:
            if (format == kFormatFloat) {
              uint32_t raw = U32(s);
              std::memcpy(&out, &raw, 4);
              // Must precede the clamp, which would let a NaN through and turn an infinity into
              // full volume.
              if (!std::isfinite(out)) out = 0;
              out = std::clamp(out, -1.0f, 1.0f);
            } else {
              // A double holds any int32 exactly, so rounding happens just once, in the final cast
              // to float.
              out = float(double(int32_t(U32(s))) / 2147483648.0);
            }
        }
        s += bytesPerSample;
      }
      return clip;
    }
    pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
  }
  return Fail(error, haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk");
}

bool AudioClip::GetData(std::vector<float>& out, int offsetSamples) const {
  // An offset equal to samples() is accepted and copies nothing.
  if (offsetSamples < 0 || offsetSamples > samples()) return false;
  size_t start = size_t(offsetSamples) * size_t(channels_);
  // Floats of out beyond the clip's end keep their old values; out is not resized.
  size_t n = std::min(out.size(), data_.size() - start);
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), n, out.begin());
  return true;
}

bool AudioClip::SetData(const std::vector<float>& in, int offsetSamples) {
  if (offsetSamples < 0 || offsetSamples > samples()) return false;
  size_t start = size_t(offsetSamples) * size_t(channels_);
  // Input that would run past the end is dropped; the clip does not grow.
  size_t n = std::min(in.size(), data_.size() - start);
  std::copy_n(in.begin(), n, data_.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}

std::string AudioClip::EncodeWav() const {
  uint32_t dataBytes = uint32_t(data_.size() * 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36.
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, uint16_t(channels_));
  Put32(out, uint32_t(frequency_));
  Put32(out, uint32_t(frequency_) * uint32_t(channels_) * 2);
  Put16(out, uint16_t(channels_ * 2));
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (float v : data_) {
    // Scaling by 32767 keeps +1 within int16, and -1 becomes -32767. Decoding divides by 32768, so
    // full scale comes back as about 0.99997.
    long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    Put16(out, uint16_t(int16_t(s)));
  }
  return out;
}

}  // namespace engine
