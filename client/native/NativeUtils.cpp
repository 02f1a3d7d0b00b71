/*
 * Passes device requests to the Java plugins and carries native events the other way, towards the
 * scripts. Device calls mostly go to one plugin class through Toolkit(), while the clipboard and
 * the notification settings have classes of their own, and vibration and the device's description
 * come from the engine. Requests with named fields travel as one JSON text. For events, Event
 * starts a message, the caller adds its fields, and CallBackToLua puts it in order and gives it to
 * SDKMgr, which delivers or keeps it. Nothing is stored here between calls.
 */
#include "client/native/NativeUtils.h"

#include <algorithm>
#include <cctype>

#include "client/base/Logger.h"
#include "client/native/SDKMgr.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/native/Device.h"
#include "engine/native/Java.h"

namespace {
using engine::native::AndroidJavaClass;
namespace plugin = engine::native::plugin;
AndroidJavaClass Toolkit() { return AndroidJavaClass(plugin::kNativeToolKit); }
}  // namespace

void NativeUtilsForAndroid::InitBattery() { Toolkit().CallStatic("initBattery"); }
float NativeUtilsForAndroid::GetBattleVal() {
  Toolkit().CallStatic("getBattery");
  return 100.f;
}
void NativeUtilsForAndroid::InitWifi() { Toolkit().CallStatic("initWifi"); }
void NativeUtilsForAndroid::GetWifiVal() { Toolkit().CallStatic("getWifiState"); }
std::string NativeUtilsForAndroid::GetContact() { return Toolkit().CallStatic<std::string>("getContact"); }
void NativeUtilsForAndroid::OpenPhoneMessage(const std::string& number, const std::string& content) {
  // Building the text with the JSON library escapes quotes and line breaks in the message, so any
  // such content still arrives as one valid object.
  nlohmann::ordered_json j;
  j["number"] = number;
  j["content"] = content;
  Toolkit().CallStatic("openPhoneMessage", j.dump());
}
void NativeUtilsForAndroid::Vibrate() { engine::native::Vibration::Vibrate(); }
std::string NativeUtilsForAndroid::GetSystemInfo() {
  std::string s = engine::native::DeviceInfo::model() + "-" + engine::native::DeviceInfo::operatingSystem();
  // remove_if moves the kept characters to the front and erase cuts off the leftover tail: "Phone
  // 7" and "OS 13" give "Phone7-OS13". The unsigned char parameter matters because isspace is
  // undefined for negative values, which non-ASCII bytes can be where char is signed.
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
  return s;
}
void NativeUtilsForAndroid::CopyToClipboard(const std::string& input) {
  AndroidJavaClass(plugin::kClipboard).CallStatic("copyTextToClipboard", input);
}
std::string NativeUtilsForAndroid::GetTextFromClipboard() {
  return AndroidJavaClass(plugin::kClipboard).CallStatic<std::string>("getTextFromClipboard");
}
bool NativeUtilsForAndroid::IsNotifyEnabled() { return Toolkit().CallStatic<bool>("isNotifyEnabled"); }
void NativeUtilsForAndroid::Jump2Notification() { Toolkit().CallStatic("jump2Notification"); }
void NativeUtilsForAndroid::GetLocation() { Toolkit().CallStatic("GetLocation"); }
void NativeUtilsForAndroid::GetSysLocation() { Toolkit().CallStatic("getSysLocation"); }
bool NativeUtilsForAndroid::IsGpsEnable() { return Toolkit().CallStatic<bool>("isGpsEnable"); }
void NativeUtilsForAndroid::OpenGPS() { Toolkit().CallStatic("openGPS"); }
void NativeUtilsForAndroid::OpenSysSetting() {
  try {
    nlohmann::ordered_json j;
    j["settings"] = "android.settings.SETTINGS";
    Toolkit().CallStatic("openSystemUI", j.dump());
  } catch (const std::exception& e) {
    Logger::Error(std::string("OpenSysSetting: ") + e.what());
  }
}
void NativeUtilsForAndroid::OpenAppDetailsSetting() { Toolkit().CallStatic("openAppDetailsSetting"); }
std::string NativeUtilsForAndroid::GetIDFA() { return Toolkit().CallStatic<std::string>("getAndroidID"); }
// Asks for the same value as GetIDFA, so the two must not be treated as independent identifiers.
std::string NativeUtilsForAndroid::GetUUID() { return Toolkit().CallStatic<std::string>("getAndroidID"); }
std::int64_t NativeUtilsForAndroid::GetFreeDiskSpace() { return Toolkit().CallStatic<std::int64_t>("GetFreeDiskSpace"); }
bool NativeUtilsForAndroid::GetOpenNotification() {
  return AndroidJavaClass(plugin::kNotification).CallStatic<bool>("OpenNotificationSetting");
}
// The bridge gets method names as plain strings that the compiler cannot check, so this spelling,
// with its three t's, must change only together with the plugin's.
void NativeUtilsForAndroid::GotoSetting() { AndroidJavaClass(plugin::kNotification).CallStatic("Gotosettting"); }

nlohmann::ordered_json NativeUtils::Event(const std::string& name) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["Method"] = name;
  return j;
}

void NativeUtils::CallBackToLua(const nlohmann::ordered_json& args) {
  try {
    // This test also guards the read of args["Method"] below: on a const JSON object, operator[]
    // needs the key to exist.
    if (!args.is_object() || !args.contains("Method")) {
      Logger::Warning("当前回调参数中找不到NativeEventConst.EVENT_ID_KEY， 回调失败！");
      return;
    }
    // A new object is built because ordered_json keeps insertion order: {"a":1,"Method":"X","b":2}
    // goes out as {"Method":"X","a":1,"b":2}.
    nlohmann::ordered_json message = nlohmann::ordered_json::object();
    message["Method"] = args["Method"];
    for (const auto& [k, v] : args.items())
      if (k != "Method") message[k] = v;
    // When the module exists it handles the event inside this call, so a standard exception from
    // its handler also ends as the warning below.
    SDKMgr::Instance()->AndroidNotifyHandle(message.dump());
  } catch (const std::exception& e) {
    Logger::Warning(e.what());
  }
}

void NativeUtils::CallBackToLua(const std::map<std::string, std::string>& args) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // Each value becomes a JSON string, so "5" reaches the scripts as text and not as a number. A
  // map without "Method" is turned away by the other overload.
  for (const auto& [k, v] : args) j[k] = v;
  CallBackToLua(j);
}
