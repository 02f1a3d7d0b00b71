// The native libraries every state opens, in this order: "pb" (with "pb.io", "pb.conv",
// "pb.buffer", "pb.slice", "pb.unsafe", and "protoc" preloaded; engine/lua/pb), "lpeg", "bit",
// "socket.core", then the JSON library registered twice, as "cjson" and as "cjson.safe" (errors returned, not
// raised). Each is put in package.loaded so that require finds it.
#pragma once
#include "engine/lua/Lua.h"

namespace engine::lua {

void OpenNativeLibraries(lua_State* L);

}  // namespace engine::lua
