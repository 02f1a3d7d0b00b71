// Decoding: wire bytes to script tables, and the defaults decoded messages fall back to (see Codec.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/lua/pb/Codec.h"
#include "engine/lua/pb/Wire.h"

namespace engine::lua::pb {
namespace codec {
namespace {

// Turns wire bytes into Lua tables by recursive descent over the message descriptors. Decode
// pushes the target table and hands a cursor to Decoder::Message, which reads a tag, looks the
// field up by number and stores the value through Value, Packed or MapEntry, or steps over it with
// Skip. Nested messages and groups come back into Message with a higher depth, while one cursor
// passed by reference moves through the whole input. Once a message's fields are read,
// ApplyDefaults fills or links its defaults, using PushDefault and PushDefaults and, when a cache
// index is given, the tables kept there.
constexpr uint64_t kMaxFieldNumber = (1u << 29) - 1;

// Holds what stays the same during one decode; the cursor, limit, table index and depth travel as
// arguments. The context and the error string are kept by reference, so both must outlive the
// decoder. After a successful read the cursor stands just past what was consumed. After a failure
// the Lua stack is left as it was at that moment, and Decode cleans it up.
class Decoder {
 public:
  Decoder(lua_State* L, const Context& c, const uint8_t* begin, std::string& error)
      : L_(L), c_(c), begin_(begin), error_(error) {}

  // Reads fields from p up to end (or, for a group, up to its end-group tag) into the table at t.
  bool Message(const gp::Descriptor* d, const uint8_t*& p, const uint8_t* end, int t, int depth, uint32_t group) {
    // The outermost message has depth 0, so a message at depth 100 is still read and one at 101 is
    // refused.
    if (depth > kMaxDepth) return Fail(p, "nesting deeper than " + std::to_string(kMaxDepth));
    // Recursion keeps the slots of the outer levels in use, so each level has to reserve its own.
    if (!lua_checkstack(L_, 12)) return Fail(p, "out of stack space");
    const MessageInfo& info = c_.pool.Info(d);
    const int top = lua_gettop(L_);
    bool closed = false;
    while (p < end) {
      const uint8_t* at = p;
      uint32_t number, wire;
      if (!Tag(p, end, number, wire)) return false;
      if (wire == kEndGroup) {
        // Messages that are not groups are called with group 0, and Tag refuses field number 0, so
        // a stray end-group tag in them always fails here.
        if (number != group) return Fail(at, "end of group " + std::to_string(number) + " without its start");
        closed = true;
        break;
      }
      const FD* f = Pool::FieldByNumber(info, d, number);
      bool ok;
      if (!f) {
        ok = Skip(wire, number, p, end, depth);
      } else if (f->is_map()) {
        // A map field is also a repeated field, so this test has to come before the is_repeated
        // one.
        ok = wire == kLen ? MapEntry(f, p, end, t, depth) : Skip(wire, number, p, end, depth);
      } else if (f->is_repeated()) {
        // The choice goes by the wire type that arrived, not by how the field was declared, so a
        // packable field may mix packed runs and single values, and both append to the same array.
        if (wire == kLen && f->is_packable()) {
          ok = Packed(f, p, end, t);
        } else if (wire == WireOf(f)) {
          int arr = Array(f, t);
          ok = Value(f, wire, p, end, depth, 0);
          // Appends after the current last element: with two elements present the new one goes to
          // index 3.
          if (ok) lua_rawseti(L_, arr, static_cast<int>(lua_objlen(L_, arr) + 1));
        } else {
          ok = Skip(wire, number, p, end, depth);
        }
      } else if (wire != WireOf(f)) {
        ok = Skip(wire, number, p, end, depth);
      } else {
        // A singular message that arrives again is merged into the table already stored, so fields
        // set by the first part survive unless the second overwrites them. The raw read matters: a
        // defaults metatable on t must not supply a table here.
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
          // Value left the result on top; the name is slid beneath it because lua_rawset expects
          // the key below the value.
          lua_insert(L_, -2);
          lua_rawset(L_, t);
          // The last member of a oneof read wins.
          if (const gp::OneofDescriptor* o = f->real_containing_oneof()) {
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
      // Drops whatever the field left behind, such as its array or merge table, so the stack does
      // not grow with the number of fields.
      lua_settop(L_, top);
    }
    // A length-delimited message may simply run out of bytes, but a group must have met its end
    // tag.
    if (group && !closed) return Fail(p, "group " + std::to_string(group) + " is not closed");
    // Runs after the fields are read, so only what is still absent gets a default and values from
    // the wire or from a merged table stay.
    ApplyDefaults(d, t);
    return true;
  }

  // Metatable mode links the table at t to shared defaults and copies no scalars. Use copies them
  // for every syntax, Auto only for proto3 files. Independently of the mode, decodeDefaultArray
  // gives absent repeated fields, maps included, an empty table of their own.
  void ApplyDefaults(const gp::Descriptor* d, int t) {
    const Options& o = c_.options;
    if (o.defaults == DefaultsMode::Metatable) {
      PushMetatable(d);
      lua_setmetatable(L_, t);
    }
    bool use = o.defaults == DefaultsMode::Use ||
               (o.defaults == DefaultsMode::Auto && d->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO3);
    if (!use && !o.decodeDefaultArray) return;
    for (const FD* f : c_.pool.Info(d).sorted) {
      // Singular messages and oneof members are left absent, so a script can tell whether they
      // were set. Auto also leaves out fields with presence: in proto3 a missing plain int32
      // becomes 0, while a missing optional int32 stays nil.
      if (f->is_repeated() ? !o.decodeDefaultArray
                           : (!use || IsMessage(f) || f->real_containing_oneof() ||
                              (o.defaults == DefaultsMode::Auto && f->has_presence())))
        continue;
      lua_pushlstring(L_, f->name().data(), f->name().size());
      // A raw read, since a lookup through the metatable would find the default and make the field
      // seem present.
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
  bool Fail(const uint8_t* at, const std::string& why) {
    // The offset counts from the start of the whole input, also inside nested messages, because
    // their cursors point into the same buffer.
    error_ = why + " at byte " + std::to_string(at - begin_);
    return false;
  }

  // Gathers seven bits per byte, lowest group first, until a byte has its top bit clear. Bytes AC
  // 02 give 0x2C + (2 << 7) = 300. The tenth byte is shifted by 63, so only its lowest bit fits in
  // the result.
  bool Varint(const uint8_t*& p, const uint8_t* end, uint64_t& v) {
    const uint8_t* at = p;
    v = 0;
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
    // The range is checked on the 64-bit value, before narrowing, so an oversized number cannot be
    // cut down to a valid one. Tag byte 1A (26) splits into field 3 and wire type 2.
    if ((tag >> 3) == 0 || (tag >> 3) > kMaxFieldNumber) return Fail(at, "invalid field number " + std::to_string(tag >> 3));
    number = static_cast<uint32_t>(tag >> 3);
    wire = static_cast<uint32_t>(tag & 7);
    if (wire > kFixed32) return Fail(at, "invalid wire type " + std::to_string(wire));
    return true;
  }

  bool Fixed(const uint8_t*& p, const uint8_t* end, int bytes, uint64_t& v) {
    if (end - p < bytes) return Fail(p, "truncated fixed" + std::to_string(bytes * 8) + " value");
    v = 0;
    // Assembles the value lowest byte first by shifting, so the result does not depend on the
    // host's byte order or on alignment. Bytes 01 00 00 80 give 0x80000001.
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    p += bytes;
    return true;
  }

  bool Length(const uint8_t*& p, const uint8_t* end, const uint8_t*& sub) {
    const uint8_t* at = p;
    uint64_t len;
    if (!Varint(p, end, len)) return false;
    // The length is compared with the bytes that remain, before any pointer is formed, because p +
    // len could overflow for a huge length.
    if (len > static_cast<uint64_t>(end - p)) return Fail(at, "length " + std::to_string(len) + " past the end");
    sub = p + len;
    return true;
  }

  // Moves the cursor past one value without touching the Lua stack. A group carries no length, so
  // its fields are skipped one by one, recursively, until the end tag with the same number; depth
  // limits that recursion too.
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
        if (depth + 1 > kMaxDepth) return Fail(p, "nesting deeper than " + std::to_string(kMaxDepth));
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
    // Anything other than a table under this name, not only nil, is replaced by a new array. The
    // array is also left on top of the stack, which MapEntry relies on for its slot numbers.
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
    // The length is taken once and then counted here, so lua_objlen is not called for every
    // element. An empty run still leaves an empty array in the message.
    auto n = static_cast<int>(lua_objlen(L_, arr));
    uint32_t wire = WireOf(f);
    while (p < sub) {
      uint64_t v;
      // The limit is the end of the run, not of the message, so a value cut off by the run's
      // length is an error instead of taking bytes from the next field.
      bool ok = wire == kVarint ? Varint(p, sub, v) : Fixed(p, sub, wire == kFixed32 ? 4 : 8, v);
      if (!ok) return false;
      PushScalar(f, v);
      lua_rawseti(L_, arr, ++n);
    }
    return true;
  }

  // A map entry is a small message with the key as field 1 and the value as field 2, in either
  // order and either one possibly missing. Both are collected in stack slots and stored at the
  // end, so a later entry with the same key replaces the earlier one.
  bool MapEntry(const FD* f, const uint8_t*& p, const uint8_t* end, int t, int depth) {
    const uint8_t* sub;
    if (!Length(p, end, sub)) return false;
    // The entry counts as a level of its own, so a message used as a map value lies two levels
    // below the message that holds the map.
    if (depth + 1 > kMaxDepth) return Fail(p, "nesting deeper than " + std::to_string(kMaxDepth));
    const gp::Descriptor* entry = f->message_type();
    const FD* kf = entry->FindFieldByNumber(1);
    const FD* vf = entry->FindFieldByNumber(2);
    int map = Array(f, t);
    // Two nil placeholders right above the map table become the key and value slots. Nil means not
    // seen yet, which stays distinct from a received 0, false or empty string.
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
        // A second value in the same entry is merged into the first if that is a table; otherwise
        // it replaces it.
        if (!Value(vf, wire, p, sub, depth + 1, lua_istable(L_, value) ? value : 0)) return false;
        lua_replace(L_, value);
      } else if (!Skip(wire, number, p, sub, depth + 1)) {
        return false;
      }
    }
    // A missing key takes its type's default, which also keeps nil from being used as a table key
    // below.
    if (lua_isnil(L_, key)) {
      PushDefault(L_, c_, kf);
      lua_replace(L_, key);
    }
    if (lua_isnil(L_, value)) {
      // PushDefault gives nil for messages, and storing nil would drop the entry, so a missing
      // message value becomes a table with its defaults applied.
      if (IsMessage(vf)) {
        lua_newtable(L_);
        ApplyDefaults(vf->message_type(), lua_gettop(L_));
      } else {
        PushDefault(L_, c_, vf);
      }
      lua_replace(L_, value);
    }
    // Needs key and value to be the top two slots, in that order; the lua_replace calls above keep
    // it so.
    lua_rawset(L_, map);
    return true;
  }

  // Pushes one value of field f read from p (merged into the table at merge for messages, when not 0).
  bool Value(const FD* f, uint32_t wire, const uint8_t*& p, const uint8_t* end, int depth, int merge) {
    uint64_t v;
    // Callers have already matched the wire type to the field, so a length-delimited value here is
    // a string, bytes or a message; packed runs go to Packed.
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
          // The submessage ends at sub, and Message itself moves p there, so no assignment is
          // needed as in the string case.
          return Message(f->message_type(), p, sub, lua_gettop(L_), depth + 1, 0);
        }
        std::string_view s(reinterpret_cast<const char*>(p), static_cast<size_t>(sub - p));
        // p still points at the string's first byte here, so that is the offset the error gives.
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
        // With no length to go by, the group gets the enclosing limit and its field number, which
        // tells Message which end tag closes it.
        return Message(f->message_type(), p, end, lua_gettop(L_), depth + 1, static_cast<uint32_t>(f->number()));
    }
  }

  // Takes the raw bits from a varint or fixed read and pushes exactly one Lua value; the callers'
  // stack handling depends on that, hence the nil in the default case.
  void PushScalar(const FD* f, uint64_t bits) {
    switch (f->type()) {
      case FD::TYPE_INT32:
      case FD::TYPE_SFIXED32:
        // Keeps the low 32 bits and reads them as signed: -1 arrives as a varint with all 64 bits
        // set and comes out as -1 again.
        lua_pushnumber(L_, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        break;
      case FD::TYPE_UINT32:
      case FD::TYPE_FIXED32:
        lua_pushnumber(L_, static_cast<uint32_t>(bits));
        break;
      case FD::TYPE_SINT32: {
        auto n = static_cast<uint32_t>(bits);
        // Undoes zigzag, where the lowest bit holds the sign: 3 gives 1 ^ 0xFFFFFFFF, which is -2,
        // and 4 gives 2 ^ 0, which is 2.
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
        // The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0.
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
  lua_getfield(L, c.cache, which);
  lua_getfield(L, -1, name.c_str());
  lua_remove(L, -2);
}

// value must be an absolute index, because the sub-table is pushed before value is read and would
// shift a relative one.
void CachePut(lua_State* L, const Context& c, const char* which, const std::string& name, int value) {
  lua_getfield(L, c.cache, which);
  lua_pushvalue(L, value);
  lua_setfield(L, -2, name.c_str());
  lua_pop(L, 1);
}

// Leaves a metatable on the stack whose __index is the type's defaults table. With a cache,
// messages of one type share a single metatable, and it keeps the defaults table chosen when it
// was built. Without one, every call builds both afresh.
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
}  // namespace codec

// Pushes exactly one value for any field, nil for message types, so callers can store or replace
// it without checking.
void PushDefault(lua_State* L, const Context& c, const gp::FieldDescriptor* f) {
  using namespace codec;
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

void PushDefaults(lua_State* L, const Context& c, const gp::Descriptor* d) {
  using namespace codec;
  if (c.cache) {
    // The scripts' own table is looked up first and so takes precedence over one built earlier.
    // Either way the cached table itself is pushed, not a copy, so changes to it are seen by
    // everyone who uses it.
    CacheGet(L, c, "user", d->full_name());
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    CacheGet(L, c, "auto", d->full_name());
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
  }
  lua_newtable(L);
  for (const FD* f : c.pool.Info(d).sorted) {
    // Unlike ApplyDefaults, this keeps oneof members and fields with presence, so reading an unset
    // one through the metatable gives its default.
    if (f->is_repeated() || IsMessage(f)) continue;
    lua_pushlstring(L, f->name().data(), f->name().size());
    PushDefault(L, c, f);
    lua_rawset(L, -3);
  }
  if (c.cache) CachePut(L, c, "auto", d->full_name(), lua_gettop(L));
}

bool Decode(lua_State* L, const Context& c, const gp::Descriptor* d, std::string_view data, int intoIdx,
            std::string& error) {
  int base = lua_gettop(L);
  // Made absolute before anything is pushed: with three values on the stack, -1 becomes 3.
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
  // The decoder reads straight from data without copying, so those bytes must stay alive and
  // unchanged until Message returns.
  codec::Decoder dec(L, c, begin, error);
  if (!dec.Message(d, p, begin + data.size(), t, 0, 0)) {
    // Restores the stack height only; fields read before the error remain in a table the caller
    // passed in.
    lua_settop(L, base);
    return false;
  }
  lua_settop(L, t);
  return true;
}

}  // namespace engine::lua::pb
