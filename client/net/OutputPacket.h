// A packet being built for sending. The buffer has a fixed capacity; the body writers append in
// network order (big-endian), while BufferData lays out the head little-endian. Every packet takes
// the next index id when it is built, so index order is construction order. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/net/Packet.h"

namespace Brennic::TCP {

class TcpClient;

class OutputPacket : public Packet {
 public:
  // Process-wide index counter; the first packet of a run gets 10001. Not synchronized: packets
  // are built on the main thread only.
  static inline int s_indexid = 10000;

  // Send time in 100 ns ticks, stamped by the round-trip monitor on the packets it samples.
  std::int64_t time = 0;

  // Empty body with room for `size` bytes. Throws PacketError when size is negative.
  OutputPacket(int cmdId, std::int16_t mark, int size);
  // The body is copied to the start of the buffer; throws PacketError when it does not fit in
  // `size` (no index id is taken then).
  OutputPacket(int cmdId, std::int16_t mark, const Bytes& body, int size);

  // Makes this packet what the constructor of the same arguments builds (the next index id, no
  // send time, no error code), reusing its storage; throws as that constructor does, leaving the
  // packet as it was.
  void Rebuild(int cmdId, std::int16_t mark, const Bytes& body, int size);

  static int GetNextIndexID();

  // The complete frame: 14 + body length bytes; empty when the command id is 0 (no frame).
  Bytes BufferData() const;
  // Appends the same frame to `out` (nothing when the command id is 0).
  void AppendFrameTo(Bytes& out) const;

  int Capacity() const { return static_cast<int>(m_pBuffer.size()); }

  // Appenders; each throws PacketError (writing nothing) when the capacity would be exceeded.
  void WriteByte(std::uint8_t b);
  void WriteByteBuffer(const Bytes& array, int size);
  void WriteShort(std::int16_t s);
  void WriteInt(std::int32_t i);
  void WriteUint(std::uint32_t i);
  void WriteLong(std::int64_t l);
  void WriteString(std::string_view str);  // big-endian UTF-8 byte count, then the bytes

 private:
  friend class TcpClient;  // makes packets of frames it queued earlier, with the index they took then
  OutputPacket() = default;  // no index id taken
  // Rebuild without taking an index id (the packet keeps the one it has).
  void Fill(int cmdId, std::int16_t mark, const std::uint8_t* body, std::size_t bodySize, int size);
  // The frame (PacketLength() bytes, command id not 0) at `out`.
  void WriteFrame(std::uint8_t* out) const;
  std::uint8_t* Reserve(int count);
  void WriteBigEndian(std::uint64_t value, int width);
};

}  // namespace Brennic::TCP
