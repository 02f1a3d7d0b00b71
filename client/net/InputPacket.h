// A received packet with a read cursor over its body. The readers are little-endian (unlike the
// OutputPacket writers). Every subscriber of the TCP client's receive handler gets the same
// object, so they share the cursor. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "client/net/Packet.h"

namespace Brennic::TCP {

class InputPacket : public Packet {
 public:
  // With the protocol-buffer flag the parsing constructors put the body here instead of in
  // m_pBuffer (which then stays empty, so the readers have nothing to read).
  Bytes memBuffer;

  // Wraps `input` as the readable buffer (moved in, not copied); every head field and the body
  // length stay 0.
  InputPacket(int id, Bytes input);
  // `input` is a whole frame (length field included). Throws PacketError when it is shorter than
  // 14 bytes or its length field is below the head or claims more bytes than are present.
  InputPacket(const Bytes& input, bool isProtoBuf);
  // `input` holds a payload (the frame without its length field) of `lenth` bytes. Throws
  // PacketError when lenth is below the 10-byte head or beyond the input.
  InputPacket(const Bytes& input, int lenth, bool isProtoBuf);
  // The same from a payload it may take: its storage becomes the body's (no copy of the body).
  InputPacket(Bytes&& input, int lenth, bool isProtoBuf);

  // Makes this packet what InputPacket(payload, length, false) builds from those bytes (read
  // cursor at the start), reusing its storage. Throws as that constructor does, changing nothing.
  void Reset(const std::uint8_t* payload, std::size_t available, int length);

  // Each reader throws PacketError, leaving the cursor where it was, when the buffer holds fewer
  // bytes than it needs.
  std::uint8_t ReadByte();
  Bytes ReadByteBuffer(int size);
  std::int16_t ReadShort();
  std::int32_t ReadInt();
  std::int64_t ReadLong();
  std::string ReadString();  // little-endian byte count, then that many UTF-8 bytes

 private:
  // With storage (the payload's own bytes, p pointing into them) the body takes that storage.
  void Parse(const std::uint8_t* payload, int length, bool isProtoBuf, Bytes* storage = nullptr);
  const std::uint8_t* Take(int count);
  std::uint64_t ReadLittleEndian(int width);
};

}  // namespace Brennic::TCP
