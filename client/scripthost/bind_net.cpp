// Brennic.TCP (packets, the TCP client, the round-trip monitor, their handler types) and
// Brennic.Net (the HTTP client, its arguments, its handler types).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/base/TaskRunner.h"
#include "client/net/InputPacket.h"
#include "client/net/NetRTT.h"
#include "client/net/OutputPacket.h"
#include "client/net/TcpClient.h"
#include "client/net/http/KelvoraHttpArgument.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/scripthost/LuaBinds.h"

namespace luabind {
namespace {

void RegisterTcp(engine::lua::Binder& b) {
  using namespace Brennic::TCP;
  b.BeginNamespace("TCP");
  b.Class<Packet>("Packet")
      // Packet.New(): an empty packet
      .Constructor<>()
      // packet.PacketLength, BodyLength, CommandID, IndexID, MarkCode: number (read-only)
      .Getter("PacketLength", &Packet::PacketLength)
      .Getter("BodyLength", &Packet::BodyLength)
      .Getter("CommandID", &Packet::CommandID)
      .Getter("IndexID", &Packet::IndexID)
      .Getter("MarkCode", &Packet::MarkCode)
      // packet.ErrorCode: number
      .Property("ErrorCode", [](const Packet& p) { return p.ErrorCode(); },
                [](Packet& p, std::int16_t code) { p.ErrorCode(code); })
      // packet.Body: byte string (read-only)
      .Getter("Body", [](const Packet& p) { return p.Body(); });
  b.Class<InputPacket, Packet>("InputPacket")
      // InputPacket.New(id, bytes): a packet reading bytes
      .Factory([](int id, Bytes bytes) { return std::make_shared<InputPacket>(id, std::move(bytes)); })
      // p:ReadByte(), p:ReadShort(), p:ReadInt(), p:ReadLong() -> number; p:ReadByteBuffer(n) ->
      // byte string; p:ReadString() -> text. Reading past the body raises.
      .Method("ReadByte", &InputPacket::ReadByte)
      .Method("ReadByteBuffer", &InputPacket::ReadByteBuffer)
      .Method("ReadShort", &InputPacket::ReadShort)
      .Method("ReadInt", &InputPacket::ReadInt)
      .Method("ReadLong", &InputPacket::ReadLong)
      .Method("ReadString", &InputPacket::ReadString);
  // Handed to the send handlers; scripts read its head fields.
  b.Class<OutputPacket, Packet>("OutputPacket");

  b.Class<TcpClient>("TcpClient")
      // TcpClient.New(): the one client, as getInstance gives it
      .Factory([] { return &TcpClient::getInstance(); })
      // TcpClient.getInstance() -> the one client
      .Static("getInstance", [] { return &TcpClient::getInstance(); })
      // TcpClient.SetEncrypt(on, key)
      .Static("SetEncrypt", &TcpClient::SetEncrypt)
      // client:connectWithIP(ip, port), client:connectWithName(host, port), client:disConnect()
      .Method("connectWithIP", &TcpClient::connectWithIP)
      .Method("connectWithName", &TcpClient::connectWithName)
      .Method("disConnect", &TcpClient::disConnect)
      // client:isConnected() -> boolean
      .Method("isConnected", &TcpClient::isConnected)
      // TcpClient.send(id): a command without body; TcpClient.send(packet): queues that packet (one
      // a send handler was given) as it is
      .Static("send", [](int id) { TcpClient::send(id); })
      .Static("send", [](std::shared_ptr<OutputPacket> pack) {
        if (!pack) throw std::invalid_argument("TcpClient.send: no packet");
        TcpClient::send(std::move(pack));
      })
      // TcpClient.sendPbf(id, bytes) -> boolean
      .Static("sendPbf", &TcpClient::sendPbf)
      // TcpClient.Encrypt(bytes, key) -> byte string or nil
      .Static("Encrypt", &TcpClient::Encrypt)
      // client:TickClient()
      .Method("TickClient", &TcpClient::TickClient)
      // client.SendTcpHanler: TcpOutputDelegate; ReceiveTcpHanler: TcpInputDelegate;
      // TcpErrorHandler, TcpConnectHandler: TcpEventDelegate
      .Field("SendTcpHanler", &TcpClient::SendTcpHanler)
      .Field("ReceiveTcpHanler", &TcpClient::ReceiveTcpHanler)
      .Field("TcpErrorHandler", &TcpClient::TcpErrorHandler)
      .Field("TcpConnectHandler", &TcpClient::TcpConnectHandler);

  b.Class<NetRTT>("NetRTT")
      // NetRTT.New(): the one monitor
      .Factory([] { return &NetRTT::Instance(); })
      // NetRTT.Instance: the monitor
      .StaticGetter("Instance", [] { return &NetRTT::Instance(); })
      // rtt:Enable(), rtt:Disable(), rtt:OnDestroy()
      .Method("Enable", &NetRTT::Enable)
      .Method("Disable", &NetRTT::Disable)
      .Method("OnDestroy", &NetRTT::OnDestroy)
      // rtt:_Register(cmd, rate) (raises for a command registered already), rtt:Unregister(cmd)
      .Method("_Register", &NetRTT::Register)
      .Method("Unregister", &NetRTT::Unregister)
      // rtt:GetRttList() -> {cmd, ms, count, ...}; rtt:GetRTTListString() -> "cmd:ms,..."
      .Method("GetRttList", &NetRTT::GetRttList)
      .Method("GetRTTListString", &NetRTT::GetRTTListString)
      // rtt:ClearRTTList(), rtt:CheckDiscardList()
      .Method("ClearRTTList", &NetRTT::ClearRTTList)
      .Method("CheckDiscardList", &NetRTT::CheckDiscardList);

  // TcpOutputDelegate(fn(packet)), TcpInputDelegate(fn(packet)), TcpEventDelegate(fn(text))
  b.Callback<TcpOutputDelegate>("TcpOutputDelegate");
  b.Callback<TcpInputDelegate>("TcpInputDelegate");
  b.Callback<TcpEventDelegate>("TcpEventDelegate");
  b.EndNamespace();
}

void RegisterHttp(engine::lua::Binder& b) {
  using namespace Brennic::Net;
  b.BeginNamespace("Net");
  using Client = KelvoraHttpClient;
  b.Class<Client>("KelvoraHttpClient")
      // KelvoraHttpClient.New(): the one client
      .Factory([] { return Client::getInstance(); })
      // KelvoraHttpClient.getInstance() -> the one client
      .Static("getInstance", &Client::getInstance)
      // client:post(id, url, bytes) (bytes back) / client:post(arg) (multipart, text back)
      .Method("post", [](Client& c, const std::string& id, const std::string& url, Bytes data) {
        c.post(id, url, std::move(data));
      })
      .Method("post", [](Client& c, const KelvoraHttpArgument& a) { c.post(a); })
      // client:postChinese(arg): form-encoded, waits for the answer (20 s at most)
      .Method("postChinese", &Client::postChinese)
      // client:HttpPostRequest(arg): the form-encoded post run as a task on the app's task runner
      .Method("HttpPostRequest",
              [](Client& c, const KelvoraHttpArgument& a) { Brennic::TaskRunner::AddTask(c.HttpPostRequest(a)); })
      // client:request(req, onSuccess, onFailure): runs a prepared WebRequest; either handler may be nil
      .Method("request",
              [](Client& c, std::shared_ptr<engine::net::WebRequest> www, std::optional<WebRequestAction> ok,
                 std::optional<WebRequestAction> failed) {
                if (!www) throw std::invalid_argument("no request");
                c.request(std::move(www), ok ? *ok : nullptr, failed ? *failed : nullptr);
              })
      // client:get(arg) / client:get(cmd, url)
      .Method("get", [](Client& c, const KelvoraHttpArgument& a) { c.get(a); })
      .Method("get", [](Client& c, const std::string& cmd, const std::string& url) { c.get(cmd, url); })
      // client:getRedirectURL(cmd, url)
      .Method("getRedirectURL", &Client::getRedirectURL)
      // client:releaseMessage()
      .Method("releaseMessage", &Client::releaseMessage)
      // client:TestLuaToCs(a, b)
      .Method("TestLuaToCs", &Client::TestLuaToCs)
      // client.HttpErrorHandler: HttpErrorDelegate; ReceiveHttpHandler, ReceiveHttpBytesHandler:
      // HttpEventHandler; ReceiveNetDetectionHandler: NetDetectionHandler
      .Field("HttpErrorHandler", &Client::HttpErrorHandler)
      .Field("ReceiveHttpHandler", &Client::ReceiveHttpHandler)
      .Field("ReceiveHttpBytesHandler", &Client::ReceiveHttpBytesHandler)
      .Field("ReceiveNetDetectionHandler", &Client::ReceiveNetDetectionHandler)
      // client.__id, client.__name: text
      .Field("__id", &Client::__id)
      .Field("__name", &Client::__name);

  using Arg = KelvoraHttpArgument;
  b.Class<Arg>("KelvoraHttpArgument")
      // KelvoraHttpArgument.New(cmdId, protocol, host, port, api), New(cmdId, host, port, api),
      // New(cmdId, host, api)
      .Constructor<std::string, std::string, std::string, int, std::string>()
      .Constructor<std::string, std::string, int, std::string>()
      .Constructor<std::string, std::string, std::string>()
      // arg:addArgument(key, value): value is text or a number (integers as integers)
      .Method("addArgument", [](Arg& a, const std::string& k, const std::string& v) { a.addArgument(k, v); })
      .Method("addArgument",
              [](Arg& a, const std::string& k, double v) {
                if (v == static_cast<double>(static_cast<int>(v)))
                  a.addArgument(k, static_cast<int>(v));
                else
                  a.addArgument(k, static_cast<float>(v));
              })
      // arg.Protocol, Host, API: text; Port: number
      .Field("Protocol", &Arg::Protocol)
      .Field("Host", &Arg::Host)
      .Field("Port", &Arg::Port)
      .Field("API", &Arg::API)
      // arg.CommandID: text (read-only); arg.Args: {{key, value}, ...} (read-only)
      .Getter("CommandID", &Arg::CommandID)
      .Getter("Args", [](const Arg& a) {
        std::vector<std::vector<std::string>> out;
        for (const auto& [k, v] : a.Args()) out.push_back({k, v});
        return out;
      });

  // HttpErrorDelegate(fn(url, error)), HttpEventHandler(fn(id, response)), NetDetectionHandler(fn(text))
  b.Callback<HttpErrorDelegate>("HttpErrorDelegate");
  b.Callback<HttpEventHandler>("HttpEventHandler");
  b.Callback<NetDetectionHandler>("NetDetectionHandler");
  b.EndNamespace();
}

}  // namespace

void RegisterBrennic(engine::lua::Binder& b) {
  b.BeginNamespace("Brennic");
  RegisterResourceManager(b);
  RegisterTcp(b);
  RegisterHttp(b);
  b.EndNamespace();
}

}  // namespace luabind
