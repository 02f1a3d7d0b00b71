#include "client/scripthost/LuaBinds.h"

#include <chrono>
#include <cstdio>

#include "client/base/Logger.h"
#include "engine/lua/Injection.h"

void RegisterLuaTypes(engine::lua::State& state) {
  auto started = std::chrono::steady_clock::now();
  engine::lua::Binder b(state);
  // The engine's table comes first: the shell's components and the toolkit's classes in the
  // global table derive from its object, component and behaviour classes.
  luabind::RegisterEngine(b);
  luabind::RegisterGlobals(b);
  luabind::RegisterToolkit(b);
  luabind::RegisterUiLists(b);  // bases in the toolkit
  engine::lua::RegisterInjectionStation(b);  // the binding layer's own table
  luabind::RegisterOrrinet(b);
  luabind::RegisterTextAlignment(b);
  luabind::RegisterBrennic(b);
  luabind::RegisterToolkitNested(b);
  luabind::RegisterVoice(b);
  luabind::RegisterSystem(b);
  luabind::RegisterDelegates(b);
  luabind::RegisterToolkitCallbacks(b);
  luabind::RegisterVersionManagerCallbacks(b);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", seconds);
  Logger::Log(std::string("Register lua type cost time: ") + text);
}
