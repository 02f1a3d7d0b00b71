#include "client/scripthost/LuaGameObjectBridge.h"

#include <string>

#include "client/host/PokerClient.h"
#include "client/scripthost/LuaModule.h"
#include "engine/assets/ComponentRegistry.h"

void LuaGameObjectBridge::Awake() {
  if (PokerClient* host = PokerClient::Instance()) luaModule = host->FindModule<LuaModule>("LuaModule");
}

void LuaGameObjectBridge::Start() {
  if (LuaObjectID != -1) gameobjectNotify.Invoke(std::to_string(LuaObjectID), std::string("Start"));
}

void LuaGameObjectBridge::OnDestroy() {
  if (LuaObjectID != -1) gameobjectNotify.Invoke(std::to_string(LuaObjectID), std::string("Destroy"));
}

void LuaGameObjectBridge::RegisterType() {
  engine::ComponentRegistry::Register<LuaGameObjectBridge>("LuaGameObjectBridge")
      .Field("LuaObjectID", &LuaGameObjectBridge::LuaObjectID);
}
