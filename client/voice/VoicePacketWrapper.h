// One encoded frame and its transport form. A clip byte string is its packets back to back, with
// no header or count; each packet is
//   [0]      L: the packet's length in bytes, this byte included (10 + the Speex frame)
//   [1..8]   Index: the frame's number in its recording, unsigned 64-bit little-endian
//   [9]      Frequency: the codec rate in kHz (8, 16 or 32)
//   [10..L)  RawData: the Speex frame
// The bytes come from another player, so reading checks every packet before it is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VoIP {

class VoicePacketWrapper {
 public:
  static constexpr std::size_t kHeaderSize = 10;
  // The longest frame the length byte can describe.
  static constexpr std::size_t kMaxFrameBytes = 255 - kHeaderSize;

  VoicePacketWrapper() = default;
  VoicePacketWrapper(std::uint64_t index, std::uint8_t frequency, std::vector<std::uint8_t> rawData)
      : Index(index), Frequency(frequency), RawData(std::move(rawData)) {}

  std::uint64_t Index = 0;
  std::uint8_t Frequency = 0;  // kHz
  std::vector<std::uint8_t> RawData;

  // Appends the packet to out; false (out untouched) for a frame longer than kMaxFrameBytes.
  bool AppendTo(std::vector<std::uint8_t>& out) const;

  // Reads the packet that starts at `at` in bytes and moves `at` past it. False with *error set
  // (and `at` unchanged) when the packet is shorter than its header, runs past the end of the
  // bytes or names a rate other than 8, 16 or 32 kHz.
  static bool Read(std::span<const std::uint8_t> bytes, std::size_t& at, VoicePacketWrapper& out,
                   std::string* error);
};

}  // namespace VoIP
