/*
 * Splits a received payload into its head fields and a body, then serves the body through a
 * forward-moving cursor. The parsing constructors and Reset validate the lengths first, because
 * Parse reads the head without any check of its own. Every reader goes through Take, which tests
 * the bounds and advances the cursor, so a read that fails there consumes nothing.
 */
#include "client/net/InputPacket.h"

#include <bit>
#include <cstring>

namespace Brennic::TCP {

namespace {
// The unsigned value stored little-endian at `p`.
template <class T>
T LittleEndian(const std::uint8_t* p) {
  T v = 0;
  // Copied rather than cast to T*, since a field may sit at an address not aligned for T.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof(v));
  } else {
    for (std::size_t i = 0; i < sizeof(v); ++i) v = static_cast<T>(v | (static_cast<T>(p[i]) << (8 * i)));
  }
  return v;
}
}  // namespace

InputPacket::InputPacket(int id, Bytes input) {
  // Keeps the low 16 bits only: 65537 becomes 1.
  m_iCmdId = static_cast<std::uint16_t>(id & 0xFFFF);
  m_pBuffer = std::move(input);
}

InputPacket::InputPacket(const Bytes& input, bool isProtoBuf) {
  if (input.size() < static_cast<std::size_t>(PACK_LENGTH + HEAD_LENGTH))
    throw PacketError("InputPacket: frame of " + std::to_string(input.size()) + " bytes is shorter than the head");
  std::int32_t length = static_cast<std::int32_t>(static_cast<std::uint32_t>(input[0]) | (input[1] << 8) |
                                                  (input[2] << 16) | (static_cast<std::uint32_t>(input[3]) << 24));
  // The size check above keeps this subtraction from wrapping, and a length with its top bit set
  // is negative and refused here. Bytes beyond the stated length are accepted and ignored.
  if (length < HEAD_LENGTH || static_cast<std::size_t>(length) > input.size() - PACK_LENGTH)
    throw PacketError("InputPacket: length field " + std::to_string(length) + " does not fit a frame of " +
                      std::to_string(input.size()) + " bytes");
  Parse(input.data() + PACK_LENGTH, length, isProtoBuf);
}

InputPacket::InputPacket(const Bytes& input, int lenth, bool isProtoBuf) {
  if (lenth < HEAD_LENGTH || static_cast<std::size_t>(lenth) > input.size())
    throw PacketError("InputPacket: payload length " + std::to_string(lenth) + " with " +
                      std::to_string(input.size()) + " bytes present is shorter than the head or the input");
  Parse(input.data(), lenth, isProtoBuf);
}

InputPacket::InputPacket(Bytes&& input, int lenth, bool isProtoBuf) {
  if (lenth < HEAD_LENGTH || static_cast<std::size_t>(lenth) > input.size())
    throw PacketError("InputPacket: payload length " + std::to_string(lenth) + " with " +
                      std::to_string(input.size()) + " bytes present is shorter than the head or the input");
  Parse(input.data(), lenth, isProtoBuf, &input);
}

// The check precedes every change, so a throw leaves the old packet intact. The payload must not
// point into this packet's own body, which Parse overwrites.
void InputPacket::Reset(const std::uint8_t* payload, std::size_t available, int length) {
  if (length < HEAD_LENGTH || static_cast<std::size_t>(length) > available)
    throw PacketError("InputPacket: payload length " + std::to_string(length) + " with " +
                      std::to_string(available) + " bytes present is shorter than the head or the input");
  m_iBufferIdx = 0;
  memBuffer.clear();
  Parse(payload, length, false);
}

void InputPacket::Parse(const std::uint8_t* p, int length, bool isProtoBuf, Bytes* storage) {
  m_iBodyLen = length - HEAD_LENGTH;
  m_iCmdId = LittleEndian<std::uint16_t>(p);
  m_iIndexId = static_cast<std::int32_t>(LittleEndian<std::uint32_t>(p + 2));
  m_iMarkCode = static_cast<std::int16_t>(LittleEndian<std::uint16_t>(p + 6));
  m_iErrCode = static_cast<std::int16_t>(LittleEndian<std::uint16_t>(p + 8));
  Bytes& target = isProtoBuf ? memBuffer : m_pBuffer;
  // The head fields had to be read before this: erasing shifts the bytes under p.
  if (storage) {
    // The body moves to the front of the payload's own storage.
    storage->erase(storage->begin(), storage->begin() + HEAD_LENGTH);
    // Drops what follows the payload: with 30 bytes held and length 25, erasing leaves 20 and this
    // cuts them to 15.
    storage->resize(static_cast<std::size_t>(length - HEAD_LENGTH));
    target = std::move(*storage);
  } else {
    target.assign(p + HEAD_LENGTH, p + length);
  }
}

const std::uint8_t* InputPacket::Take(int count) {
  // Comparing with the remainder avoids overflow in cursor + count: at 8 of 10 bytes, a count of 3
  // exceeds 2 and throws.
  if (count < 0 || static_cast<std::size_t>(count) > m_pBuffer.size() - static_cast<std::size_t>(m_iBufferIdx))
    throw PacketError("InputPacket: reading " + std::to_string(count) + " bytes at " + std::to_string(m_iBufferIdx) +
                      " past the end of " + std::to_string(m_pBuffer.size()));
  const std::uint8_t* at = m_pBuffer.data() + m_iBufferIdx;
  m_iBufferIdx += count;
  return at;
}

// The result is zero-extended and the caller's narrowing cast restores the sign: FF FF gives
// 65535, which ReadShort returns as -1.
std::uint64_t InputPacket::ReadLittleEndian(int width) {
  const std::uint8_t* at = Take(width);
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return v;
}

std::uint8_t InputPacket::ReadByte() { return *Take(BYTE_LENGTH); }

Bytes InputPacket::ReadByteBuffer(int size) {
  const std::uint8_t* at = Take(size);
  return Bytes(at, at + size);
}

std::int16_t InputPacket::ReadShort() { return static_cast<std::int16_t>(ReadLittleEndian(SHORT_LENGTH)); }
std::int32_t InputPacket::ReadInt() { return static_cast<std::int32_t>(ReadLittleEndian(INT_LENGTH)); }
std::int64_t InputPacket::ReadLong() { return static_cast<std::int64_t>(ReadLittleEndian(LONG_LENGTH)); }

std::string InputPacket::ReadString() {
  const int start = m_iBufferIdx;
  std::int32_t count = ReadInt();
  const std::uint8_t* at = nullptr;
  try {
    at = Take(count);
  } catch (const PacketError&) {
    // ReadInt has already passed the count, so the cursor goes back by those 4 bytes too. A
    // negative count also ends here.
    m_iBufferIdx = start;
    throw;
  }
  return std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(count));
}

}  // namespace Brennic::TCP
