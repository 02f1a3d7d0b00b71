/*
 * Fills package.loaded with the compiled-in C libraries. Each opener is pushed as a guarded
 * function, called and its one result stored under the module's name, so the package library has
 * to be open first.
 */
#include "engine/lua/NativeLibs.h"

#include "engine/lua/Protected.h"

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
template <lua_CFunction open>
void Open(lua_State* L, const char* name) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  PushFunction<open>(L);
  lua_pushstring(L, name);
  // Asking for exactly one result keeps the stack fixed: an opener returning nothing gives nil
  // here.
  lua_call(L, 1, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 2);
}

}  // namespace

void OpenNativeLibraries(lua_State* L) {
#ifdef PC_HAVE_PB
  pb::OpenLibraries(L);  // "pb" and its companion modules, "protoc" preloaded
#endif
  Open<luaopen_lpeg>(L, "lpeg");
  Open<luaopen_bit>(L, "bit");
  Open<luaopen_socket_core>(L, "socket.core");
  Open<luaopen_cjson>(L, "cjson");
  Open<luaopen_cjson_safe>(L, "cjson.safe");
}

}  // namespace engine::lua
