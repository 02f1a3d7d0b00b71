// Script classes in the global table.
#include <string>

#include "client/net/http/NetWorkUtils.h"
#include "client/scripthost/InputModule.h"
#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/LuaGameObjectBridge.h"
#include "client/scripthost/LuaModule.h"

namespace luabind {

void RegisterGlobals(engine::lua::Binder& b) {
  using Bridge = LuaGameObjectBridge;
  b.Class<Bridge>("LuaGameObjectBridge")
      // bridge.LuaObjectID: number (-1: not tracked)
      .Field("LuaObjectID", &Bridge::LuaObjectID)
      // bridge.luaModule: the script host module or nil
      .Field("luaModule", &Bridge::luaModule)
      // LuaGameObjectBridge.gameobjectNotify: ObjectDelegate (id text, event word)
      .StaticField("gameobjectNotify", &Bridge::gameobjectNotify);

  b.Class<LuaModule>("LuaModule")
      // module:LuaGC()
      .Method("LuaGC", &LuaModule::LuaGC);

  b.Class<InputManager>("InputManager")
      // InputManager.Instance: InputManager
      .StaticGetter("Instance", [] { return InputManager::Instance(); })
      // manager:RegisterKey(key, luaEvtID)
      .Method("RegisterKey", &InputManager::RegisterKey)
      // manager:RemoveKey(key, luaEvtID)
      .Method("RemoveKey", &InputManager::RemoveKey)
      // manager:RegisterInputAxis(axis, luaEvtID)
      .Method("RegisterInputAxis", &InputManager::RegisterInputAxis)
      // manager:RemoveInputAxis(axis, luaEvtID)
      .Method("RemoveInputAxis", &InputManager::RemoveInputAxis);

  using Brennic::Net::NetWorkUtils;
  b.Class<NetWorkUtils>("NetWorkUtils")
      // NetWorkUtils.IsConnectedNetwork() -> boolean
      .Static("IsConnectedNetwork", &NetWorkUtils::IsConnectedNetwork)
      // NetWorkUtils.ResolveHostNameToIP(host) -> address text, error text
      .Static("ResolveHostNameToIP", [](const std::string& host) {
        std::string error;
        std::string ip = NetWorkUtils::ResolveHostNameToIP(host, error);
        return std::make_tuple(ip, error);
      });
}

}  // namespace luabind
