// Whether the desktop counts as online, for Application::internetReachability. Automatic mode
// looks for a network interface other than loopback that is up, running and has an address;
// a forced setting (tests, the player) wins over what the interfaces say.
#pragma once
#include "engine/core/Application.h"

namespace engine::net {

enum class ReachabilitySetting { Automatic, None, LocalNetwork, CarrierData };

class Reachability {
 public:
  // Makes Current() the application's reachability provider.
  static void Install();
  static NetworkReachability Current();
  static void Force(ReachabilitySetting setting);
  static ReachabilitySetting setting();
  static bool HasUsableInterface();
};

}  // namespace engine::net
