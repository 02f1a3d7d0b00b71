// The interpreter's C API (LuaJIT, Lua 5.1 dialect) and the few constants LuaJIT adds to it.
#pragma once
#include <lua.hpp>

namespace engine::lua {

// lua_type() of LuaJIT's FFI data (64-bit integers such as 1LL among them); lua.h has no name for it.
inline constexpr int kTypeCData = 10;

}  // namespace engine::lua
