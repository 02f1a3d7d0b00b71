// The three recording modes and what each fixes: the codec's sample rate, its Speex band and the
// samples of one 20 ms frame.
#pragma once
#include <cstdint>

namespace VoIP {

enum class FrequencyMode : std::int32_t { Narrow = 0, Wide = 1, UltraWide = 2 };

// Narrow 8000, UltraWide 32000, anything else 16000.
constexpr int GetFrequency(FrequencyMode mode) {
  switch (static_cast<std::int32_t>(mode)) {
    case 0: return 8000;
    case 2: return 32000;
    default: return 16000;
  }
}
// Samples per 20 ms frame at a codec rate (8000, 16000 or 32000); 0 for any other rate.
constexpr int FrameSamples(int rate) {
  return rate == 8000 ? 160 : rate == 16000 ? 320 : rate == 32000 ? 640 : 0;
}
// Whether a packet's rate byte (kHz) names one of the three codec rates.
constexpr bool IsCodecKhz(int khz) { return khz == 8 || khz == 16 || khz == 32; }

}  // namespace VoIP
