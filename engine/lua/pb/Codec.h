// Script tables to protocol-buffer wire bytes and back, straight from the descriptors (no
// generated or dynamic messages in between).
//
// Encoding reads the table's fields raw (no metamethods run) in field-number order; keys that
// name no field are ignored. Integers take numbers with an integral value in the field's range,
// decimal or "0x" hex strings (an optional leading "#" and "-"), and LuaJIT's 64-bit cdata (1LL,
// 1ULL); enums take names or numbers; maps take tables of key = value (written in key order, so
// the output is deterministic); repeated fields take sequences. A proto3 field without presence
// that holds its default is not written unless Options::encodeDefaults.
//
// Decoding checks every length and bound: malformed input (truncated values, lengths past the end,
// invalid wire types or field numbers, unbalanced groups, nesting deeper than kMaxDepth) is an
// error, never a read outside the input. Unknown fields are skipped; a known field that arrives
// with another wire type is skipped as unknown, as libprotobuf does; packed and unpacked repeated
// scalars are both read. 64-bit integers decode as numbers when they are exact in a double
// (|v| <= 2^53) and as decimal strings beyond that; Options::int64 chooses strings or "0x" hex
// strings for all of them.
#pragma once
#include <lua.hpp>

#include <string>
#include <string_view>

#include "engine/lua/pb/Schema.h"

namespace engine::lua::pb {

inline constexpr int kMaxDepth = 100;

// What one encode or decode works with. `cache` is the absolute stack index of the module's cache
// table (fields "user", "auto" and "meta", each keyed by full type name), or 0 for none: defaults
// tables and default metatables are then built afresh.
struct Context {
  const Pool& pool;
  const Options& options;
  int cache = 0;
};

// Appends the encoding of the table at idx as a message of type d to out; false and why on failure.
bool Encode(lua_State* L, const Context& c, const gp::Descriptor* d, int idx, std::string& out, std::string& error);

// Decodes data as a message of type d into the table at intoIdx (0: a new table) and leaves that
// table on the stack; false and why on failure (nothing pushed then).
bool Decode(lua_State* L, const Context& c, const gp::Descriptor* d, std::string_view data, int intoIdx,
            std::string& error);

// Pushes the default of a singular non-message field: its declared default or the type's zero
// (enums: the default value, as a name or a number per Options::enumAsName).
void PushDefault(lua_State* L, const Context& c, const gp::FieldDescriptor* f);

// Pushes the defaults table of type d: a table the scripts set with pb.defaults, else one built
// from the singular non-message fields (kept in the cache).
void PushDefaults(lua_State* L, const Context& c, const gp::Descriptor* d);

}  // namespace engine::lua::pb
