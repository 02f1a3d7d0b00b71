/*
 * Builds outgoing packets and turns them into wire frames. A constructor or Rebuild sets the head
 * and an optional first body, the Write methods append behind it through Reserve, and
 * AppendFrameTo has WriteFrame lay out head and body in the caller's bytes. The buffer keeps its
 * size while writers run; only Fill changes it afterwards.
 */
#include "client/net/OutputPacket.h"

#include <climits>
#include <cstring>

namespace Brennic::TCP {

OutputPacket::OutputPacket(int cmdId, std::int16_t mark, int size) {
  if (size < 0) throw PacketError("OutputPacket: negative capacity " + std::to_string(size));
  m_pBuffer.assign(static_cast<std::size_t>(size), 0);
  // Only the low 16 bits count: 65537 becomes command 1, and 65536 becomes 0, which yields no
  // frame.
  m_iCmdId = static_cast<std::uint16_t>(cmdId & 0xFFFF);
  m_iIndexId = GetNextIndexID();
  m_iMarkCode = mark;
}

OutputPacket::OutputPacket(int cmdId, std::int16_t mark, const Bytes& body, int size) {
  Rebuild(cmdId, mark, body, size);
}

void OutputPacket::Rebuild(int cmdId, std::int16_t mark, const Bytes& body, int size) {
  // Fill comes first because it may throw; the index id is taken only once the packet is built.
  Fill(cmdId, mark, body.data(), body.size(), size);
  m_iIndexId = GetNextIndexID();
}

void OutputPacket::Fill(int cmdId, std::int16_t mark, const std::uint8_t* body, std::size_t bodySize, int size) {
  if (size < 0) throw PacketError("OutputPacket: negative capacity " + std::to_string(size));
  if (bodySize > static_cast<std::size_t>(size))
    throw PacketError("OutputPacket: body of " + std::to_string(bodySize) + " bytes exceeds capacity " +
                      std::to_string(size));
  // The body, then zeros up to the capacity (what the empty constructor would hold there).
  m_pBuffer.resize(static_cast<std::size_t>(size));
  if (bodySize > 0) std::memcpy(m_pBuffer.data(), body, bodySize);
  // Reused storage still holds the previous body, so the tail has to be cleared: a 3-byte body in
  // a capacity of 8 zeroes bytes 3 to 7.
  if (static_cast<std::size_t>(size) > bodySize)
    std::memset(m_pBuffer.data() + bodySize, 0, static_cast<std::size_t>(size) - bodySize);
  m_iCmdId = static_cast<std::uint16_t>(cmdId & 0xFFFF);
  m_iMarkCode = mark;
  m_iErrCode = 0;
  m_iBodyLen = static_cast<int>(bodySize);
  m_iBufferIdx = m_iBodyLen;
  time = 0;
}

int OutputPacket::GetNextIndexID() {
  // Restarting here avoids signed overflow and keeps ids positive; NetRTT ignores answers whose id
  // is 0 or less.
  if (s_indexid == INT_MAX)
    s_indexid = 10000;
  else
    ++s_indexid;
  return s_indexid;
}

Bytes OutputPacket::BufferData() const {
  Bytes frame;
  AppendFrameTo(frame);
  return frame;
}

void OutputPacket::AppendFrameTo(Bytes& out) const {
  if (m_iCmdId == 0) return;
  // Kept as an offset because resize may move the storage; the frame goes behind whatever `out`
  // already holds.
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(PacketLength()));
  WriteFrame(out.data() + at);
}

void OutputPacket::WriteFrame(std::uint8_t* frame) const {
  auto put = [frame](std::size_t off, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) frame[off + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // The length field does not count its own 4 bytes: a 6-byte body gives 16, sent as 10 00 00 00
  // in hex, while the whole frame is 20 bytes.
  put(0, static_cast<std::uint32_t>(m_iBodyLen + HEAD_LENGTH), 4);
  put(4, m_iCmdId, 2);
  put(6, static_cast<std::uint32_t>(m_iIndexId), 4);
  put(10, static_cast<std::uint16_t>(m_iMarkCode), 2);
  put(12, static_cast<std::uint16_t>(m_iErrCode), 2);
  if (m_iBodyLen > 0) std::memcpy(frame + 14, m_pBuffer.data(), static_cast<std::size_t>(m_iBodyLen));
}

std::uint8_t* OutputPacket::Reserve(int count) {
  // Compared with the room left rather than by adding count to the position, which could overflow.
  // With capacity 8 and 6 bytes used, a request for 4 exceeds the 2 left and throws before either
  // counter moves.
  if (count < 0 || count > Capacity() - m_iBufferIdx)
    throw PacketError("OutputPacket: writing " + std::to_string(count) + " bytes at " +
                      std::to_string(m_iBufferIdx) + " exceeds capacity " + std::to_string(Capacity()));
  std::uint8_t* at = m_pBuffer.data() + m_iBufferIdx;
  m_iBufferIdx += count;
  m_iBodyLen += count;
  return at;
}

void OutputPacket::WriteBigEndian(std::uint64_t value, int width) {
  std::uint8_t* at = Reserve(width);
  // The highest byte goes first: 0x01020304 is stored as 01 02 03 04.
  for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

void OutputPacket::WriteByte(std::uint8_t b) { *Reserve(BYTE_LENGTH) = b; }

void OutputPacket::WriteByteBuffer(const Bytes& array, int size) {
  if (size < 0 || static_cast<std::size_t>(size) > array.size())
    throw PacketError("OutputPacket: WriteByteBuffer of " + std::to_string(size) + " bytes from an array of " +
                      std::to_string(array.size()));
  std::uint8_t* at = Reserve(size);
  if (size > 0) std::memcpy(at, array.data(), static_cast<std::size_t>(size));
}

// The cast to the unsigned type of the same width keeps the bit pattern, so -2 is written as FF
// FE.
void OutputPacket::WriteShort(std::int16_t s) { WriteBigEndian(static_cast<std::uint16_t>(s), SHORT_LENGTH); }
void OutputPacket::WriteInt(std::int32_t i) { WriteBigEndian(static_cast<std::uint32_t>(i), INT_LENGTH); }
void OutputPacket::WriteUint(std::uint32_t i) { WriteBigEndian(i, INT_LENGTH); }
void OutputPacket::WriteLong(std::int64_t l) { WriteBigEndian(static_cast<std::uint64_t>(l), LONG_LENGTH); }

void OutputPacket::WriteString(std::string_view str) {
  // Length and text are checked together, so a failure cannot leave a lone length behind: "abc"
  // needs 7 bytes, and with 5 left the length alone would have fitted. The sum is 64-bit because a
  // size near INT_MAX plus 4 overflows an int.
  if (str.size() > static_cast<std::size_t>(INT_MAX) ||
      static_cast<long long>(str.size()) + INT_LENGTH > Capacity() - m_iBufferIdx)
    throw PacketError("OutputPacket: string of " + std::to_string(str.size()) + " bytes exceeds capacity " +
                      std::to_string(Capacity()));
  WriteInt(static_cast<std::int32_t>(str.size()));
  std::uint8_t* at = Reserve(static_cast<int>(str.size()));
  if (!str.empty()) std::memcpy(at, str.data(), str.size());
}

}  // namespace Brennic::TCP
