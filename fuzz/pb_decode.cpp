// Message bytes as the scripts decode them with the "pb" module (lua-protobuf). The first byte
// picks the message type and the decode options; the rest is the message. Malformed bytes raise
// a script error (never more); whatever decodes must encode again, and with 64-bit values as
// strings (exact) that encoding must decode to an equal table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/lua/pb/Pb.h"

namespace {

constexpr const char* kScript = R"lua(
local descriptors = ...
local pb = require "pb"
assert(pb.loadfile(descriptors))
local types = { "game.test.AllKinds", "game.legacy.Legacy", "game.test.Card" }
local int64 = { "int64_as_string", "int64_as_hexstring", "int64_as_number" }
local enums = { "enum_as_name", "enum_as_value" }
local defaults = { "auto_default_values", "no_default_values", "use_default_values", "use_default_metatable" }
local function same(a, b, depth)
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then return a == b or (a ~= a and b ~= b) end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k, v in pairs(b) do if not same(a[k], v) then return false end end
  return true
end
function run(selector, bytes)
  local name = types[selector % 3 + 1]
  local mode = int64[math.floor(selector / 3) % 3 + 1]
  pb.option(mode)
  pb.option(enums[math.floor(selector / 9) % 2 + 1])
  pb.option(defaults[math.floor(selector / 18) % 4 + 1])
  pb.option(math.floor(selector / 72) % 2 == 0 and "no_decode_default_array" or "decode_default_array")
  local ok, t = pcall(pb.decode, name, bytes)
  if not ok then
    assert(type(t) == "string", "decode raised a non-string error")
    return
  end
  local again = pb.encode(name, t)
  if mode == "int64_as_number" then return end  -- numbers beyond 2^53 are not exact
  local u = pb.decode(name, again)
  assert(same(t, u), "what was decoded does not survive encoding")
end
)lua";

lua_State* State() {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    engine::lua::pb::OpenLibraries(s);
    if (luaL_loadstring(s, kScript) != 0) {
      std::fprintf(stderr, "%s\n", lua_tostring(s, -1));
      std::abort();
    }
    lua_pushstring(s, PB_FUZZ_DESCRIPTORS);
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
