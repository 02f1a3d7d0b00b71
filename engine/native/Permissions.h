// The app's permissions on the phone side, as the desktop answers them. The desktop holds a table
// of granted permissions: the network ones (INTERNET, ACCESS_WIFI_STATE, ACCESS_NETWORK_STATE) are
// granted at start, as an installed app holds them; tests and the player's settings revoke or
// grant others. A permission request is recorded and answered as a user tapping "allow" would
// (grant), unless the desktop was told to deny.
#pragma once
#include <string>
#include <vector>

namespace engine::native {

class Permissions {
 public:
  static constexpr int PERMISSION_GRANTED = 0;
  static constexpr int PERMISSION_DENIED = -1;
  static inline const char* const kInternet = "android.permission.INTERNET";
  static inline const char* const kAccessWifiState = "android.permission.ACCESS_WIFI_STATE";
  static inline const char* const kAccessNetworkState = "android.permission.ACCESS_NETWORK_STATE";

  // PERMISSION_GRANTED when the app holds the permission, PERMISSION_DENIED otherwise.
  static int checkCallingOrSelfPermission(const std::string& name);
  // The system's permission dialog: records the request, then grants each name unless the
  // desktop answers "deny".
  static void requestPermissions(const std::vector<std::string>& names);

  static void Grant(const std::string& name);
  static void Revoke(const std::string& name);
  // How the desktop answers requests from now on (true: allow, the default).
  static void set_allowRequests(bool allow);
  // Every request made so far, one list of names per request, oldest first.
  static std::vector<std::vector<std::string>> requests();
  // Back to the table at start: the network permissions granted, nothing requested, requests allowed.
  static void Reset();
};

}  // namespace engine::native
