// The list of host classes the scripts may reach, registered into one interpreter state. Each
// area has its file (bind_*.cpp) with the script-visible signature above every bound member.
#pragma once
#include "engine/lua/Binder.h"
#include "engine/lua/State.h"

// Registers every area in the fixed order and logs "Register lua type cost time: {0}" with the
// seconds it took.
void RegisterLuaTypes(engine::lua::State& state);

namespace luabind {
void RegisterGlobals(engine::lua::Binder& b);    // classes without a namespace
void RegisterEngine(engine::lua::Binder& b);     // the engine's table
void RegisterOrrinet(engine::lua::Binder& b);    // Orrinet
void RegisterBrennic(engine::lua::Binder& b);    // Brennic, Brennic.TCP, Brennic.Net
void RegisterSystem(engine::lua::Binder& b);     // the generic callback shapes
void RegisterDelegates(engine::lua::Binder& b);  // KelvoraDelegates
}  // namespace luabind
