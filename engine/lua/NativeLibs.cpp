#include "engine/lua/NativeLibs.h"

#ifdef PC_HAVE_PB
#include "engine/lua/pb/Pb.h"
#endif

extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace engine::lua {
namespace {

// Runs open(name) and keeps its result in package.loaded[name].
void Open(lua_State* L, const char* name, lua_CFunction open) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 2);
}

}  // namespace

void OpenNativeLibraries(lua_State* L) {
#ifdef PC_HAVE_PB
  Open(L, "pb", luaopen_pb);
#endif
  Open(L, "lpeg", luaopen_lpeg);
  Open(L, "bit", luaopen_bit);
  Open(L, "socket.core", luaopen_socket_core);
  Open(L, "cjson", luaopen_cjson);
  Open(L, "cjson.safe", luaopen_cjson_safe);
}

}  // namespace engine::lua
