// The game module that carries the two network clients' news to the scripts: received packets at
// once (inside the TCP client's pump), HTTP responses to "LuaAPI.Http.OnNotify", and connection
// losses, HTTP failures and reachability results parked here and passed on as host events
// 60002 / 60005 / 60006 to "LuaAPI.Tcp.OnSocket" by the next frame's update. Main thread only.
#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/base/IGameModule.h"
#include "client/net/InputPacket.h"
#include "engine/lua/Function.h"

class LuaModule;

class NetModule final : public Brennic::IGameModule {
 public:
  static constexpr int kConnectionLost = 60002;
  static constexpr int kHttpFailed = 60005;
  static constexpr int kNetDetection = 60006;

  explicit NetModule(Brennic::IGameModuleManager* registry = nullptr) : registry_(registry) {}
  ~NetModule() override;

  std::string Name() const override { return "NetModule"; }
  bool Initialize(Brennic::IGameModuleManager* owner) override;
  void OnUpdate(float deltaTime, float uncaleTime) override;
  void OnRelease() override;

  std::vector<engine::lua::Value> TcpCallMethod(const std::string& func, const std::vector<std::any>& args);
  std::vector<engine::lua::Value> HttpCallMethod(const std::string& func, const std::vector<std::any>& args);
  void TcpCallMethod(const std::shared_ptr<Brennic::TCP::InputPacket>& pack);
  void TcpErrorHandler(const std::string& error);
  void OnHttpError(const std::string& url, const std::string& error);
  void NetDetectionHandler(const std::string& res);
  void HandleHttpCmd(const std::string& id, const std::any& json);
  // json must hold bytes; an outcome without bytes reaches the scripts as an empty string.
  void HandleHttpBytesCmd(const std::string& id, const std::any& json);

  // The Lua module, looked up in the registry on first use and kept.
  LuaModule* lua();

  std::string TcpNetworkErorr;
  std::string HttpErrorUrl;
  std::string HttpNetError;
  std::string NetDetectionRes;

 private:
  void Detach();
  Brennic::IGameModuleManager* registry_;
  LuaModule* _lua = nullptr;
  std::uint64_t receiveHandle_ = 0, errorHandle_ = 0, httpHandle_ = 0, httpBytesHandle_ = 0, httpErrorHandle_ = 0,
                detectionHandle_ = 0;
};
