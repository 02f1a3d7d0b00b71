#include "client/scripthost/LuaBinds.h"

#include <chrono>
#include <cstdio>

#include "client/host/Logger.h"

void RegisterLuaTypes(engine::lua::State& state) {
  auto started = std::chrono::steady_clock::now();
  engine::lua::Binder b(state);
  luabind::RegisterGlobals(b);
  luabind::RegisterEngine(b);
  luabind::RegisterOrrinet(b);
  luabind::RegisterBrennic(b);
  luabind::RegisterSystem(b);
  luabind::RegisterDelegates(b);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", seconds);
  Logger::Log(std::string("Register lua type cost time: ") + text);
}
