#include "engine/lua/pb/Pb.h"

#include "engine/lua/Protected.h"

namespace engine::lua::pb {
namespace {

// Runs open(name) and keeps its result in package.loaded[name] (the stack is left as found).
template <lua_CFunction open>
void OpenInto(lua_State* L, int loaded, const char* name) {
  PushFunction<open>(L);
  lua_pushstring(L, name);
  lua_call(L, 1, 1);
  lua_setfield(L, loaded, name);
}

// package.preload["protoc"]: compiles and runs the embedded protoc.lua; its result is the module.
int RequireProtoc(lua_State* L) {
  std::string_view text = ProtocScript();
  if (luaL_loadbuffer(L, text.data(), text.size(), kProtocChunkName) != 0) return lua_error(L);
  lua_pushstring(L, "protoc");
  lua_call(L, 1, 1);
  return 1;
}

// pb.load(bytes) through the module table; pushes the result (true, or false and the offset).
int CallLoad(lua_State* L) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_getfield(L, -1, "pb");
  if (!lua_istable(L, -1)) return luaL_error(L, "the pb module is not open");
  lua_getfield(L, -1, "load");
  lua_pushvalue(L, 1);
  lua_call(L, 1, 2);
  return 2;
}

}  // namespace

void OpenLibraries(lua_State* L) {
  int top = lua_gettop(L);
  lua_getglobal(L, "package");
  int package = lua_gettop(L);
  lua_getfield(L, package, "loaded");
  int loaded = lua_gettop(L);
  OpenInto<luaopen_pb>(L, loaded, "pb");
  OpenInto<luaopen_pb_io>(L, loaded, "pb.io");
  OpenInto<luaopen_pb_conv>(L, loaded, "pb.conv");
  OpenInto<luaopen_pb_buffer>(L, loaded, "pb.buffer");
  OpenInto<luaopen_pb_slice>(L, loaded, "pb.slice");
  OpenInto<luaopen_pb_unsafe>(L, loaded, "pb.unsafe");
  lua_getfield(L, package, "preload");
  PushFunction<RequireProtoc>(L);
  lua_setfield(L, -2, "protoc");
  lua_settop(L, top);
}

bool LoadDescriptorSet(lua_State* L, std::string_view bytes, std::string* error) {
  int top = lua_gettop(L);
  PushFunction<CallLoad>(L);
  lua_pushlstring(L, bytes.data(), bytes.size());
  bool ok = false;
  if (lua_pcall(L, 1, 2, 0) != 0) {
    if (error) error->assign(lua_tostring(L, -1) ? lua_tostring(L, -1) : "error object is not a string");
  } else if (lua_toboolean(L, -2)) {
    ok = true;
  } else if (error) {
    *error = "not a descriptor set (pb.load stopped at byte " + std::to_string(lua_tointeger(L, -1)) + ")";
  }
  lua_settop(L, top);
  return ok;
}

}  // namespace engine::lua::pb
