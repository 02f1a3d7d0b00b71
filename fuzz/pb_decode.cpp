// Message bytes as the scripts decode them with the "pb" module (lua-protobuf). The first byte
// picks the message type and the decode options; the rest is the message. Malformed bytes raise
// a script error (never more); whatever decodes must encode again, and with 64-bit values as
// strings (exact) what that encoding decodes to must survive encoding (empty and absent repeated
// fields being the same message).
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
-- Equal as messages: an empty repeated field or map and an absent one are the same message.
local function empty(v) return v == nil or (type(v) == "table" and next(v) == nil) end
local function same(a, b)
  if empty(a) and empty(b) then return true end
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then return a == b or (a ~= a and b ~= b) end
  -- raw fields: what a defaults metatable (use_default_metatable) would add is not the message
  for k, v in pairs(a) do if not same(v, rawget(b, k)) then return false end end
  for k, v in pairs(b) do if not same(rawget(a, k), v) then return false end end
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
  -- The first encoding is canonical (proto3 zeros and empty fields drop out); from there on the
  -- table survives encoding.
  local u = pb.decode(name, again)
  assert(same(u, pb.decode(name, pb.encode(name, u))), "what was decoded does not survive encoding")
end
)lua";

// The interpreter's memory from malloc, where the leak checks look: lua-protobuf's own
// allocations (its types) are referenced only from the interpreter's objects.
void* Allocate(void*, void* block, size_t, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

lua_State* State() {
  static lua_State* L = [] {
    lua_State* s = lua_newstate(Allocate, nullptr);
    if (!s) {
      std::fprintf(stderr, "the interpreter does not take an allocator\n");
      std::abort();
    }
    luaL_openlibs(s);
    // Compiled traces hold references from their machine-code areas, which the checks do not scan.
    luaJIT_setmode(s, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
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

// The state is made before any input runs and closed at exit.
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
