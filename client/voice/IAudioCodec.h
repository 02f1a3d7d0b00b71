// The codec a voice controller encodes and decodes with: a sample FIFO cut into 20 ms frames at a
// codec rate (8000, 16000, 32000), and frame decoding, concealment included.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace VoIP {

class IAudioCodec {
 public:
  virtual ~IAudioCodec() = default;
  // Appends samples (-1..1; values outside are clamped when encoded) to the FIFO.
  virtual void AppendSamples(std::span<const float> samples) = 0;
  // Drops whatever the FIFO holds (a recording starts from nothing).
  virtual void ClearSamples() = 0;
  // Takes one frame of samples for `rate` off the FIFO and encodes it into out. False (FIFO and
  // out untouched) while the FIFO holds less than one frame, or for a rate the codec cannot encode.
  virtual bool GetNextEncodedFrame(int rate, std::vector<std::uint8_t>& out) = 0;
  // The samples of one frame (-1..1) decoded with `rate`'s decoder; an unreadable frame is
  // concealed like a lost one; none for a rate the codec does not know. The buffer is the codec's
  // own, overwritten by the next call of either decode.
  virtual const std::vector<float>& DecodeFrame(int rate, std::span<const std::uint8_t> frame) = 0;
  // One frame of concealment for a lost frame at `rate`.
  virtual const std::vector<float>& LostFrame(int rate) = 0;
  // Samples in the FIFO.
  virtual std::size_t BufferedSamples() const = 0;
};

}  // namespace VoIP
