#include "client/scripthost/LuaGameObjectBridge.h"

#include <exception>
#include <string>

#include "client/base/Logger.h"
#include "client/base/HostServices.h"
#include "client/scripthost/LuaModule.h"
#include "engine/assets/ComponentRegistry.h"

void LuaGameObjectBridge::Awake() {
  luaModule = Brennic::HostServices::FindModule<LuaModule>("LuaModule");
}

namespace {
// The notices run inside the engine's lifecycle calls, which do not expect exceptions: a failing
// handler (a script error) is logged here instead of unwinding through the frame loop.
void Notify(int id, const char* word) {
  if (id == -1) return;
  try {
    LuaGameObjectBridge::gameobjectNotify.Invoke(std::to_string(id), std::string(word));
  } catch (const std::exception& e) {
    Logger::Error(std::string("[LuaGameObjectBridge] ") + word + " notice of " + std::to_string(id) + " failed: " + e.what());
  }
}
}  // namespace

void LuaGameObjectBridge::Start() { Notify(LuaObjectID, "Start"); }

void LuaGameObjectBridge::OnDestroy() { Notify(LuaObjectID, "Destroy"); }

void LuaGameObjectBridge::RegisterType() {
  engine::ComponentRegistry::Register<LuaGameObjectBridge>("LuaGameObjectBridge")
      .Field("LuaObjectID", &LuaGameObjectBridge::LuaObjectID);
}
