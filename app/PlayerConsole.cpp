/*
 * Feeds typed lines to the script state and prints what comes back. A detached thread blocks on
 * standard input and only posts each line to the main thread, where a platform-events hook hands
 * the queued lines to Feed one by one. Feed keeps an unfinished chunk between calls, so the lines
 * must reach it in the order they were typed.
 */
#include "app/PlayerConsole.h"

#include <cstdio>
#include <deque>
#include <iostream>
#include <string>
#include <thread>

#include "client/scripthost/LuaModule.h"
#include "engine/core/Player.h"
#include "engine/lua/Lua.h"
#include "engine/lua/State.h"

namespace PlayerConsole {

namespace {

std::string g_pending;  // an incomplete chunk waiting for its next line (main thread)

void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Lua's parser ends its message with '<eof>' when the source stopped too early, so the message on
// top of the stack tells an unfinished chunk from a wrong one.
bool Incomplete(lua_State* L) {
  size_t n = 0;
  const char* msg = lua_tolstring(L, -1, &n);
  static const std::string kEof = "'<eof>'";
  return msg && n >= kEof.size() && std::string(msg + n - kEof.size(), kEof.size()) == kEof;
}

}  // namespace

std::string Feed(const std::string& line) {
  LuaModule* module = LuaModule::instance;
  engine::lua::State* state = module ? module->lua() : nullptr;
  if (!state || state->closed()) {
    g_pending.clear();
    return "console: the scripts are not running (yet)\n";
  }
  lua_State* L = state->L();
  const int top = lua_gettop(L);
  g_pending += g_pending.empty() ? line : "\n" + line;
  // "1 + 1" loads as "return 1 + 1" and prints 2; "x = 1" fails that way and is loaded again as a
  // statement.
  std::string asExpression = "return " + g_pending;
  int status = luaL_loadbuffer(L, asExpression.data(), asExpression.size(), "=console");
  if (status != 0) {
    lua_pop(L, 1);
    status = luaL_loadbuffer(L, g_pending.data(), g_pending.size(), "=console");
  }
  std::string out;
  if (status != 0) {
    if (Incomplete(L)) {
      // The pending text stays, so the next line is appended to it.
      lua_settop(L, top);
      return ">> ";
    }
    out = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?") + "\n";
  } else {
    // The call replaces the chunk with its results, so result i sits at base + i.
    const int base = lua_gettop(L) - 1;
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
      out = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "(an error without a message)") + "\n";
    } else {
      const int results = lua_gettop(L) - base;
      lua_getglobal(L, "tostring");
      for (int i = 1; i <= results; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, base + i);
        std::string text = lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        out += (i > 1 ? "\t" : "") + text;
      }
      if (results > 0) out += "\n";
    }
  }
  lua_settop(L, top);
  g_pending.clear();
  state->ForgetFunctions();  // the console may have replaced functions the host calls by name
  return out + "> ";
}

void Start() {
  // Lines typed before the scripts run wait for them.
  static std::deque<std::string> waiting;
  engine::Player::platformEvents.Add([] {
    // Tested before each line, because a line may itself close the state.
    while (!waiting.empty() && LuaModule::instance && LuaModule::instance->lua() &&
           !LuaModule::instance->lua()->closed()) {
      std::string line = std::move(waiting.front());
      waiting.pop_front();
      Out(Feed(line));
    }
  });
  Out("> ");
  std::thread([] {
    std::string line;
    while (std::getline(std::cin, line)) {
      engine::Player::Post([line] { waiting.push_back(line); });
    }
  }).detach();
}

}  // namespace PlayerConsole
