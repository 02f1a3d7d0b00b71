// The wire format's pieces that encoding (Encoder.cpp) and decoding (Decoder.cpp) share: wire
// types, tags, varints and fixed-width values, UTF-8 checks, 64-bit integers for scripts, scalar
// payloads. Nothing outside the codec needs it.
#pragma once
#include <lua.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/lua/pb/Codec.h"
#include "engine/lua/pb/Schema.h"

namespace engine::lua::pb::codec {

using FD = gp::FieldDescriptor;

// Up to this magnitude a double holds every integer exactly; Push64 hands anything greater to
// scripts as text, even in Number mode.
constexpr uint64_t kExactDouble = uint64_t{1} << 53;

enum Wire : uint32_t { kVarint = 0, kFixed64 = 1, kLen = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

// Gives the wire type of one value and takes no account of packing: a packed repeated int32 still
// yields kVarint here. The default covers the integer, bool and enum types, zigzag ones included.
inline uint32_t WireOf(const FD* f) {
  switch (f->type()) {
    case FD::TYPE_DOUBLE:
    case FD::TYPE_FIXED64:
    case FD::TYPE_SFIXED64:
      return kFixed64;
    case FD::TYPE_FLOAT:
    case FD::TYPE_FIXED32:
    case FD::TYPE_SFIXED32:
      return kFixed32;
    case FD::TYPE_STRING:
    case FD::TYPE_BYTES:
    case FD::TYPE_MESSAGE:
      return kLen;
    case FD::TYPE_GROUP:
      return kStartGroup;
    default:
      return kVarint;
  }
}

// True for groups as well, since TYPE_GROUP shares the message cpp type.
inline bool IsMessage(const FD* f) { return f->cpp_type() == FD::CPPTYPE_MESSAGE; }

inline bool NeedsUtf8(const FD* f, const Options& o) {
  return o.utf8Check && f->type() == FD::TYPE_STRING && f->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO3;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool ValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned c = *p++;
    if (c < 0x80) continue;
    int more;
    unsigned min;
    // C0 and C1 are left out because they could only begin overlong forms; a stray continuation
    // byte (80..BF) falls through to the rejection too.
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, min = 0x80, c &= 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, min = 0x800, c &= 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, min = 0x10000, c &= 0x07;
    } else {
      return false;
    }
    // Must come before the loop below, which reads p[i] with no bounds check of its own.
    if (end - p < more) return false;
    for (int i = 0; i < more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    p += more;
    // E0 80 80 decodes to 0, under the 0x800 minimum, so it is overlong; ED A0 80 gives the
    // surrogate D800; F4 90 80 80 gives 0x110000, past the top.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return true;
}

// Low seven bits first, with the high bit set on each byte but the last: 300 becomes AC 02. Zero
// still writes one byte, and a 64-bit value takes at most ten.
inline void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Field 1 with kLen is (1 << 3) | 2, the single byte 0A.
inline void PutTag(std::string& out, int number, uint32_t wire) {
  PutVarint(out, (static_cast<uint64_t>(number) << 3) | wire);
}

// Little-endian whatever the host's byte order; bytes must not exceed 8, or the shift would be out
// of range.
inline void PutFixed(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Fills the buffer from its end, as digits come out lowest first. The do-while makes zero "0", and
// 24 chars hold the longest case, 20 digits and a sign.
inline std::string Decimal(bool neg, uint64_t mag) {
  char buf[24];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  if (neg) *--p = '-';
  return std::string(p, static_cast<size_t>(buf + sizeof buf - p));
}

// The sign goes before the prefix: neg with 255 gives "-0xff".
inline std::string Hex(bool neg, uint64_t mag) {
  static const char digits[] = "0123456789abcdef";
  char buf[24];
  char* p = buf + sizeof buf;
  do {
    *--p = digits[mag & 15];
    mag >>= 4;
  } while (mag);
  *--p = 'x';
  *--p = '0';
  if (neg) *--p = '-';
  return std::string(p, static_cast<size_t>(buf + sizeof buf - p));
}

inline void Push64(lua_State* L, const Options& o, bool isSigned, uint64_t bits) {
  bool neg = isSigned && static_cast<int64_t>(bits) < 0;
  // Negating as unsigned also works for the lowest int64, whose magnitude 2^63 has no positive
  // int64.
  uint64_t mag = neg ? ~bits + 1 : bits;
  if (o.int64 == Int64Mode::Number && mag <= kExactDouble) {
    double v = static_cast<double>(mag);
    lua_pushnumber(L, neg ? -v : v);
    return;
  }
  std::string s = o.int64 == Int64Mode::Hex ? Hex(neg, mag) : Decimal(neg, mag);
  lua_pushlstring(L, s.data(), s.size());
}

// Wire payload of a scalar: varint value or fixed bits, or the bytes of a string.
struct Scalar {
  uint64_t bits = 0;
  std::string_view bytes;
  bool isDefault = false;
};

}  // namespace engine::lua::pb::codec
