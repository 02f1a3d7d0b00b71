// Google sign-in and sign-out through the Android side's SDK object (MainActivity.getSDkObj); the
// answer comes later as a native event message of the plugin's own. Without that object (none on
// the desktop unless a channel SDK is configured) a warning is logged and nothing else happens.
#pragma once

class GoogleLoginUtil {
 public:
  static void GoogleLogin();
  static void GoogleLogout();
};
