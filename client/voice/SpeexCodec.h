// The Speex codec of voice clips: one encoder and one decoder per codec rate (8000 narrowband,
// 16000 wideband, 32000 ultra-wideband), built with a quality (0..10, clamped) and a VBR flag;
// decoders run without the perceptual enhancer. Samples wait in a FIFO until a whole 20 ms frame
// is there. Encoding turns each sample, clamped to -1..1, into 16 bits (x 32767, toward zero).
//
// A rate whose encoder could write a frame longer than the packet's length byte describes
// (VoicePacketWrapper::kMaxFrameBytes) is refused at construction: encodable() is false for it and
// GetNextEncodedFrame fails. Decoded samples go into one buffer shared by every decode.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <speex/speex_bits.h>

#include "client/voice/IAudioCodec.h"

namespace VoIP {

class SpeexCodec final : public IAudioCodec {
 public:
  SpeexCodec(bool vbr, int quality);
  ~SpeexCodec() override;
  SpeexCodec(const SpeexCodec&) = delete;
  SpeexCodec& operator=(const SpeexCodec&) = delete;

  void AppendSamples(std::span<const float> samples) override;
  void ClearSamples() override;
  bool GetNextEncodedFrame(int rate, std::vector<std::uint8_t>& out) override;
  const std::vector<float>& DecodeFrame(int rate, std::span<const std::uint8_t> frame) override;
  const std::vector<float>& LostFrame(int rate) override;
  std::size_t BufferedSamples() const override { return fifo_.size() - fifoHead_; }

  bool encodable(int rate) const;
  int quality() const { return quality_; }
  // The largest frame in bytes the encoder of `rate` writes at this quality (its bit rate over 20 ms).
  int maxFrameBytes(int rate) const;

 private:
  struct Band {
    void* encoder = nullptr;
    void* decoder = nullptr;
    int frameSize = 0;
    int maxFrameBytes = 0;
    bool encodable = false;
  };
  Band* Find(int rate);
  const Band* Find(int rate) const;
  const std::vector<float>& Output(const std::int16_t* pcm, int count);

  int quality_;
  std::array<Band, 3> bands_;  // 8000, 16000, 32000
  SpeexBits encodeBits_;
  SpeexBits decodeBits_;
  std::vector<float> fifo_;
  std::size_t fifoHead_ = 0;
  std::vector<std::int16_t> pcm_;
  std::vector<char> scratch_;
  std::vector<float> output_;
};

}  // namespace VoIP
