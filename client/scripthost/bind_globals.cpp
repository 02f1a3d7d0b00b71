// Script classes in the global table.
#include <functional>
#include <string>
#include <tuple>

#include "client/base/TaskRunner.h"
#include "client/net/http/NetWorkUtils.h"
#include "client/scripthost/InputModule.h"
#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/LuaGameObjectBridge.h"
#include "client/scripthost/LuaModule.h"

namespace luabind {

void RegisterGlobals(engine::lua::Binder& b) {
  RegisterSettings(b);
  RegisterContentGlobals(b);
  RegisterUiEvents(b);
  RegisterServices(b);
  RegisterSlots(b);
  RegisterVoiceGlobals(b);
  RegisterTweenUtil(b);
  RegisterNative(b);
  using Bridge = LuaGameObjectBridge;
  b.Class<Bridge, engine::Behaviour>("LuaGameObjectBridge")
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
      // InputManager.New(): the facade of the input module (nil before the module is made)
      .Factory([] { return InputManager::Instance(); })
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
      // NetWorkUtils.New()
      .Constructor<>()
      // NetWorkUtils.OpenNetworkDetection(canSkip) -> boolean (false when the view cannot be made)
      .Static("OpenNetworkDetection", &NetWorkUtils::OpenNetworkDetection)
      // NetWorkUtils.IsConnectedNetwork() -> boolean
      .Static("IsConnectedNetwork", &NetWorkUtils::IsConnectedNetwork)
      // NetWorkUtils.HasNetWorkPermission() -> boolean (true off Android)
      .Static("HasNetWorkPermission", &NetWorkUtils::HasNetWorkPermission)
      // NetWorkUtils.RequestNetWorkPermission(): asks the user when the permission is missing (Android)
      .Static("RequestNetWorkPermission", &NetWorkUtils::RequestNetWorkPermission)
      // NetWorkUtils.PingCheck(host, fn(ms or -1, error text)): runs on the app's task runner
      .Static("PingCheck",
              [](const std::string& host, std::function<void(int, const std::string&)> callback) {
                Brennic::TaskRunner::AddTask(NetWorkUtils::PingCheck(host, std::move(callback)));
              })
      // NetWorkUtils.ResolveHostNameToIP(host) -> address text, error text
      .Static("ResolveHostNameToIP", [](const std::string& host) {
        std::string error;
        std::string ip = NetWorkUtils::ResolveHostNameToIP(host, error);
        return std::make_tuple(ip, error);
      });
}

}  // namespace luabind
