/*
 * Turns float samples into Speex frames and back, with separate encoder and decoder state for each
 * rate. Appended samples wait in one FIFO whatever their rate, so a caller appends and then asks
 * for frames until it gets false. Decoding bypasses the FIFO and returns a reference that the next
 * decode overwrites. Both directions use pcm_ as working space, so calls on one codec must not
 * overlap.
 */
#include "client/voice/SpeexCodec.h"

#include <speex/speex.h>

#include <algorithm>
#include <cmath>

#include "client/voice/FrequencyMode.h"
#include "client/voice/VoicePacketWrapper.h"

namespace VoIP {

namespace {

constexpr int kRates[3] = {8000, 16000, 32000};

// Any rate other than 8000 and 16000 gets ultra-wideband, so pass only entries of kRates.
const SpeexMode* ModeOf(int rate) {
  return rate == 8000 ? &speex_nb_mode : rate == 16000 ? &speex_wb_mode : &speex_uwb_mode;
}

}  // namespace

SpeexCodec::SpeexCodec(bool vbr, int quality) : quality_(std::clamp(quality, 0, 10)) {
  speex_bits_init(&encodeBits_);
  speex_bits_init(&decodeBits_);
  for (std::size_t i = 0; i < bands_.size(); ++i) {
    Band& b = bands_[i];
    const SpeexMode* mode = ModeOf(kRates[i]);
    b.encoder = speex_encoder_init(mode);
    b.decoder = speex_decoder_init(mode);
    b.frameSize = FrameSamples(kRates[i]);
    // With VBR the encoder may pick any of its modes, the highest included: bound the frame by the
    // bit rate at the top quality then.
    spx_int32_t q = vbr ? 10 : quality_;
    speex_encoder_ctl(b.encoder, SPEEX_SET_QUALITY, &q);
    spx_int32_t bitrate = 0;
    speex_encoder_ctl(b.encoder, SPEEX_GET_BITRATE, &bitrate);
    // Bits per second x samples / rate gives the bits of one frame, and the + 7 rounds up to whole
    // bytes. At 27800 bit/s, 320 samples at 16000 are 556 bits, so 70 bytes.
    b.maxFrameBytes = int((std::int64_t(bitrate) * b.frameSize / kRates[i] + 7) / 8);
    b.encodable = b.maxFrameBytes <= int(VoicePacketWrapper::kMaxFrameBytes);
    // The top quality was set only to measure the bound; the encoder goes back to the requested
    // one.
    q = quality_;
    speex_encoder_ctl(b.encoder, SPEEX_SET_QUALITY, &q);
    spx_int32_t on = vbr ? 1 : 0;
    speex_encoder_ctl(b.encoder, SPEEX_SET_VBR, &on);
    spx_int32_t enhance = 0;
    speex_decoder_ctl(b.decoder, SPEEX_SET_ENH, &enhance);
  }
  // 640 samples are 20 ms at 32000, the longest frame of the three rates.
  pcm_.resize(640);
  scratch_.resize(2 * 640);
  output_.reserve(1024);
}

SpeexCodec::~SpeexCodec() {
  for (Band& b : bands_) {
    speex_encoder_destroy(b.encoder);
    speex_decoder_destroy(b.decoder);
  }
  speex_bits_destroy(&encodeBits_);
  speex_bits_destroy(&decodeBits_);
}

SpeexCodec::Band* SpeexCodec::Find(int rate) {
  for (std::size_t i = 0; i < bands_.size(); ++i)
    if (kRates[i] == rate) return &bands_[i];
  return nullptr;
}
const SpeexCodec::Band* SpeexCodec::Find(int rate) const { return const_cast<SpeexCodec*>(this)->Find(rate); }

bool SpeexCodec::encodable(int rate) const {
  const Band* b = Find(rate);
  return b && b->encodable;
}
int SpeexCodec::maxFrameBytes(int rate) const {
  const Band* b = Find(rate);
  return b ? b->maxFrameBytes : 0;
}

void SpeexCodec::AppendSamples(std::span<const float> samples) {
  // Waiting for half means an erase moves no more samples than were consumed: with 640 stored and
  // 320 read, 320 move.
  if (fifoHead_ > 0 && fifoHead_ >= fifo_.size() / 2) {  // keep the FIFO from growing at its front
    fifo_.erase(fifo_.begin(), fifo_.begin() + std::ptrdiff_t(fifoHead_));
    fifoHead_ = 0;
  }
  fifo_.insert(fifo_.end(), samples.begin(), samples.end());
}

void SpeexCodec::ClearSamples() {
  fifo_.clear();
  fifoHead_ = 0;
}

// False leaves out untouched. With 500 samples buffered at 16000, one call takes 320 and the next
// fails, leaving 180 for later samples to complete.
bool SpeexCodec::GetNextEncodedFrame(int rate, std::vector<std::uint8_t>& out) {
  Band* b = Find(rate);
  if (!b || !b->encodable || BufferedSamples() < std::size_t(b->frameSize)) return false;
  const float* in = fifo_.data() + fifoHead_;
  for (int i = 0; i < b->frameSize; ++i) {
    // Clamped first: a sample past full scale would wrap around in 16 bits.
    float v = std::clamp(in[i], -1.0f, 1.0f) * 32767.0f;
    pcm_[std::size_t(i)] = static_cast<std::int16_t>(v);  // toward zero
  }
  // Without the reset this frame's bits would be added after the previous frame's.
  speex_bits_reset(&encodeBits_);
  speex_encode_int(b->encoder, pcm_.data(), &encodeBits_);
  // Consumed before the size check, so a dropped frame is not encoded again by the next call.
  fifoHead_ += std::size_t(b->frameSize);
  // Never past the length byte (the bound above makes this unreachable; a frame is dropped, never cut).
  if (speex_bits_nbytes(&encodeBits_) > int(VoicePacketWrapper::kMaxFrameBytes)) return false;
  int n = speex_bits_write(&encodeBits_, scratch_.data(), int(scratch_.size()));
  out.assign(scratch_.data(), scratch_.data() + n);
  return true;
}

// Divides by the factor used in encoding, so 32767 comes back as 1.0. A count of 0 never reads
// pcm, which lets callers pass null for an unknown rate.
const std::vector<float>& SpeexCodec::Output(const std::int16_t* pcm, int count) {
  output_.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) output_[std::size_t(i)] = float(pcm[i]) / 32767.0f;
  return output_;
}

const std::vector<float>& SpeexCodec::DecodeFrame(int rate, std::span<const std::uint8_t> frame) {
  Band* b = Find(rate);
  if (!b) return Output(nullptr, 0);
  speex_bits_read_from(&decodeBits_, reinterpret_cast<const char*>(frame.data()), int(frame.size()));
  if (frame.empty() || speex_decode_int(b->decoder, &decodeBits_, pcm_.data()) != 0)
    speex_decode_int(b->decoder, nullptr, pcm_.data());  // unreadable: concealed as lost
  return Output(pcm_.data(), b->frameSize);
}

const std::vector<float>& SpeexCodec::LostFrame(int rate) {
  Band* b = Find(rate);
  if (!b) return Output(nullptr, 0);
  // Null bits make Speex extrapolate from what this decoder has decoded so far, so a loss must be
  // reported in its place in the frame order.
  speex_decode_int(b->decoder, nullptr, pcm_.data());
  return Output(pcm_.data(), b->frameSize);
}

}  // namespace VoIP
