// One game-server message: the 10-byte head (command id, index id, mark code, error code) and
// the body. On the wire a frame is the 4-byte length field (10 + body length), the head and the
// body, every head field little-endian. OutputPacket builds frames, InputPacket parses them.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Brennic::TCP {

using Bytes = std::vector<std::uint8_t>;

// Thrown for a read past the body, a write past the capacity or input shorter than the head.
// The packet is left as it was at the failing call; scripts see it as an error of that call.
class PacketError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class Packet {
 public:
  static constexpr int BYTE_LENGTH = 1;
  static constexpr int SHORT_LENGTH = 2;
  static constexpr int INT_LENGTH = 4;
  static constexpr int LONG_LENGTH = 8;
  static constexpr int PACK_LENGTH = 4;   // the length field
  static constexpr int HEAD_LENGTH = 10;  // command id through error code

  virtual ~Packet() = default;

  int PacketLength() const { return m_iBodyLen + PACK_LENGTH + HEAD_LENGTH; }
  int BodyLength() const { return m_iBodyLen; }
  std::uint16_t CommandID() const { return m_iCmdId; }
  std::int16_t ErrorCode() const { return m_iErrCode; }
  void ErrorCode(std::int16_t code) { m_iErrCode = code; }
  const Bytes& Body() const { return m_pBuffer; }
  int IndexID() const { return m_iIndexId; }
  std::int16_t MarkCode() const { return m_iMarkCode; }

 protected:
  int m_iBodyLen = 0;
  std::uint16_t m_iCmdId = 0;
  int m_iIndexId = 0;
  std::int16_t m_iMarkCode = 0;
  std::int16_t m_iErrCode = 0;
  int m_iBufferIdx = 0;  // next read (InputPacket) or write (OutputPacket) position in m_pBuffer
  Bytes m_pBuffer;
};

}  // namespace Brennic::TCP
