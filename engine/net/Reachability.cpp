/*
 * Tells the application whether it counts as online. Install registers Current as the provider;
 * Current answers from the forced setting if there is one, and otherwise scans the network
 * interfaces on each call.
 */
#include "engine/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <atomic>

namespace engine::net {

namespace {
// Atomic, so Force may be called on one thread while Current runs on another.
std::atomic<int> g_setting{static_cast<int>(ReachabilitySetting::Automatic)};
}

void Reachability::Install() { Application::SetReachabilityProvider(&Reachability::Current); }

void Reachability::Force(ReachabilitySetting setting) { g_setting.store(static_cast<int>(setting)); }

ReachabilitySetting Reachability::setting() { return static_cast<ReachabilitySetting>(g_setting.load()); }

NetworkReachability Reachability::Current() {
  switch (setting()) {
    case ReachabilitySetting::None: return NetworkReachability::NotReachable;
    case ReachabilitySetting::LocalNetwork: return NetworkReachability::ReachableViaLocalAreaNetwork;
    case ReachabilitySetting::CarrierData: return NetworkReachability::ReachableViaCarrierDataNetwork;
    case ReachabilitySetting::Automatic: break;
  }
  return HasUsableInterface() ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

bool Reachability::HasUsableInterface() {
  ifaddrs* list = nullptr;
  // If the interfaces cannot be listed, the answer is offline.
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // An interface without an address is listed with a null pointer here.
    if (!i->ifa_addr) continue;
    int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = i->ifa_flags;
    // All three conditions must hold for the same entry; the first that passes ends the loop.
    found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return found;
}

}  // namespace engine::net
