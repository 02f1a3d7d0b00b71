// lua_pb_script_runner FILE: runs a Lua file in the script host's interpreter (engine::lua::State
// with the native libraries, as the player opens them), with `arg` as a stand-alone interpreter
// sets it. lua-protobuf's suite starts it as its interpreter (arg[-1]) to read standard input
// through pb.io.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/lua/State.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot open %s\n", argv[1]);
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    engine::lua::State s;
    s.Start();
    lua_State* L = s.L();
    lua_newtable(L);
    lua_pushstring(L, argv[0]);
    lua_rawseti(L, -2, -1);
    for (int i = 1; i < argc; ++i) {
      lua_pushstring(L, argv[i]);
      lua_rawseti(L, -2, i - 1);
    }
    lua_setglobal(L, "arg");
    s.DoString(text.str(), std::string("@") + argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
