// Simple device calls for scripts and host code, and CallBackToLua, the one way host code raises
// a native event. The facade always uses the phone's implementation, NativeUtilsForAndroid, which
// calls the app's plugin classes through the Java-object bridge (a fresh class handle per call);
// the plugins' errors reach the caller, except where said.
#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class NativeUtilsForAndroid {
 public:
  static void InitBattery();
  static float GetBattleVal();
  static void InitWifi();
  static void GetWifiVal();
  static std::string GetContact();
  static void OpenPhoneMessage(const std::string& number, const std::string& content);
  static void Vibrate();
  static std::string GetSystemInfo();
  static void CopyToClipboard(const std::string& input);
  static std::string GetTextFromClipboard();
  static bool IsNotifyEnabled();
  static void Jump2Notification();
  static void GetLocation();
  static void GetSysLocation();
  static bool IsGpsEnable();
  static void OpenGPS();
  static void OpenSysSetting();
  static void OpenAppDetailsSetting();
  static std::string GetIDFA();
  static std::string GetUUID();
  static std::int64_t GetFreeDiskSpace();
  static bool GetOpenNotification();
  static void GotoSetting();
};

class NativeUtils {
 public:
  using Impl = NativeUtilsForAndroid;
  static void InitBattery() { Impl::InitBattery(); }
  // Always 100: the plugin's battery answer is not read.
  static float GetBattleVal() { return Impl::GetBattleVal(); }
  static void InitWifi() { Impl::InitWifi(); }
  static void GetWifiVal() { Impl::GetWifiVal(); }
  static std::string GetContact() { return Impl::GetContact(); }
  // The plugin gets one JSON text {"number": ..., "content": ...}.
  static void OpenPhoneMessage(const std::string& number, const std::string& content) {
    Impl::OpenPhoneMessage(number, content);
  }
  static void TakePhoto() {}
  static void LocalPhoto() {}
  static void Vibrate() { Impl::Vibrate(); }
  // Device model + "-" + operating system, every blank removed.
  static std::string GetSystemInfo() { return Impl::GetSystemInfo(); }
  static void CopyToClipboard(const std::string& input) { Impl::CopyToClipboard(input); }
  static std::string GetTextFromClipboard() { return Impl::GetTextFromClipboard(); }
  static bool IsNotifyEnabled() { return Impl::IsNotifyEnabled(); }
  static void Jump2Notification() { Impl::Jump2Notification(); }
  static void GetLocation() { Impl::GetLocation(); }
  static void GetSysLocation() { Impl::GetSysLocation(); }
  static bool IsGpsEnable() { return Impl::IsGpsEnable(); }
  static void OpenGPS() { Impl::OpenGPS(); }
  // The system's settings screen; an error is logged, not passed on.
  static void OpenSysSetting() { Impl::OpenSysSetting(); }
  static void OpenAppDetailsSetting() { Impl::OpenAppDetailsSetting(); }
  static std::string GetIDFA() { return Impl::GetIDFA(); }
  static std::string GetUUID() { return Impl::GetUUID(); }
  static std::int64_t GetFreeDiskSpace() { return Impl::GetFreeDiskSpace(); }
  static bool GetOpenNotification() { return Impl::GetOpenNotification(); }
  static void GotoSetting() { Impl::GotoSetting(); }

  // Raises a native event: args must hold "Method" (otherwise a warning and nothing else); the
  // text is written with "Method" first, then the other members in their order, and handed to
  // SDKMgr::AndroidNotifyHandle. Errors are logged as warnings, never passed on.
  static void CallBackToLua(const nlohmann::ordered_json& args);
  // The same from a map of texts (the members then come in name order after "Method").
  static void CallBackToLua(const std::map<std::string, std::string>& args);
  // An event message with only its name: {"Method": name}; add members in their order.
  static nlohmann::ordered_json Event(const std::string& name);
};
