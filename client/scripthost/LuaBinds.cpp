#include "client/scripthost/LuaBinds.h"

#include <chrono>
#include <cstdio>

#include "client/host/Logger.h"

void RegisterLuaTypes(engine::lua::State& state) {
  auto started = std::chrono::steady_clock::now();
  engine::lua::Binder b(state);
  luabind::RegisterGlobals(b);
  // The toolkit's classes live in the global table but derive from the engine's behaviour, so
  // they follow the engine's table.
  luabind::RegisterEngine(b);
  luabind::RegisterToolkit(b);
  luabind::RegisterOrrinet(b);
  luabind::RegisterTextAlignment(b);
  luabind::RegisterBrennic(b);
  luabind::RegisterToolkitNested(b);
  luabind::RegisterSystem(b);
  luabind::RegisterDelegates(b);
  luabind::RegisterToolkitCallbacks(b);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", seconds);
  Logger::Log(std::string("Register lua type cost time: ") + text);
}
