/*
 * Answers questions about the device's network: reachability, Android permissions, name lookup and
 * ping time. The lookup returns its failure as text beside the address, and PingCheck builds on
 * it, passing that text on to its callback. The permission methods act only on Android.
 */
#include "client/net/http/NetWorkUtils.h"

#include "client/base/HostServices.h"
#include "client/base/Logger.h"
#include "engine/core/Application.h"
#include "engine/net/Dns.h"
#include "engine/native/Permissions.h"
#include "engine/net/Ping.h"

namespace Brennic::Net {

bool NetWorkUtils::IsConnectedNetwork() {
  if (engine::Application::internetReachability() != engine::NetworkReachability::NotReachable) return true;
  Logger::Log("NetWorkUtils.IsConnectedNetwork: the engine reports no network");
  return false;
}

bool NetWorkUtils::HasNetWorkPermission() {
  if (engine::Application::platform() != engine::RuntimePlatform::Android) return true;
  using engine::native::Permissions;
  // Only NET_WORK_PERMISSION decides the result; the other two states are read just for the log.
  int internet = Permissions::checkCallingOrSelfPermission(NET_WORK_PERMISSION);
  int wifi = Permissions::checkCallingOrSelfPermission(Permissions::kAccessWifiState);
  int state = Permissions::checkCallingOrSelfPermission(Permissions::kAccessNetworkState);
  Logger::Warning("ACCESS_WIFI_STATE:" + std::to_string(wifi));
  Logger::Warning("ACCESS_NETWORK_STATE:" + std::to_string(state));
  return internet == Permissions::PERMISSION_GRANTED;
}

void NetWorkUtils::RequestNetWorkPermission() {
  if (engine::Application::platform() != engine::RuntimePlatform::Android) return;
  using engine::native::Permissions;
  if (Permissions::checkCallingOrSelfPermission(NET_WORK_PERMISSION) != Permissions::PERMISSION_GRANTED)
    Permissions::requestPermissions({NET_WORK_PERMISSION});
}

// Returns the first address in the resolver's order, whichever its family. On failure the result
// is empty and the error reads code>>message; a lookup that succeeds with no addresses leaves both
// empty.
std::string NetWorkUtils::ResolveHostNameToIP(const std::string& host, std::string& error) {
  error.clear();
  auto resolved = engine::net::Resolve(host);
  if (!resolved.ok()) {
    error = std::to_string(resolved.errorCode) + ">>" + resolved.errorMessage;
    return {};
  }
  static const char* hex = "0123456789abcdef";
  for (auto& a : resolved.addresses) {
    if (a.family == engine::net::IpAddress::Family::V4) return a.ToString();
    std::string out;
    // IPv6 is written in full, without shortening zeros: eight groups of two bytes, each byte as
    // two hex digits. Group 7 reads bytes 14 and 15, so ::1 ends in ":0001".
    for (int g = 0; g < 8; ++g) {
      if (g) out += ':';
      for (int b = 0; b < 2; ++b) {
        std::uint8_t byte = a.bytes[static_cast<std::size_t>(g * 2 + b)];
        out += hex[byte >> 4];
        out += hex[byte & 15];
      }
    }
    return out;
  }
  return {};
}

engine::Task NetWorkUtils::PingCheck(std::string hostName, std::function<void(int, const std::string&)> callback) {
  std::string error;
  std::string address = ResolveHostNameToIP(hostName, error);
  engine::net::Ping ping(address);
  // Stays -1 unless the ping finishes within kPingPolls waits of kPingPollSeconds each, so the
  // callback can tell a missing answer from a measured time.
  int time = -1;
  for (int polls = 0; !ping.isDone() && polls < kPingPolls; ++polls)
    co_await engine::WaitForSecondsRealtime(kPingPollSeconds);
  if (ping.isDone()) time = ping.time();
  // A ping error is only logged, and only if the lookup worked; the callback's text is the lookup
  // error alone.
  if (!ping.error().empty() && error.empty()) Logger::Warning("PingCheck " + hostName + " : " + ping.error());
  if (callback) callback(time, error);
}

bool NetWorkUtils::OpenNetworkDetection(bool canSkip) { return HostServices::OpenNetworkDetection(canSkip); }

}  // namespace Brennic::Net
