// Encoding: script tables to wire bytes (see Codec.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/lua/pb/Codec.h"
#include "engine/lua/pb/Wire.h"

namespace engine::lua::pb {
namespace codec {
namespace {

constexpr int kTypeCData = 10;  // lua_type() of LuaJIT's FFI data (1LL, 1ULL)

// An integer as a script gave it: sign and magnitude, before the field's range is applied.
struct Int {
  // A flag apart from the magnitude lets one type span -(2^64-1) to 2^64-1, so ToRanged can judge
  // signed and unsigned fields alike.
  bool neg = false;
  uint64_t mag = 0;
};

// "123", "-123", "0x7b", each with an optional leading "#".
bool ParseInt(std::string_view s, Int& v) {
  size_t i = 0;
  if (i < s.size() && s[i] == '#') ++i;
  if (i < s.size() && s[i] == '-') v.neg = true, ++i;
  // More than two characters must remain, so a bare "0x" is not taken as hex; it then fails on the
  // 'x' as a decimal digit.
  bool hex = s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
  if (hex) i += 2;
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
      // A shift would push out set bits once the top four are in use. Leading zeros do not count
      // against the limit.
      if (mag > (UINT64_MAX >> 4)) return false;
      mag = (mag << 4) | d;
    } else {
      // Tests before multiplying, because unsigned overflow would wrap silently. With mag
      // 1844674407370955161, a digit of 5 gives exactly 2^64-1 and passes, while a 6 lowers the
      // quotient to 1844674407370955160 and fails.
      if (mag > (UINT64_MAX - d) / 10) return false;
      mag = mag * 10 + d;
    }
  }
  v.mag = mag;
  return true;
}

// Walks a script table along its descriptor and appends wire bytes to a string. Message looks up
// each field and hands it to Field, which sends it to Map, to Single or through the packed loop;
// Convert checks a scalar and Write emits it. A false result travels straight up, with the reason
// already stored by Fail. Value indexes are absolute, since pushes move the top.
class Encoder {
 public:
  Encoder(lua_State* L, const Context& c, std::string& error) : L_(L), c_(c), error_(error) {}

  // The value at idx must be a table, as lua_rawget does no type check; raw access also bypasses
  // metamethods. Keys that name no field are ignored.
  bool Message(const gp::Descriptor* d, int idx, std::string& out, int depth) {
    if (depth > kMaxDepth) return Fail("nesting deeper than " + std::to_string(kMaxDepth) + " (a table inside itself?)");
    // Asked for again at each nesting level, because the parents' values stay on the Lua stack
    // during recursion.
    if (!lua_checkstack(L_, 8)) return Fail("out of stack space");
    // Nested calls may add entries to the cache behind Info while this loop runs. The reference
    // survives, since an unordered_map does not move its elements.
    for (const FD* f : c_.pool.Info(d).sorted) {
      lua_pushlstring(L_, f->name().data(), f->name().size());
      lua_rawget(L_, idx);
      bool ok = true;
      if (!lua_isnil(L_, -1)) {
        // Pushed before the value is looked at, so a failure below can name the whole route, such
        // as 'pos.x'.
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
  bool Fail(const std::string& why) {
    if (path_.empty()) {
      error_ = why;
      return false;
    }
    std::string where;
    // Field names only are joined; a bad array element is reported under its field, without its
    // index.
    for (const FD* f : path_) where += (where.empty() ? "" : ".") + f->name();
    error_ = "field '" + where + "': " + why;
    return false;
  }

  std::string Got(int idx) { return std::string("got ") + luaL_typename(L_, idx); }

  bool Field(const FD* f, int v, std::string& out, int depth) {
    if (f->is_map()) return Map(f, v, out, depth);
    // A scalar without presence is left out at its default value unless encodeDefaults is set.
    // Fields with presence are written even at zero, because being set carries meaning there.
    if (!f->is_repeated()) return Single(f, v, out, depth, !f->has_presence() && !c_.options.encodeDefaults);
    if (!lua_istable(L_, v)) return Fail("table expected for a repeated field, " + Got(v));
    size_t n = lua_objlen(L_, v);
    if (f->is_packed()) {
      // An empty packed field leaves no trace, not even a tag with length zero.
      if (n == 0) return true;
      // The length comes before the data on the wire, so the elements are gathered first.
      std::string body;
      for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L_, v, static_cast<int>(i));
        Scalar s;
        bool ok = Convert(f, lua_gettop(L_), s);
        lua_pop(L_, 1);
        if (!ok) return false;
        // Writing after the pop is fine here: packable types are numeric, so s holds bits and no
        // view into a Lua string.
        Write(f, s, body);
      }
      PutTag(out, f->number(), kLen);
      PutVarint(out, body.size());
      out += body;
      return true;
    }
    for (size_t i = 1; i <= n; ++i) {
      lua_rawgeti(L_, v, static_cast<int>(i));
      // Defaults are kept for elements: dropping the zeros of {0, 5, 0} would change the array's
      // length and positions.
      bool ok = Single(f, lua_gettop(L_), out, depth, false);
      lua_pop(L_, 1);
      if (!ok) return false;
    }
    return true;
  }

  bool Single(const FD* f, int v, std::string& out, int depth, bool skipDefault) {
    if (f->type() == FD::TYPE_GROUP) {
      if (!lua_istable(L_, v)) return Fail("table expected, " + Got(v));
      // A group is closed by an end tag instead of being preceded by a length, so its fields can
      // go straight into out.
      PutTag(out, f->number(), kStartGroup);
      if (!Message(f->message_type(), v, out, depth + 1)) return false;
      PutTag(out, f->number(), kEndGroup);
      return true;
    }
    if (IsMessage(f)) {
      if (!lua_istable(L_, v)) return Fail("table expected, " + Got(v));
      // An empty table still yields a tag and length zero, which marks the submessage as present.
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

  void Write(const FD* f, const Scalar& s, std::string& out) {
    // The wire type alone picks the form, so Convert must already have put the bits in their final
    // shape, zigzag included.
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

  bool ToInt(int v, Int& out) {
    switch (lua_type(L_, v)) {
      case LUA_TNUMBER: {
        double x = lua_tonumber(L_, v);
        if (!std::isfinite(x) || x != std::floor(x)) return Fail("integer expected, got " + std::to_string(x));
        // The bound is 2^64 as a double. Converting anything at or above it to uint64_t would be
        // undefined.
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
          lua_getfield(L_, c_.cache, "tostring");
        } else {
          lua_getglobal(L_, "tostring");
        }
        lua_pushvalue(L_, v);
        // tostring runs under pcall so that an error in it becomes an ordinary failure here, with
        // the error object popped.
        if (lua_pcall(L_, 1, 1, 0) != 0 || !lua_isstring(L_, -1)) {
          lua_pop(L_, 1);
          return Fail("integer expected, got cdata");
        }
        size_t len;
        const char* s = lua_tolstring(L_, -1, &len);
        std::string_view text(s, len);
        bool ok = false;
        // "ULL" has to be tried first: "123ULL" also ends in "LL", and cutting two characters
        // would leave "123U", which does not parse.
        if (text.ends_with("ULL"))
          ok = ParseInt(text.substr(0, len - 3), out) && !out.neg;
        else if (text.ends_with("LL"))
          ok = ParseInt(text.substr(0, len - 2), out);
        // Copied before the pop, because text points into a Lua string that may be collected once
        // it leaves the stack.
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
    uint64_t limit = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
    bool ok;
    if (isSigned) {
      uint64_t half = uint64_t{1} << (bits - 1);
      // The negative side reaches one further: for 32 bits half is 2147483648, so -2147483648
      // passes and 2147483648 does not.
      ok = i.neg ? i.mag <= half : i.mag < half;
    } else {
      // The string "-0" arrives with neg set and magnitude 0, and counts as a plain zero.
      ok = (!i.neg || i.mag == 0) && i.mag <= limit;
    }
    if (!ok) {
      return Fail(std::string(i.neg ? "-" : "") + Decimal(false, i.mag) + " out of range for " +
                  path_.back()->type_name());
    }
    // Negates in unsigned arithmetic: magnitude 1 becomes 64 set bits, and 2^63 maps to itself
    // without signed overflow.
    pattern = i.neg ? ~i.mag + 1 : i.mag;
    return true;
  }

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
        // Zigzag keeps small negatives short: -2 is n = 0xFFFFFFFE, shifted to 0xFFFFFFFC, then
        // flipped by the all-ones mask to 3. Positive 2 has a zero mask and gives 4.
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
        if (lua_type(L_, v) != LUA_TBOOLEAN) return Fail("boolean expected, " + Got(v));
        s.bits = lua_toboolean(L_, v) ? 1 : 0;
        s.isDefault = s.bits == 0;
        return true;
      case FD::TYPE_ENUM: {
        // A string is looked up as a value name, so "5" is not read as the number 5. A number
        // needs only to fit 32 signed bits and may have no name in the enum.
        if (lua_type(L_, v) == LUA_TSTRING) {
          size_t len;
          const char* name = lua_tolstring(L_, v, &len);
          const gp::EnumValueDescriptor* ev = f->enum_type()->FindValueByName(std::string(name, len));
          if (!ev) return Fail("no value '" + std::string(name, len) + "' in enum " + f->enum_type()->full_name());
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
        // lua_isnumber also accepts strings that convert to a number, unlike the strict type
        // checks for booleans and strings.
        if (!lua_isnumber(L_, v)) return Fail("number expected, " + Got(v));
        double x = lua_tonumber(L_, v);
        if (f->type() == FD::TYPE_FLOAT)
          s.bits = std::bit_cast<uint32_t>(static_cast<float>(x));
        else
          s.bits = std::bit_cast<uint64_t>(x);
        // Judged after narrowing, so 1e-50 in a float field becomes zero and counts as default.
        s.isDefault = s.bits == 0;  // -0.0 is written, as protobuf does
        return true;
      }
      case FD::TYPE_STRING:
      case FD::TYPE_BYTES: {
        if (lua_type(L_, v) != LUA_TSTRING) return Fail("string expected, " + Got(v));
        size_t len;
        const char* b = lua_tolstring(L_, v, &len);
        // A view into Lua's own memory, so the value must stay on the stack until Write has copied
        // it.
        s.bytes = std::string_view(b, len);
        if (NeedsUtf8(f, c_.options) && !ValidUtf8(s.bytes)) return Fail("invalid UTF-8 in a string field");
        s.isDefault = len == 0;
        return true;
      }
      default:
        return Fail("unsupported field type");
    }
  }

  // One map entry already encoded, with its original key kept for sorting.
  struct Entry {
    int kind = 0;  // 0: boolean or number, 1: string
    double num = 0;
    std::string str;
    std::string bytes;
  };

  // Encodes each pair as a small message with key 1 and value 2, then sorts. lua_next gives no
  // fixed order, so sorting makes equal tables with number, boolean or string keys produce equal
  // bytes.
  bool Map(const FD* f, int v, std::string& out, int depth) {
    if (!lua_istable(L_, v)) return Fail("table expected for a map field, " + Got(v));
    const gp::Descriptor* entry = f->message_type();
    const FD* kf = entry->FindFieldByNumber(1);
    const FD* vf = entry->FindFieldByNumber(2);
    std::vector<Entry> entries;
    lua_pushnil(L_);
    while (lua_next(L_, v)) {
      int ki = lua_gettop(L_) - 1, vi = lua_gettop(L_);
      Entry e;
      Scalar ks;
      path_.push_back(kf);
      bool ok = Convert(kf, ki, ks);
      path_.pop_back();
      if (ok) {
        PutTag(e.bytes, 1, WireOf(kf));
        Write(kf, ks, e.bytes);
        path_.push_back(vf);
        // Key and value are written even at their defaults. The entry counts as a nesting level of
        // its own.
        ok = Single(vf, vi, e.bytes, depth + 1, false);
        path_.pop_back();
      }
      if (!ok) {
        lua_pop(L_, 2);
        return false;
      }
      // Switching on the type first matters: lua_tolstring would turn a number key into a string
      // in place and confuse lua_next.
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
      // Removes the value but leaves the key, from which lua_next continues.
      lua_pop(L_, 1);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      // Numbers go before strings, and strings compare bytewise, so "10" precedes "9". In an
      // integer-keyed map, 1 and "1" give two entries, the number first.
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
  // The fields from the outermost message down to the current one, used for error text.
  std::vector<const FD*> path_;
};

}  // namespace
}  // namespace codec

bool Encode(lua_State* L, const Context& c, const gp::Descriptor* d, int idx, std::string& out, std::string& error) {
  int base = lua_gettop(L);
  // Made absolute before anything is pushed: with three values on the stack, -1 becomes 3.
  if (idx < 0) idx = base + idx + 1;
  codec::Encoder e(L, c, error);
  // Bytes are appended to out, and on failure those of earlier fields may remain there.
  bool ok = e.Message(d, idx, out, 0);
  lua_settop(L, base);
  return ok;
}

}  // namespace engine::lua::pb
