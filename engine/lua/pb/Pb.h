// The "pb" module for scripts: protocol-buffer messages as Lua tables. See README.md in this
// folder for the functions, the options and how values are represented.
#pragma once
#include <lua.hpp>

// Opens the module: returns (pushes) its table; the caller puts it in package.loaded["pb"].
// Each state gets a module of its own (types, options and caches are per state).
// A C++ function (C++ linkage), like the rest of the binding layer.
int luaopen_pb(lua_State* L);

namespace engine::lua::pb {

// The same, under the binding layer's naming.
inline int Open(lua_State* L) { return luaopen_pb(L); }

}  // namespace engine::lua::pb
