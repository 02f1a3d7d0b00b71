/*
 * Writes a frame as a packet that starts with its own length, and reads packets back one after
 * another by moving the caller's position. Read checks everything before it changes the position
 * or the output, so a failed call leaves both as they were.
 */
#include "client/voice/VoicePacketWrapper.h"

#include "client/voice/FrequencyMode.h"

namespace VoIP {

bool VoicePacketWrapper::AppendTo(std::vector<std::uint8_t>& out) const {
  if (RawData.size() > kMaxFrameBytes) return false;
  out.push_back(static_cast<std::uint8_t>(kHeaderSize + RawData.size()));
  // Shifting makes the order independent of the machine: index 258 is written as 2, 1 and six
  // zeros.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(Index >> (8 * i)));
  out.push_back(Frequency);
  out.insert(out.end(), RawData.begin(), RawData.end());
  return true;
}

bool VoicePacketWrapper::Read(std::span<const std::uint8_t> bytes, std::size_t& at, VoicePacketWrapper& out,
                              std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "voice packet at byte " + std::to_string(at) + ": " + why;
    return false;
  };
  if (at >= bytes.size()) return fail("no packet");
  const std::size_t length = bytes[at];
  if (length < kHeaderSize) return fail("length " + std::to_string(length) + " is shorter than its header");
  // The position is below the size here, so the subtraction cannot wrap. Together with the header
  // check it keeps the reads below inside the bytes.
  if (bytes.size() - at < length)
    return fail("length " + std::to_string(length) + " runs past the end (" + std::to_string(bytes.size() - at) +
                " bytes left)");
  const std::uint8_t khz = bytes[at + 9];
  if (!IsCodecKhz(khz)) return fail("rate " + std::to_string(khz) + " kHz is not 8, 16 or 32");
  std::uint64_t index = 0;
  for (int i = 0; i < 8; ++i) index |= std::uint64_t(bytes[at + 1 + std::size_t(i)]) << (8 * i);
  out.Index = index;
  out.Frequency = khz;
  out.RawData.assign(bytes.begin() + std::ptrdiff_t(at + kHeaderSize), bytes.begin() + std::ptrdiff_t(at + length));
  at += length;
  return true;
}

}  // namespace VoIP
