// Script tables to protocol-buffer wire bytes and back, straight from the descriptors (no
// generated or dynamic messages in between).
//
// Encoding reads the table's fields raw (no metamethods run) in field-number order. Integers
// take numbers with an integer value in the field's range, decimal or "0x" hex strings (an
// optional leading "#"), and LuaJIT's 64-bit cdata; enums take names or numbers; maps take tables
// of key/value; repeated fields take sequences. A proto3 field without presence that holds its
// default is not written unless Options::encodeDefaults.
//
// Decoding checks every length and bound: malformed input (truncated values, lengths past the end,
// bad wire types or field numbers, unbalanced groups, nesting deeper than kMaxDepth) is an error,
// never a read outside the input. Unknown fields are skipped; a known field with another wire
// type is skipped as unknown, as protobuf does; packed and unpacked repeated scalars are both read.
// 64-bit integers decode as numbers when they fit exactly (|v| <= 2^53), otherwise as decimal
// strings (Options::int64 chooses strings or "0x" hex for all of them).
#pragma once
#include <string>
#include <string_view>

#include "engine/lua/Lua.h"
#include "engine/lua/pb/Schema.h"

namespace engine::lua::pb {

inline constexpr int kMaxDepth = 100;

// Appends the encoding of the table at idx as a message of type d to out; false and why on failure.
bool Encode(lua_State* L, const Pool& pool, const Options& options, const gp::Descriptor* d, int idx,
            std::string& out, std::string& error);

// Decodes data as a message of type d into the table at intoIdx (0: a new table) and leaves that
// table on the stack; false and why on failure (nothing pushed then).
bool Decode(lua_State* L, const Pool& pool, const Options& options, const gp::Descriptor* d, std::string_view data,
            int intoIdx, std::string& error);

// Pushes a default value of a singular scalar field (its declared default, or the type's zero).
void PushDefault(lua_State* L, const gp::FieldDescriptor* f, const Options& options);

// Pushes the metatable decoded messages of type d get under DefaultsMode::Metatable (made by the
// module from the type's defaults table). Implemented by the module.
void PushDefaultsMetatable(lua_State* L, const gp::Descriptor* d);

}  // namespace engine::lua::pb
