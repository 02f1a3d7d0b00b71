// The Android-side plugin classes of the app package, as the desktop answers them through the
// Java-object bridge (Java.h). What a phone's user or system would answer is set in
// DesktopAnswers; answers that come later (a picked image, a dialog button) are native messages
// to the named scene objects, delivered on the next frame, as on the phone.
#pragma once
#include <map>
#include <set>
#include <string>

namespace engine::native {

namespace plugin {
inline const char* const kNativeToolKit = "com.corvalith.nativetoolkit.NativeToolKitCtr";
inline const char* const kClipboard = "com.quillon.util.ClipboardTools";
inline const char* const kNotification = "com.quillon.util.NotifiCationUtil";
inline const char* const kLineSdk = "com.brennic.sdk.LineSDK";
inline const char* const kFixAndroidO = "com.corvalith.nativetoolkit.FixAndroidOCrash";
inline const char* const kUtil = "com.quillon.util.Util";
inline const char* const kShare = "com.quillon.social.Share";
inline const char* const kMainActivity = "com.corvalith.nativetoolkit.MainActivity";
inline const char* const kMain = "com.corvalith.nativetoolkit.Main";
inline const char* const kGoogleScore = "com.zantrek.play.sdk.GoogleScore";
}  // namespace plugin

struct DesktopAnswers {
  // The native confirm/alert dialogs: "" leaves them unanswered (the user walked away); "Yes" or
  // "No" answers each one on the next frame (the player's --auto-dialog sets it).
  std::string dialogAnswer;
  std::string rateAnswer;                   // the rating dialog's answer; "" none
  std::string pickedImagePath = "Cancelled";  // the gallery's and the camera's answer
  std::string pickedContactJson;            // "" none
  int apiLevel = 30;
  bool notifyEnabled = true;
  bool gpsEnabled = true;
  bool launchedFromNotification = false;
  bool fixAndroidO = true;
  std::string scorePageAnswer = "false";  // no store on the desktop: the page cannot open
  std::set<std::string> installedPackages;
  // The class whose new object MainActivity.getSDkObj answers; "" answers null (no channel SDK).
  std::string channelSdkClass;
};

class DesktopPlugins {
 public:
  // Defines every plugin class in the bridge (again after Java::Reset).
  static void Install();
  static DesktopAnswers& answers();
  // Local notifications scheduled and not cleared: id -> title.
  static const std::map<int, std::string>& scheduledNotifications();
  // Back to the answers above and nothing scheduled.
  static void Reset();
};

}  // namespace engine::native
