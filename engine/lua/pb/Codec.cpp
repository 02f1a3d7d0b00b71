/*
 * Converts between Lua tables and protobuf wire bytes, guided at run time by message descriptors.
 * Encode walks a message's fields, looks each up by name in the table and appends its bytes;
 * Decode reads tag after tag, stores the values under the field names and then applies the default
 * values the options ask for. Both recurse for nested messages up to kMaxDepth, and report failure
 * by returning false with a text in `error`. Default tables and metatables are kept per message
 * type in the optional Lua cache table, so that decoded messages can share them.
 */
#include "engine/lua/pb/Codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine::lua::pb {

namespace {

using FD = gp::FieldDescriptor;

constexpr int kTypeCData = 10;  // lua_type() of LuaJIT's FFI data (1LL, 1ULL)
// Field numbers have 29 bits, so the largest is 536870911.
constexpr uint64_t kMaxFieldNumber = (1u << 29) - 1;
// 2^53 = 9007199254740992: up to here a double holds every integer exactly. Push64 turns larger
// magnitudes into strings.
constexpr uint64_t kExactDouble = uint64_t{1} << 53;

// The low three bits of a tag. They say how to find the end of a value, which is what lets Skip
// pass over fields it does not know.
enum Wire : uint32_t { kVarint = 0, kFixed64 = 1, kLen = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

// The wire type of one unpacked value of the field. The default case covers the varint types: the
// int, uint and sint types, bool and enum.
uint32_t WireOf(const FD* f) {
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

bool IsMessage(const FD* f) { return f->cpp_type() == FD::CPPTYPE_MESSAGE; }

// Only `string` fields of proto3 files are checked; `bytes` fields and proto2 strings may hold
// anything.
bool NeedsUtf8(const FD* f, const Options& o) {
  return o.utf8Check && f->type() == FD::TYPE_STRING && f->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO3;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned c = *p++;
    if (c < 0x80) continue;
    int more;
    unsigned min;
    // Lead bytes C0 and C1 could only start overlong forms, and F5 and up would exceed U+10FFFF,
    // so they fall to the last branch. The mask keeps the payload bits: E2 82 AC starts with c = 2
    // and ends as 0x20AC.
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, min = 0x80, c &= 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, min = 0x800, c &= 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, min = 0x10000, c &= 0x07;
    } else {
      return false;
    }
    // Must come before the loop, which reads `more` bytes without looking at end.
    if (end - p < more) return false;
    for (int i = 0; i < more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    p += more;
    // The lead byte alone does not rule out every bad form: E0 80 80 gives 0, below min 0x800, and
    // ED A0 80 gives the surrogate 0xD800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return true;
}

// Seven bits a byte, lowest first, with the high bit set on all but the last: 300 becomes AC 02.
// Zero still takes one byte.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Field number above, wire type in the low three bits: field 1 with kLen is (1 << 3) | 2 = 0x0A.
void PutTag(std::string& out, int number, uint32_t wire) { PutVarint(out, (static_cast<uint64_t>(number) << 3) | wire); }

// Lowest byte first, whatever the byte order of the machine.
void PutFixed(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Digits are written backwards from the end of buf. Its 24 bytes hold the longest case, 20 digits
// and a sign; the do loop runs once for 0, giving "0".
std::string Decimal(bool neg, uint64_t mag) {
  char buf[24];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  if (neg) *--p = '-';
  return std::string(p, static_cast<size_t>(buf + sizeof buf - p));
}

// Built backwards like Decimal; 16 digits, "0x" and a sign make 19 characters at most. -255 comes
// out as "-0xff", a form ParseInt reads back.
std::string Hex(bool neg, uint64_t mag) {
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

// Pushes a 64-bit integer in the form the options choose. Number mode falls back to a decimal
// string above 2^53, so a script can get either type from the same field: 9007199254740993 arrives
// as a string.
void Push64(lua_State* L, const Options& o, bool isSigned, uint64_t bits) {
  bool neg = isSigned && static_cast<int64_t>(bits) < 0;
  // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude 2^63 does
  // not fit a signed value.
  uint64_t mag = neg ? ~bits + 1 : bits;
  if (o.int64 == Int64Mode::Number && mag <= kExactDouble) {
    double v = static_cast<double>(mag);
    lua_pushnumber(L, neg ? -v : v);
    return;
  }
  std::string s = o.int64 == Int64Mode::Hex ? Hex(neg, mag) : Decimal(neg, mag);
  lua_pushlstring(L, s.data(), s.size());
}

// An integer as a script gave it: sign and magnitude, before the field's range is applied.
struct Int {
  bool neg = false;
  uint64_t mag = 0;
};

// "123", "-123", "0x7b", each with an optional leading "#".
bool ParseInt(std::string_view s, Int& v) {
  size_t i = 0;
  if (i < s.size() && s[i] == '#') ++i;
  if (i < s.size() && s[i] == '-') v.neg = true, ++i;
  // Needs at least one character after the "0x"; a bare "0x" is read as decimal and fails at the
  // 'x'.
  bool hex = s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
  if (hex) i += 2;
  // No digits at all, as in "", "#" or "-", is an error and not zero.
  if (i == s.size()) return false;
  uint64_t mag = 0;
  for (; i < s.size(); ++i) {
    char ch = s[i];
    unsigned d;
    if (ch >= '0' && ch <= '9')
      d = static_cast<unsigned>(ch - '0');
    else if (hex && ch >= 'a' && ch <= 'f')
      d = static_cast<unsigned>(ch - 'a' + 10);
    else if (hex && ch >= 'A' && ch <= 'F')
      d = static_cast<unsigned>(ch - 'A' + 10);
    else
      return false;
    if (hex) {
      // The top four bits must be free before the shift, or they would be lost.
      if (mag > (UINT64_MAX >> 4)) return false;
      mag = (mag << 4) | d;
    } else {
      // Tests mag * 10 + d without computing it. With mag 1844674407370955161 a final 5 still
      // fits, giving 2^64 - 1, while a 6 is refused.
      if (mag > (UINT64_MAX - d) / 10) return false;
      mag = mag * 10 + d;
    }
  }
  v.mag = mag;
  return true;
}

// Wire payload of a scalar: varint value or fixed bits, or the bytes of a string.
struct Scalar {
  uint64_t bits = 0;
  // Points into the Lua string, so the value must stay reachable by the interpreter until Write
  // has copied it.
  std::string_view bytes;
  // Means zero, false or empty, not a default declared in the schema; Single uses it to leave out
  // proto3 fields without presence.
  bool isDefault = false;
};

// Writes one message tree from Lua tables. Methods take absolute stack indexes, append to `out`
// and return false once Fail has set the error. `out` may hold part of a message after a failure.
class Encoder {
 public:
  Encoder(lua_State* L, const Context& c, std::string& error) : L_(L), c_(c), error_(error) {}

  bool Message(const gp::Descriptor* d, int idx, std::string& out, int depth) {
    if (depth > kMaxDepth) return Fail("nesting deeper than " + std::to_string(kMaxDepth) + " (a table inside itself?)");
    if (!lua_checkstack(L_, 8)) return Fail("out of stack space");
    // The loop goes by the descriptor, so table keys that name no field are ignored. The raw
    // lookup also passes over metatables: a default seen only through __index is not encoded.
    for (const FD* f : c_.pool.Info(d).sorted) {
      lua_pushlstring(L_, f->name().data(), f->name().size());
      lua_rawget(L_, idx);
      bool ok = true;
      if (!lua_isnil(L_, -1)) {
        // Fail builds the field name from path_, so the field has to be on it while Field runs.
        path_.push_back(f);
        ok = Field(f, lua_gettop(L_), out, depth);
        path_.pop_back();
      }
      lua_pop(L_, 1);
      if (!ok) return false;
    }
    return true;
  }

 private:
  // Returns false in both cases, so that callers can fail with `return Fail(...)`. Nested fields
  // are joined with dots, for example "field 'role.items.id': integer expected, got nil".
  bool Fail(const std::string& why) {
    if (path_.empty()) {
      error_ = why;
      return false;
    }
    std::string where;
    for (const FD* f : path_) where += (where.empty() ? "" : ".") + f->name();
    error_ = "field '" + where + "': " + why;
    return false;
  }

  std::string Got(int idx) { return std::string("got ") + luaL_typename(L_, idx); }

  bool Field(const FD* f, int v, std::string& out, int depth) {
    // Must come before the repeated test: a map field counts as repeated in its descriptor too.
    if (f->is_map()) return Map(f, v, out, depth);
    // Without presence a reader cannot tell a zero from an absent field, so zeros are left out
    // unless encodeDefaults is set. Fields with presence are written even when zero.
    if (!f->is_repeated()) return Single(f, v, out, depth, !f->has_presence() && !c_.options.encodeDefaults);
    if (!lua_istable(L_, v)) return Fail("table expected for a repeated field, " + Got(v));
    // Elements 1 to n are taken; a nil among them is an error, since no conversion accepts it.
    size_t n = lua_objlen(L_, v);
    if (f->is_packed()) {
      // An empty packed list writes nothing, not even a tag.
      if (n == 0) return true;
      // The byte length goes before the values and is known only once they are all written, hence
      // the separate buffer.
      std::string body;
      for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L_, v, static_cast<int>(i));
        Scalar s;
        bool ok = Convert(f, lua_gettop(L_), s);
        // The element may be popped before Write because packed fields are scalars: everything
        // needed is in s.bits.
        lua_pop(L_, 1);
        if (!ok) return false;
        Write(f, s, body);
      }
      PutTag(out, f->number(), kLen);
      PutVarint(out, body.size());
      out += body;
      return true;
    }
    for (size_t i = 1; i <= n; ++i) {
      lua_rawgeti(L_, v, static_cast<int>(i));
      // Zeros are kept here, as leaving one out would shift the elements after it.
      bool ok = Single(f, lua_gettop(L_), out, depth, false);
      lua_pop(L_, 1);
      if (!ok) return false;
    }
    return true;
  }

  bool Single(const FD* f, int v, std::string& out, int depth, bool skipDefault) {
    // A group is enclosed by a start and an end tag, so its fields go straight to `out` with no
    // length to work out.
    if (f->type() == FD::TYPE_GROUP) {
      if (!lua_istable(L_, v)) return Fail("table expected, " + Got(v));
      PutTag(out, f->number(), kStartGroup);
      if (!Message(f->message_type(), v, out, depth + 1)) return false;
      PutTag(out, f->number(), kEndGroup);
      return true;
    }
    if (IsMessage(f)) {
      if (!lua_istable(L_, v)) return Fail("table expected, " + Got(v));
      // An empty table still writes the tag and length 0, which keeps the difference between an
      // empty message and an absent one.
      std::string body;
      if (!Message(f->message_type(), v, body, depth + 1)) return false;
      PutTag(out, f->number(), kLen);
      PutVarint(out, body.size());
      out += body;
      return true;
    }
    Scalar s;
    if (!Convert(f, v, s)) return false;
    if (skipDefault && s.isDefault) return true;
    PutTag(out, f->number(), WireOf(f));
    Write(f, s, out);
    return true;
  }

  // Writes the payload without its tag, which lets packed lists use it as well as single fields.
  void Write(const FD* f, const Scalar& s, std::string& out) {
    switch (WireOf(f)) {
      case kFixed32:
        PutFixed(out, s.bits, 4);
        break;
      case kFixed64:
        PutFixed(out, s.bits, 8);
        break;
      case kLen:
        PutVarint(out, s.bytes.size());
        out.append(s.bytes.data(), s.bytes.size());
        break;
      default:
        PutVarint(out, s.bits);
    }
  }

  // Accepts whole numbers, strings in ParseInt's forms and 64-bit FFI integers. Range is left to
  // ToRanged, which knows the field's width.
  bool ToInt(int v, Int& out) {
    switch (lua_type(L_, v)) {
      case LUA_TNUMBER: {
        double x = lua_tonumber(L_, v);
        if (!std::isfinite(x) || x != std::floor(x)) return Fail("integer expected, got " + std::to_string(x));
        // 18446744073709551616 is 2^64. The test has to precede the cast, which is undefined for a
        // double that uint64_t cannot hold.
        if (std::fabs(x) >= 18446744073709551616.0) return Fail("integer out of range");
        out.neg = x < 0;
        out.mag = static_cast<uint64_t>(std::fabs(x));
        return true;
      }
      case LUA_TSTRING: {
        size_t len;
        const char* s = lua_tolstring(L_, v, &len);
        if (!ParseInt(std::string_view(s, len), out)) return Fail("integer expected, got string '" + std::string(s, len) + "'");
        return true;
      }
      case kTypeCData: {
        // 64-bit cdata print as "123LL" or "123ULL".
        if (c_.cache) {
          // The function kept in the cache is preferred; the global one is used only when there is
          // no cache.
          lua_getfield(L_, c_.cache, "tostring");
        } else {
          lua_getglobal(L_, "tostring");
        }
        lua_pushvalue(L_, v);
        if (lua_pcall(L_, 1, 1, 0) != 0 || !lua_isstring(L_, -1)) {
          lua_pop(L_, 1);
          return Fail("integer expected, got cdata");
        }
        size_t len;
        const char* s = lua_tolstring(L_, -1, &len);
        std::string_view text(s, len);
        bool ok = false;
        // "ULL" is tried first because such a text also ends with "LL"; the shorter cut would
        // leave "123U", which does not parse.
        if (text.ends_with("ULL"))
          ok = ParseInt(text.substr(0, len - 3), out) && !out.neg;
        else if (text.ends_with("LL"))
          ok = ParseInt(text.substr(0, len - 2), out);
        // Copied before the pop, since `text` points into the Lua string that the pop releases.
        std::string shown(text);
        lua_pop(L_, 1);
        if (!ok) return Fail("integer expected, got " + shown);
        return true;
      }
      default:
        return Fail("integer expected, " + Got(v));
    }
  }

  // The integer at v within the range of a signed or unsigned integer of `bits` bits, as its
  // two's-complement 64-bit pattern.
  bool ToRanged(int v, bool isSigned, int bits, uint64_t& pattern) {
    Int i;
    if (!ToInt(v, i)) return false;
    // 64 bits are handled apart because shifting a 64-bit value by 64 is undefined.
    uint64_t limit = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
    bool ok;
    if (isSigned) {
      // The negative side reaches one further: for 32 bits half is 2147483648, so -2147483648
      // passes and 2147483648 does not.
      uint64_t half = uint64_t{1} << (bits - 1);
      ok = i.neg ? i.mag <= half : i.mag < half;
    } else {
      // The string "-0" is accepted for unsigned fields; other negative values are refused.
      ok = (!i.neg || i.mag == 0) && i.mag <= limit;
    }
    if (!ok) {
      return Fail(std::string(i.neg ? "-" : "") + Decimal(false, i.mag) + " out of range for " +
                  path_.back()->type_name());
    }
    // -1 becomes 0xFFFFFFFFFFFFFFFF for 32-bit fields too.
    pattern = i.neg ? ~i.mag + 1 : i.mag;
    return true;
  }

  // Turns the Lua value at v into its wire payload without writing it. The checks follow the
  // field's type, so the same code serves single fields, packed elements and map keys and values.
  bool Convert(const FD* f, int v, Scalar& s) {
    uint64_t p = 0;
    switch (f->type()) {
      case FD::TYPE_INT32:
      case FD::TYPE_INT64:
      case FD::TYPE_SFIXED32:
      case FD::TYPE_SFIXED64:
      case FD::TYPE_UINT32:
      case FD::TYPE_UINT64:
      case FD::TYPE_FIXED32:
      case FD::TYPE_FIXED64: {
        bool isSigned = f->type() == FD::TYPE_INT32 || f->type() == FD::TYPE_INT64 ||
                        f->type() == FD::TYPE_SFIXED32 || f->type() == FD::TYPE_SFIXED64;
        int bits = f->cpp_type() == FD::CPPTYPE_INT32 || f->cpp_type() == FD::CPPTYPE_UINT32 ? 32 : 64;
        if (!ToRanged(v, isSigned, bits, p)) return false;
        // Fixed 32-bit fields keep the low half; int32 keeps the sign-extended pattern, as protobuf writes it.
        s.bits = WireOf(f) == kFixed32 ? (p & 0xFFFFFFFFu) : p;
        s.isDefault = p == 0;
        return true;
      }
      case FD::TYPE_SINT32: {
        if (!ToRanged(v, true, 32, p)) return false;
        auto n = static_cast<uint32_t>(p);
        // Zigzag puts the sign in the lowest bit, so small negative values stay short: 0, -1, 1,
        // -2 become 0, 1, 2, 3. The right-hand side is all ones for a negative n and 0 otherwise.
        s.bits = (n << 1) ^ (0u - (n >> 31));
        s.isDefault = p == 0;
        return true;
      }
      case FD::TYPE_SINT64: {
        if (!ToRanged(v, true, 64, p)) return false;
        s.bits = (p << 1) ^ (0 - (p >> 63));
        s.isDefault = p == 0;
        return true;
      }
      case FD::TYPE_BOOL:
        // No truthiness rules here: 0, 1 and nil are errors.
        if (lua_type(L_, v) != LUA_TBOOLEAN) return Fail("boolean expected, " + Got(v));
        s.bits = lua_toboolean(L_, v) ? 1 : 0;
        s.isDefault = s.bits == 0;
        return true;
      case FD::TYPE_ENUM: {
        // A string is taken as a value name only, so "1" is looked up as a name and not read as a
        // number.
        if (lua_type(L_, v) == LUA_TSTRING) {
          size_t len;
          const char* name = lua_tolstring(L_, v, &len);
          const gp::EnumValueDescriptor* ev = f->enum_type()->FindValueByName(std::string(name, len));
          if (!ev) return Fail("no value '" + std::string(name, len) + "' in enum " + f->enum_type()->full_name());
          // Widened through int64_t so that a negative number is sign-extended and written as a
          // ten-byte varint.
          p = static_cast<uint64_t>(static_cast<int64_t>(ev->number()));
        } else if (!ToRanged(v, true, 32, p)) {
          return false;
        }
        s.bits = p;
        s.isDefault = p == 0;
        return true;
      }
      case FD::TYPE_FLOAT:
      case FD::TYPE_DOUBLE: {
        // lua_isnumber also accepts strings that read as numbers, such as "1.5".
        if (!lua_isnumber(L_, v)) return Fail("number expected, " + Got(v));
        double x = lua_tonumber(L_, v);
        if (f->type() == FD::TYPE_FLOAT)
          s.bits = std::bit_cast<uint32_t>(static_cast<float>(x));
        else
          s.bits = std::bit_cast<uint64_t>(x);
        s.isDefault = s.bits == 0;  // -0.0 is written, as protobuf does
        return true;
      }
      case FD::TYPE_STRING:
      case FD::TYPE_BYTES: {
        if (lua_type(L_, v) != LUA_TSTRING) return Fail("string expected, " + Got(v));
        size_t len;
        const char* b = lua_tolstring(L_, v, &len);
        s.bytes = std::string_view(b, len);
        if (NeedsUtf8(f, c_.options) && !ValidUtf8(s.bytes)) return Fail("invalid UTF-8 in a string field");
        s.isDefault = len == 0;
        return true;
      }
      default:
        return Fail("unsupported field type");
    }
  }

  // One encoded map entry along with its sort key: num or str as kind says. bytes holds the key
  // and value fields without the outer tag and length.
  struct Entry {
    int kind = 0;  // 0: boolean or number, 1: string
    double num = 0;
    std::string str;
    std::string bytes;
  };

  // Entries are collected and sorted before writing, because lua_next gives no fixed order; equal
  // tables with plain keys then give equal bytes.
  bool Map(const FD* f, int v, std::string& out, int depth) {
    if (!lua_istable(L_, v)) return Fail("table expected for a map field, " + Got(v));
    const gp::Descriptor* entry = f->message_type();
    // On the wire a map is a repeated message with the key as field 1 and the value as field 2.
    const FD* kf = entry->FindFieldByNumber(1);
    const FD* vf = entry->FindFieldByNumber(2);
    std::vector<Entry> entries;
    lua_pushnil(L_);
    while (lua_next(L_, v)) {
      int ki = lua_gettop(L_) - 1, vi = lua_gettop(L_);
      Entry e;
      Scalar ks;
      path_.push_back(kf);
      // Nothing here may change the key on the stack, as lua_next continues from it. lua_tolstring
      // would turn a number key into a string in place, so it is called only on keys that are
      // strings already.
      bool ok = Convert(kf, ki, ks);
      path_.pop_back();
      if (ok) {
        PutTag(e.bytes, 1, WireOf(kf));
        Write(kf, ks, e.bytes);
        path_.push_back(vf);
        // Keys and values are written even when zero, so skipDefault is false.
        ok = Single(vf, vi, e.bytes, depth + 1, false);
        path_.pop_back();
      }
      if (!ok) {
        lua_pop(L_, 2);
        return false;
      }
      switch (lua_type(L_, ki)) {
        case LUA_TSTRING: {
          size_t len;
          const char* k = lua_tolstring(L_, ki, &len);
          e.kind = 1;
          e.str.assign(k, len);
          break;
        }
        case LUA_TBOOLEAN:
          e.num = lua_toboolean(L_, ki) ? 1 : 0;
          break;
        default:
          e.num = lua_tonumber(L_, ki);
      }
      entries.push_back(std::move(e));
      // Pops the value only; the key stays for the next lua_next.
      lua_pop(L_, 1);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      // An integer key may come as a number or as a string, so one table can hold both kinds;
      // comparing the kind first gives a consistent order.
      if (a.kind != b.kind) return a.kind < b.kind;
      return a.kind ? a.str < b.str : a.num < b.num;
    });
    for (const Entry& e : entries) {
      PutTag(out, f->number(), kLen);
      PutVarint(out, e.bytes.size());
      out += e.bytes;
    }
    return true;
  }

  lua_State* L_;
  const Context& c_;
  std::string& error_;
  // The fields from the outermost message down to the one being encoded, for Fail.
  std::vector<const FD*> path_;
};

// Reads wire bytes into Lua tables. Methods move p forward as they read and keep it at or below
// `end`, the end of the enclosing message, list or entry, so that nested data cannot run past its
// own length.
class Decoder {
 public:
  Decoder(lua_State* L, const Context& c, const uint8_t* begin, std::string& error)
      : L_(L), c_(c), begin_(begin), error_(error) {}

  // Reads fields from p up to end (or, for a group, up to its end-group tag) into the table at t.
  bool Message(const gp::Descriptor* d, const uint8_t*& p, const uint8_t* end, int t, int depth, uint32_t group) {
    if (depth > kMaxDepth) return Fail(p, "nesting deeper than " + std::to_string(kMaxDepth));
    if (!lua_checkstack(L_, 12)) return Fail(p, "out of stack space");
    const MessageInfo& info = c_.pool.Info(d);
    // The level to return to after each field; arrays, merge tables and other helpers left above
    // it are dropped there.
    const int top = lua_gettop(L_);
    bool closed = false;
    while (p < end) {
      const uint8_t* at = p;
      uint32_t number, wire;
      if (!Tag(p, end, number, wire)) return false;
      if (wire == kEndGroup) {
        // `group` is 0 outside groups, and Tag refuses field number 0, so a stray end tag always
        // lands here.
        if (number != group) return Fail(at, "end of group " + std::to_string(number) + " without its start");
        closed = true;
        break;
      }
      const FD* f = Pool::FieldByNumber(info, d, number);
      bool ok;
      if (!f) {
        // Fields the descriptor does not have are read over and dropped, as are known fields with
        // an unexpected wire type below.
        ok = Skip(wire, number, p, end, depth);
      } else if (f->is_map()) {
        ok = wire == kLen ? MapEntry(f, p, end, t, depth) : Skip(wire, number, p, end, depth);
      } else if (f->is_repeated()) {
        // Packed data is taken whether or not the field is declared packed, and the next branch
        // takes single elements in the same way. Strings and messages are not packable, so their
        // kLen values go there.
        if (wire == kLen && f->is_packable()) {
          ok = Packed(f, p, end, t);
        } else if (wire == WireOf(f)) {
          int arr = Array(f, t);
          ok = Value(f, wire, p, end, depth, 0);
          if (ok) lua_rawseti(L_, arr, static_cast<int>(lua_objlen(L_, arr) + 1));
        } else {
          ok = Skip(wire, number, p, end, depth);
        }
      } else if (wire != WireOf(f)) {
        ok = Skip(wire, number, p, end, depth);
      } else {
        // When a message field occurs twice, or is already in the caller's table, the new fields
        // go into the table that is there: {a = 1} followed by {b = 2} gives {a = 1, b = 2}. 0
        // means a new table.
        int merge = 0;
        if (IsMessage(f)) {
          lua_pushlstring(L_, f->name().data(), f->name().size());
          lua_rawget(L_, t);
          if (lua_istable(L_, -1))
            merge = lua_gettop(L_);
          else
            lua_pop(L_, 1);
        }
        ok = Value(f, wire, p, end, depth, merge);
        if (ok) {
          lua_pushlstring(L_, f->name().data(), f->name().size());
          // lua_rawset wants the key below the value, and the value was pushed first.
          lua_insert(L_, -2);
          lua_rawset(L_, t);
          // The last member of a oneof read wins.
          if (const gp::OneofDescriptor* o = f->real_containing_oneof()) {
            // real_containing_oneof() leaves out the artificial oneof behind a proto3 `optional`
            // field, so only declared oneofs get here.
            for (int i = 0; i < o->field_count(); ++i) {
              const FD* other = o->field(i);
              if (other == f) continue;
              lua_pushlstring(L_, other->name().data(), other->name().size());
              lua_pushnil(L_);
              lua_rawset(L_, t);
            }
          }
        }
      }
      if (!ok) return false;
      lua_settop(L_, top);
    }
    // The loop ran out of bytes before the group's end tag came.
    if (group && !closed) return Fail(p, "group " + std::to_string(group) + " is not closed");
    ApplyDefaults(d, t);
    return true;
  }

  // Runs after all fields are read and fills only what is absent. In Metatable mode defaults are
  // reached through __index instead of being stored, though empty arrays may still be added below.
  void ApplyDefaults(const gp::Descriptor* d, int t) {
    const Options& o = c_.options;
    if (o.defaults == DefaultsMode::Metatable) {
      PushMetatable(d);
      lua_setmetatable(L_, t);
    }
    // Auto fills in defaults for proto3 files only; Use does it for both syntaxes.
    bool use = o.defaults == DefaultsMode::Use ||
               (o.defaults == DefaultsMode::Auto && d->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO3);
    if (!use && !o.decodeDefaultArray) return;
    for (const FD* f : c_.pool.Info(d).sorted) {
      // Repeated fields, maps included, depend on decodeDefaultArray alone. Submessages and oneof
      // members are left absent, since a filled-in one would look as if it had been sent; Auto
      // treats other fields with presence the same way.
      if (f->is_repeated() ? !o.decodeDefaultArray
                           : (!use || IsMessage(f) || f->real_containing_oneof() ||
                              (o.defaults == DefaultsMode::Auto && f->has_presence())))
        continue;
      lua_pushlstring(L_, f->name().data(), f->name().size());
      // A raw lookup, so that a default supplied by the metatable set above does not count as
      // present.
      lua_rawget(L_, t);
      bool absent = lua_isnil(L_, -1);
      lua_pop(L_, 1);
      if (!absent) continue;
      lua_pushlstring(L_, f->name().data(), f->name().size());
      if (f->is_repeated())
        lua_newtable(L_);
      else
        PushDefault(L_, c_, f);
      lua_rawset(L_, t);
    }
  }

 private:
  // begin_ is the start of the whole input, so the offset is absolute even for errors in nested
  // messages.
  bool Fail(const uint8_t* at, const std::string& why) {
    error_ = why + " at byte " + std::to_string(at - begin_);
    return false;
  }

  bool Varint(const uint8_t*& p, const uint8_t* end, uint64_t& v) {
    const uint8_t* at = p;
    v = 0;
    // Shifts 0 to 63 make ten bytes at most; of the tenth only the lowest bit fits in v. AC 02
    // reads as 0x2C | (2 << 7) = 300.
    for (int shift = 0; shift < 70; shift += 7) {
      if (p >= end) return Fail(at, "truncated varint");
      uint8_t b = *p++;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
      if (shift == 63) break;
    }
    return Fail(at, "varint longer than 10 bytes");
  }

  bool Tag(const uint8_t*& p, const uint8_t* end, uint32_t& number, uint32_t& wire) {
    const uint8_t* at = p;
    uint64_t tag;
    if (!Varint(p, end, tag)) return false;
    // Checked on the 64-bit value, before the cast could cut a huge number down to a valid one.
    if ((tag >> 3) == 0 || (tag >> 3) > kMaxFieldNumber) return Fail(at, "invalid field number " + std::to_string(tag >> 3));
    number = static_cast<uint32_t>(tag >> 3);
    wire = static_cast<uint32_t>(tag & 7);
    if (wire > kFixed32) return Fail(at, "invalid wire type " + std::to_string(wire));
    return true;
  }

  bool Fixed(const uint8_t*& p, const uint8_t* end, int bytes, uint64_t& v) {
    if (end - p < bytes) return Fail(p, "truncated fixed" + std::to_string(bytes * 8) + " value");
    v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    p += bytes;
    return true;
  }

  // Reads a length prefix, leaving p at the first byte of the content and sub just past the last.
  bool Length(const uint8_t*& p, const uint8_t* end, const uint8_t*& sub) {
    const uint8_t* at = p;
    uint64_t len;
    if (!Varint(p, end, len)) return false;
    // Compares the length with the bytes left, because forming p + len first could overflow the
    // pointer.
    if (len > static_cast<uint64_t>(end - p)) return Fail(at, "length " + std::to_string(len) + " past the end");
    sub = p + len;
    return true;
  }

  bool Skip(uint32_t wire, uint32_t number, const uint8_t*& p, const uint8_t* end, int depth) {
    uint64_t v;
    switch (wire) {
      case kVarint:
        return Varint(p, end, v);
      case kFixed64:
        return Fixed(p, end, 8, v);
      case kFixed32:
        return Fixed(p, end, 4, v);
      case kLen: {
        const uint8_t* sub;
        if (!Length(p, end, sub)) return false;
        p = sub;
        return true;
      }
      case kStartGroup: {
        // Groups inside skipped groups recurse, so the depth limit is needed for unknown data as
        // well.
        if (depth + 1 > kMaxDepth) return Fail(p, "nesting deeper than " + std::to_string(kMaxDepth));
        // A group carries no length: its end is found only by walking through its fields to the
        // matching end tag.
        while (true) {
          const uint8_t* at = p;
          if (p >= end) return Fail(p, "group " + std::to_string(number) + " is not closed");
          uint32_t n, w;
          if (!Tag(p, end, n, w)) return false;
          if (w == kEndGroup) {
            if (n != number) return Fail(at, "end of group " + std::to_string(n) + " without its start");
            return true;
          }
          if (!Skip(w, n, p, end, depth + 1)) return false;
        }
      }
      default:
        return Fail(p, "end of group " + std::to_string(number) + " without its start");
    }
  }

  // The array of repeated field f in the table at t (made when missing); its stack index.
  int Array(const FD* f, int t) {
    lua_pushlstring(L_, f->name().data(), f->name().size());
    lua_rawget(L_, t);
    // Anything but a table under the name is replaced by a new one. The table is stored in t at
    // once and a second reference stays on the stack for the caller to fill.
    if (!lua_istable(L_, -1)) {
      lua_pop(L_, 1);
      lua_newtable(L_);
      lua_pushlstring(L_, f->name().data(), f->name().size());
      lua_pushvalue(L_, -2);
      lua_rawset(L_, t);
    }
    return lua_gettop(L_);
  }

  bool Packed(const FD* f, const uint8_t*& p, const uint8_t* end, int t) {
    const uint8_t* sub;
    if (!Length(p, end, sub)) return false;
    int arr = Array(f, t);
    // Elements go after those already there, as a packed list may arrive in several pieces.
    auto n = static_cast<int>(lua_objlen(L_, arr));
    uint32_t wire = WireOf(f);
    while (p < sub) {
      uint64_t v;
      // Bounded by sub and not end, so an element that crosses the end of the list is an error.
      bool ok = wire == kVarint ? Varint(p, sub, v) : Fixed(p, sub, wire == kFixed32 ? 4 : 8, v);
      if (!ok) return false;
      PushScalar(f, v);
      lua_rawseti(L_, arr, ++n);
    }
    return true;
  }

  bool MapEntry(const FD* f, const uint8_t*& p, const uint8_t* end, int t, int depth) {
    const uint8_t* sub;
    if (!Length(p, end, sub)) return false;
    if (depth + 1 > kMaxDepth) return Fail(p, "nesting deeper than " + std::to_string(kMaxDepth));
    const gp::Descriptor* entry = f->message_type();
    const FD* kf = entry->FindFieldByNumber(1);
    const FD* vf = entry->FindFieldByNumber(2);
    int map = Array(f, t);
    // Two slots, first nil, hold the key and the value until the whole entry is read. They can
    // come in either order, and nil marks one that has not come.
    lua_pushnil(L_);
    lua_pushnil(L_);
    const int key = map + 1, value = map + 2;
    while (p < sub) {
      const uint8_t* at = p;
      uint32_t number, wire;
      if (!Tag(p, sub, number, wire)) return false;
      if (wire == kEndGroup) return Fail(at, "end of group " + std::to_string(number) + " without its start");
      if (number == 1 && wire == WireOf(kf)) {
        if (!Value(kf, wire, p, sub, depth + 1, 0)) return false;
        lua_replace(L_, key);
      } else if (number == 2 && wire == WireOf(vf)) {
        // A message value that occurs twice within one entry is merged; a scalar is replaced. The
        // value an earlier entry stored under the same key is not consulted.
        if (!Value(vf, wire, p, sub, depth + 1, lua_istable(L_, value) ? value : 0)) return false;
        lua_replace(L_, value);
      } else if (!Skip(wire, number, p, sub, depth + 1)) {
        return false;
      }
    }
    // An absent key or value stands for its default. The key has to be filled in, as Lua raises an
    // error when nil is used to set a table entry.
    if (lua_isnil(L_, key)) {
      PushDefault(L_, c_, kf);
      lua_replace(L_, key);
    }
    if (lua_isnil(L_, value)) {
      if (IsMessage(vf)) {
        lua_newtable(L_);
        ApplyDefaults(vf->message_type(), lua_gettop(L_));
      } else {
        PushDefault(L_, c_, vf);
      }
      lua_replace(L_, value);
    }
    // Takes both slots off the stack; an entry with a key seen before overwrites the old one.
    lua_rawset(L_, map);
    return true;
  }

  // Pushes one value of field f read from p (merged into the table at merge for messages, when not 0).
  bool Value(const FD* f, uint32_t wire, const uint8_t*& p, const uint8_t* end, int depth, int merge) {
    uint64_t v;
    switch (wire) {
      case kVarint:
        if (!Varint(p, end, v)) return false;
        PushScalar(f, v);
        return true;
      case kFixed32:
      case kFixed64:
        if (!Fixed(p, end, wire == kFixed32 ? 4 : 8, v)) return false;
        PushScalar(f, v);
        return true;
      case kLen: {
        const uint8_t* sub;
        if (!Length(p, end, sub)) return false;
        if (IsMessage(f)) {
          if (merge)
            lua_pushvalue(L_, merge);
          else
            lua_newtable(L_);
          return Message(f->message_type(), p, sub, lua_gettop(L_), depth + 1, 0);
        }
        std::string_view s(reinterpret_cast<const char*>(p), static_cast<size_t>(sub - p));
        if (NeedsUtf8(f, c_.options) && !ValidUtf8(s)) return Fail(p, "invalid UTF-8 in string field '" + f->name() + "'");
        lua_pushlstring(L_, s.data(), s.size());
        p = sub;
        return true;
      }
      default:  // kStartGroup
        if (merge)
          lua_pushvalue(L_, merge);
        else
          lua_newtable(L_);
        // A group has no length, so the enclosing end is passed on and Message stops at the end
        // tag with this number.
        return Message(f->message_type(), p, end, lua_gettop(L_), depth + 1, static_cast<uint32_t>(f->number()));
    }
  }

  // Pushes one scalar from its wire bits; the inverse of Convert's encoding.
  void PushScalar(const FD* f, uint64_t bits) {
    switch (f->type()) {
      case FD::TYPE_INT32:
      case FD::TYPE_SFIXED32:
        // Only the low 32 bits count: a negative int32 arrives as a ten-byte varint with the sign
        // extended to 64 bits.
        lua_pushnumber(L_, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        break;
      case FD::TYPE_UINT32:
      case FD::TYPE_FIXED32:
        lua_pushnumber(L_, static_cast<uint32_t>(bits));
        break;
      case FD::TYPE_SINT32: {
        auto n = static_cast<uint32_t>(bits);
        // Undoes zigzag: 3 gives 1 ^ 0xFFFFFFFF, which is -2 as int32.
        lua_pushnumber(L_, static_cast<int32_t>((n >> 1) ^ (0u - (n & 1))));
        break;
      }
      case FD::TYPE_INT64:
      case FD::TYPE_SFIXED64:
        Push64(L_, c_.options, true, bits);
        break;
      case FD::TYPE_UINT64:
      case FD::TYPE_FIXED64:
        Push64(L_, c_.options, false, bits);
        break;
      case FD::TYPE_SINT64:
        Push64(L_, c_.options, true, (bits >> 1) ^ (0 - (bits & 1)));
        break;
      case FD::TYPE_BOOL:
        lua_pushboolean(L_, bits != 0);
        break;
      case FD::TYPE_FLOAT:
        lua_pushnumber(L_, std::bit_cast<float>(static_cast<uint32_t>(bits)));
        break;
      case FD::TYPE_DOUBLE:
        lua_pushnumber(L_, std::bit_cast<double>(bits));
        break;
      case FD::TYPE_ENUM: {
        auto n = static_cast<int32_t>(static_cast<uint32_t>(bits));
        const gp::EnumValueDescriptor* ev = c_.options.enumAsName ? f->enum_type()->FindValueByNumber(n) : nullptr;
        if (ev)
          lua_pushlstring(L_, ev->name().data(), ev->name().size());
        else
          lua_pushnumber(L_, n);  // numbers the enum does not name stay numbers
        break;
      }
      default:
        lua_pushnil(L_);
    }
  }

  void PushMetatable(const gp::Descriptor* d);

  lua_State* L_;
  const Context& c_;
  const uint8_t* begin_;
  std::string& error_;
};

// Looks up name in the sub-table `which` of the cache; pushes the value (nil when missing).
void CacheGet(lua_State* L, const Context& c, const char* which, const std::string& name) {
  // c.cache must be an absolute or pseudo index and not 0; callers test for 0 before coming here.
  lua_getfield(L, c.cache, which);
  lua_getfield(L, -1, name.c_str());
  lua_remove(L, -2);
}

// Stores the value at `value`, which must be an absolute index because the sub-table is pushed
// above it first. The stack is left as it was.
void CachePut(lua_State* L, const Context& c, const char* which, const std::string& name, int value) {
  lua_getfield(L, c.cache, which);
  lua_pushvalue(L, value);
  lua_setfield(L, -2, name.c_str());
  lua_pop(L, 1);
}

// Leaves the type's metatable on the stack. With a cache it is built once and shared by the
// decoded tables of that type; without one each call builds its own.
void Decoder::PushMetatable(const gp::Descriptor* d) {
  if (c_.cache) {
    CacheGet(L_, c_, "meta", d->full_name());
    if (lua_istable(L_, -1)) return;
    lua_pop(L_, 1);
  }
  lua_newtable(L_);
  PushDefaults(L_, c_, d);
  lua_setfield(L_, -2, "__index");
  if (c_.cache) CachePut(L_, c_, "meta", d->full_name(), lua_gettop(L_));
}

}  // namespace

// Pushes the field's default from the schema, in the same int64 and enum form the decoder uses for
// values read. Message fields get nil.
void PushDefault(lua_State* L, const Context& c, const gp::FieldDescriptor* f) {
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
      lua_pushnumber(L, f->default_value_int32());
      break;
    case FD::CPPTYPE_UINT32:
      lua_pushnumber(L, f->default_value_uint32());
      break;
    case FD::CPPTYPE_INT64:
      Push64(L, c.options, true, static_cast<uint64_t>(f->default_value_int64()));
      break;
    case FD::CPPTYPE_UINT64:
      Push64(L, c.options, false, f->default_value_uint64());
      break;
    case FD::CPPTYPE_FLOAT:
      lua_pushnumber(L, f->default_value_float());
      break;
    case FD::CPPTYPE_DOUBLE:
      lua_pushnumber(L, f->default_value_double());
      break;
    case FD::CPPTYPE_BOOL:
      lua_pushboolean(L, f->default_value_bool());
      break;
    case FD::CPPTYPE_ENUM: {
      const gp::EnumValueDescriptor* ev = f->default_value_enum();
      if (c.options.enumAsName)
        lua_pushlstring(L, ev->name().data(), ev->name().size());
      else
        lua_pushnumber(L, ev->number());
      break;
    }
    case FD::CPPTYPE_STRING:
      lua_pushlstring(L, f->default_value_string().data(), f->default_value_string().size());
      break;
    default:
      lua_pushnil(L);
  }
}

// Leaves a table of scalar defaults by field name on the stack. A table under "user" takes
// precedence and is used as it is, with no missing fields added; next comes the one built earlier
// under "auto".
void PushDefaults(lua_State* L, const Context& c, const gp::Descriptor* d) {
  if (c.cache) {
    CacheGet(L, c, "user", d->full_name());
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    CacheGet(L, c, "auto", d->full_name());
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
  }
  lua_newtable(L);
  for (const FD* f : c.pool.Info(d).sorted) {
    // Lists and submessages are left out: one table here would be shared by all messages of the
    // type, and a change made through one would show in the others.
    if (f->is_repeated() || IsMessage(f)) continue;
    lua_pushlstring(L, f->name().data(), f->name().size());
    PushDefault(L, c, f);
    lua_rawset(L, -3);
  }
  if (c.cache) CachePut(L, c, "auto", d->full_name(), lua_gettop(L));
}

// Appends the encoded table at idx to `out`. The stack is restored on both outcomes; `out` is
// usable only when the result is true.
bool Encode(lua_State* L, const Context& c, const gp::Descriptor* d, int idx, std::string& out, std::string& error) {
  int base = lua_gettop(L);
  // Made absolute, since pushes would shift what a negative index means: with 5 values, -1 becomes
  // 5.
  if (idx < 0) idx = base + idx + 1;
  Encoder e(L, c, error);
  bool ok = e.Message(d, idx, out, 0);
  lua_settop(L, base);
  return ok;
}

// On success the decoded table is left on top: the one at intoIdx, or a new one when that is 0. On
// failure nothing is pushed, but fields read before the error remain in a table the caller passed.
bool Decode(lua_State* L, const Context& c, const gp::Descriptor* d, std::string_view data, int intoIdx,
            std::string& error) {
  int base = lua_gettop(L);
  if (intoIdx < 0) intoIdx = base + intoIdx + 1;
  if (!lua_checkstack(L, 16)) {
    error = "out of stack space";
    return false;
  }
  if (intoIdx)
    lua_pushvalue(L, intoIdx);
  else
    lua_newtable(L);
  int t = lua_gettop(L);
  const auto* begin = reinterpret_cast<const uint8_t*>(data.data());
  const uint8_t* p = begin;
  Decoder dec(L, c, begin, error);
  if (!dec.Message(d, p, begin + data.size(), t, 0, 0)) {
    lua_settop(L, base);
    return false;
  }
  lua_settop(L, t);
  return true;
}

}  // namespace engine::lua::pb
