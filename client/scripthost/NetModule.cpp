/*
 * Subscribes the module to the events of the TCP and HTTP clients and relays them to Lua functions
 * under LuaAPI.Tcp and LuaAPI.Http. Packets and HTTP responses are passed on as their event fires,
 * while error and detection texts wait in string fields that OnUpdate drains, an empty string
 * meaning that nothing waits. Initialize stores the subscription handles that Detach needs later,
 * and the Lua calls share the module pointer kept by lua().
 */
#include "client/scripthost/NetModule.h"

#include <stdexcept>

#include "client/base/HostServices.h"
#include "client/base/Logger.h"
#include "client/net/TcpClient.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/scripthost/LuaModule.h"

using Brennic::Net::KelvoraHttpClient;
using Brennic::TCP::TcpClient;

NetModule::~NetModule() { Detach(); }

// A failed lookup is not remembered: while the pointer is null each call searches again, so a
// script module registered later is still found.
LuaModule* NetModule::lua() {
  if (!_lua) {
    Brennic::IGameModuleManager* registry = registry_;
    if (!registry) registry = Brennic::HostServices::modules;  // the host's, lent to the modules
    if (registry) _lua = dynamic_cast<LuaModule*>(registry->FindModule("LuaModule"));
  }
  return _lua;
}

bool NetModule::Initialize(Brennic::IGameModuleManager* owner) {
  // A new owner may hold a new script module: the one found before is not asked again.
  if (owner) {
    registry_ = owner;
    _lua = nullptr;
  }
  // The scripts' OnStart runs before the subscriptions below, so they get no event from this
  // module ahead of it.
  TcpCallMethod("OnStart", {});
  TcpClient& tcp = TcpClient::getInstance();
  KelvoraHttpClient* http = KelvoraHttpClient::getInstance();
  // The handlers capture this, so they must be removed before the module dies. The handles are the
  // only way to do that, so a second Initialize needs an OnRelease first.
  receiveHandle_ = tcp.ReceiveTcpHanler.Add([this](const std::shared_ptr<Brennic::TCP::InputPacket>& p) { TcpCallMethod(p); });
  errorHandle_ = tcp.TcpErrorHandler.Add([this](const std::string& e) { TcpErrorHandler(e); });
  httpHandle_ = http->ReceiveHttpHandler.Add([this](const std::string& id, const std::any& v) { HandleHttpCmd(id, v); });
  httpBytesHandle_ =
      http->ReceiveHttpBytesHandler.Add([this](const std::string& id, const std::any& v) { HandleHttpBytesCmd(id, v); });
  httpErrorHandle_ = http->HttpErrorHandler.Add([this](const std::string& u, const std::string& e) { OnHttpError(u, e); });
  detectionHandle_ = http->ReceiveNetDetectionHandler.Add([this](const std::string& r) { NetDetectionHandler(r); });
  return true;
}

void NetModule::OnUpdate(float, float) {
  // Each field is cleared before the call, so a script error leaves nothing to repeat.
  if (!TcpNetworkErorr.empty()) {
    // A moved-from string has an unspecified value, so the explicit clear is what marks the field
    // as empty. If the call throws, the fields further down stay parked for the next update.
    std::string error = std::move(TcpNetworkErorr);
    TcpNetworkErorr.clear();
    TcpCallMethod("OnSocket", {kConnectionLost, 0, error});
  }
  if (!HttpNetError.empty()) {
    std::string error = std::move(HttpNetError);
    HttpNetError.clear();
    TcpCallMethod("OnSocket", {kHttpFailed, HttpErrorUrl, error});
  }
  if (!NetDetectionRes.empty()) {
    std::string res = std::move(NetDetectionRes);
    NetDetectionRes.clear();
    TcpCallMethod("OnSocket", {kNetDetection, 0, res});
  }
}

void NetModule::OnRelease() {
  Detach();
  TcpNetworkErorr.clear();
  HttpNetError.clear();
  NetDetectionRes.clear();
  _lua = nullptr;
}

void NetModule::Detach() {
  TcpClient& tcp = TcpClient::getInstance();
  if (receiveHandle_) tcp.ReceiveTcpHanler.RemoveHandle(receiveHandle_);
  if (errorHandle_) tcp.TcpErrorHandler.RemoveHandle(errorHandle_);
  // Tested through m_pInstance because the HTTP client may already be gone when the module is torn
  // down.
  if (KelvoraHttpClient::m_pInstance) {
    KelvoraHttpClient* http = KelvoraHttpClient::m_pInstance.get();
    if (httpHandle_) http->ReceiveHttpHandler.RemoveHandle(httpHandle_);
    if (httpBytesHandle_) http->ReceiveHttpBytesHandler.RemoveHandle(httpBytesHandle_);
    if (httpErrorHandle_) http->HttpErrorHandler.RemoveHandle(httpErrorHandle_);
    if (detectionHandle_) http->ReceiveNetDetectionHandler.RemoveHandle(detectionHandle_);
  }
  // Zero means not subscribed, which makes the destructor's Detach after OnRelease remove nothing
  // twice.
  receiveHandle_ = errorHandle_ = httpHandle_ = httpBytesHandle_ = httpErrorHandle_ = detectionHandle_ = 0;
}

std::vector<engine::lua::Value> NetModule::TcpCallMethod(const std::string& func, const std::vector<std::any>& args) {
  LuaModule* l = lua();
  // Without a script module the result is an empty list, and the call is dropped rather than
  // queued.
  return l ? l->CallFunction("LuaAPI.Tcp." + func, args) : std::vector<engine::lua::Value>{};
}

std::vector<engine::lua::Value> NetModule::HttpCallMethod(const std::string& func, const std::vector<std::any>& args) {
  LuaModule* l = lua();
  return l ? l->CallFunction("LuaAPI.Http." + func, args) : std::vector<engine::lua::Value>{};
}

void NetModule::TcpCallMethod(const std::shared_ptr<Brennic::TCP::InputPacket>& pack) {
  if (!pack) return;
  if (LuaModule* l = lua()) l->CallFunction("LuaAPI.Tcp.OnSocket", *pack);
}

void NetModule::TcpErrorHandler(const std::string& error) { TcpNetworkErorr = error; }

// There is one slot, not a queue: of two failures between updates, the scripts hear only of the
// second. OnUpdate tests the error text alone, so the URL merely accompanies it.
void NetModule::OnHttpError(const std::string& url, const std::string& error) {
  HttpErrorUrl = url;
  HttpNetError = error;
}

void NetModule::NetDetectionHandler(const std::string& res) { NetDetectionRes = res; }

void NetModule::HandleHttpCmd(const std::string& id, const std::any& json) { HttpCallMethod("OnNotify", {id, json}); }

void NetModule::HandleHttpBytesCmd(const std::string& id, const std::any& json) {
  LuaModule* l = lua();
  if (!l) return;
  // The pointer form of any_cast gives null for another type instead of throwing, which lets an
  // empty value and a foreign one take separate branches below.
  if (const auto* bytes = std::any_cast<Brennic::Net::Bytes>(&json)) {
    l->CallFunction("LuaAPI.Http.OnNotify", id, *bytes);
  } else if (!json.has_value()) {
    l->CallFunction("LuaAPI.Http.OnNotify", id, LuaModule::Bytes{});
  } else {
    // Not bytes: passed on as a failed request of that id (60005 on the next update).
    Logger::Warning("NetModule: the bytes response of " + id + " holds no bytes");
    // The id takes the URL's place, so the scripts receive 60005, the id and this text.
    OnHttpError(id, "the bytes response of " + id + " holds no bytes");
  }
}
