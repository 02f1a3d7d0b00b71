// What a finished recording hands to the scripts: its length in whole seconds and the clip byte
// string (VoicePacketWrapper.h has the packet layout). Scripts may make one and set both fields.
#pragma once
#include <cstdint>
#include <vector>

class VoiceData {
 public:
  VoiceData() = default;
  VoiceData(std::int32_t len, std::vector<std::uint8_t> bytes) : length(len), byteData(std::move(bytes)) {}
  std::int32_t length = 0;
  std::vector<std::uint8_t> byteData;
};
