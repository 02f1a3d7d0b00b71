// Message bytes as the scripts decode them with the "pb" module. The first byte picks the message
// type and the decode options; the rest is the message. Whatever decodes must encode again, and
// that encoding must decode and encode to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/lua/pb/Pb.h"

namespace {

constexpr const char* kScript = R"lua(
local descriptors = ...
assert(pb.loadfile(descriptors))
local types = { "game.test.AllKinds", "game.legacy.Legacy", "game.test.Card" }
local int64 = { "int64_as_number", "int64_as_string", "int64_as_hexstring" }
local enums = { "enum_as_name", "enum_as_value" }
local defaults = { "auto_default_values", "no_default_values", "use_default_values", "use_default_metatable" }
function run(selector, bytes)
  local name = types[selector % 3 + 1]
  pb.option(int64[math.floor(selector / 3) % 3 + 1])
  pb.option(enums[math.floor(selector / 9) % 2 + 1])
  pb.option(defaults[math.floor(selector / 18) % 4 + 1])
  pb.option(math.floor(selector / 72) % 2 == 0 and "utf8_check" or "no_utf8_check")
  local t = pb.decode(name, bytes)
  if t == nil then return end
  local again = pb.encode(name, t)
  local u = assert(pb.decode(name, again))
  assert(pb.encode(name, u) == again, "encoding what was decoded is not stable")
end
)lua";

lua_State* State() {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    lua_pushcfunction(s, luaopen_pb);
    lua_call(s, 0, 1);
    lua_setglobal(s, "pb");
    lua_pushstring(s, PB_FUZZ_DESCRIPTORS);
    if (luaL_loadstring(s, kScript) != 0) {
      std::fprintf(stderr, "%s\n", lua_tostring(s, -1));
      std::abort();
    }
    lua_insert(s, -2);
    if (lua_pcall(s, 1, 0, 0) != 0) {
      std::fprintf(stderr, "%s\n", lua_tostring(s, -1));
      std::abort();
    }
    return s;
  }();
  return L;
}

}  // namespace

// The state is made before any input runs and closed at exit: the module's objects are held from
// the interpreter's own arenas, where the leak checks cannot see that they are still referenced.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  State();
  std::atexit([] { lua_close(State()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  lua_State* L = State();
  lua_getglobal(L, "run");
  lua_pushinteger(L, data[0]);
  lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
  if (lua_pcall(L, 2, 0, 0) != 0) {
    std::fprintf(stderr, "pb round trip failed: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  return 0;
}
