// Reachability helpers of the shell: the engine's reachability flag, the app's network
// permission, host-name resolution, a timed ping, and the network-detection view.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Task.h"

namespace Brennic::Net {

class NetWorkUtils {
 public:
  static inline const std::string NET_WORK_PERMISSION = "android.permission.INTERNET";
  // The well-known public host the detection view pings after the update server (the build
  // setting "reachabilityHost" of player.json).
  static inline std::string PublicReachabilityHost = "www.google.com";

  // How often PingCheck looks at the ping, and how many looks after the first it waits for.
  static constexpr double kPingPollSeconds = 0.1;
  static constexpr int kPingPolls = 50;

  // True when the engine reports carrier data or a local network.
  static bool IsConnectedNetwork();
  // Android: whether the app holds NET_WORK_PERMISSION (asked of the native side), logging the
  // Wi-Fi and network-state permissions' answers as warnings "ACCESS_WIFI_STATE:<n>" and
  // "ACCESS_NETWORK_STATE:<n>" (0 granted, -1 not). Other platforms have no such permission: true.
  static bool HasNetWorkPermission();
  // Android: asks the user for NET_WORK_PERMISSION when the app does not hold it. Other
  // platforms: nothing to ask for.
  static void RequestNetWorkPermission();
  // The first IPv4 (dotted decimal) or IPv6 (eight groups of four lower-case hex digits) address
  // of host, or "" with error = "<socket error code>>><message>" when resolution failed.
  static std::string ResolveHostNameToIP(const std::string& host, std::string& error);
  // Resolves and pings hostName, then calls callback(time in ms or -1, resolution error).
  static engine::Task PingCheck(std::string hostName, std::function<void(int, const std::string&)> callback);
  // Puts the detection view (template PokerConst::NetDetectionViewPath) under the UI root; skip is
  // offered only with canSkip. False (logged) when the view cannot be made.
  static bool OpenNetworkDetection(bool canSkip);
};

}  // namespace Brennic::Net
