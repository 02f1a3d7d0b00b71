/*
 * Answers calls to the app's Java plugin classes on the desktop by registering one handler per
 * class and method name in the Java bridge. Many handlers first check argument types, then return
 * a fixed value, read the shared DesktopAnswers, or pass the call on to DeviceInfo, Clipboard or
 * Application. What a phone user would answer afterwards leaves through NativeMessages, not
 * through the return value. Install has to run before the first plugin call and again after
 * Java::Reset. The answers and the table of scheduled notifications live apart from the handlers,
 * so both outlast that reset.
 */
#include "engine/native/DesktopPlugins.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/native/Device.h"
#include "engine/native/Java.h"
#include "engine/native/NativeMessages.h"

namespace engine::native {

namespace {

// Built on first use and shared by the handlers and DesktopPlugins::answers(). Handlers read it
// when they are called, not when they are defined, so a change made after Install shows in the
// next call.
DesktopAnswers& A() {
  static DesktopAnswers a;
  return a;
}

// Keyed by notification id: scheduling id 7 twice leaves one entry, with the second title.
std::map<int, std::string>& Scheduled() {
  static std::map<int, std::string> s;
  return s;
}

// The bounds check behind Str, Int and Bool. The index counts from 0, and a missing argument
// raises the same kind of exception as one of the wrong type. The returned reference points into
// args and lives no longer than they do.
const JavaValue& Arg(const JavaArgs& args, std::size_t i, const char* method) {
  if (i >= args.size())
    throw JavaException(std::string("java.lang.IllegalArgumentException: ") + method + " takes more arguments");
  return args[i];
}
// A null argument passes as empty text, just as FromJava reads a null string answer, while a
// number or boolean is rejected. The message counts from 1, so a bad value at index 2 is reported
// as argument 3. Handlers that drop the result call this for the check alone.
std::string Str(const JavaArgs& args, std::size_t i, const char* method) {
  const JavaValue& v = Arg(args, i, method);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (std::holds_alternative<std::monostate>(v)) return {};
  throw JavaException(std::string("java.lang.IllegalArgumentException: ") + method + " argument " +
                      std::to_string(i + 1) + " must be a string");
}
// Takes the 32-bit alternative only: a 64-bit value is refused even when it would fit, and so is
// null.
std::int32_t Int(const JavaArgs& args, std::size_t i, const char* method) {
  if (auto* v = std::get_if<std::int32_t>(&Arg(args, i, method))) return *v;
  throw JavaException(std::string("java.lang.IllegalArgumentException: ") + method + " argument " +
                      std::to_string(i + 1) + " must be an int");
}
bool Bool(const JavaArgs& args, std::size_t i, const char* method) {
  if (auto* v = std::get_if<bool>(&Arg(args, i, method))) return *v;
  throw JavaException(std::string("java.lang.IllegalArgumentException: ") + method + " argument " +
                      std::to_string(i + 1) + " must be a boolean");
}

// Defines a static method that only records the call (the bridge records every call) and checks
// that it got `strings` string arguments.
void Recorded(const char* cls, const char* method, std::size_t strings = 0) {
  // The lambda copies the method pointer, not its characters, so callers must pass text that
  // outlives the handler, as string literals do. Arguments past the checked ones are ignored. The
  // bridge records before it calls the handler, so a call that fails the check is still on record.
  Java::DefineStatic(cls, method, [method, strings](const JavaArgs& a) -> JavaValue {
    for (std::size_t i = 0; i < strings; ++i) Str(a, i, method);
    return {};
  });
}

void DefineNativeToolKit() {
  const char* c = plugin::kNativeToolKit;
  // Handlers capture this by value because they stay in the bridge after this function has
  // returned.
  auto later = [](const std::string& method, const std::string& arg) {
    NativeMessages::Send("NativeToolkit", method, arg);
  };
  Java::DefineStatic(c, "pickImageFromGallery", [later](const JavaArgs& a) -> JavaValue {
    Str(a, 0, "pickImageFromGallery");
    // The path is sent whatever it holds: with the default answers the scene object receives
    // "Cancelled", so it hears back even when nothing was picked.
    later("OnPickImage", A().pickedImagePath);
    return {};
  });
  Java::DefineStatic(c, "takeCameraShot", [later](const JavaArgs& a) -> JavaValue {
    Str(a, 0, "takeCameraShot");
    later("OnCameraFinished", A().pickedImagePath);
    return {};
  });
  Java::DefineStatic(c, "pickContact", [later](const JavaArgs&) -> JavaValue {
    // Unlike the image handlers, an empty answer sends no message at all.
    if (!A().pickedContactJson.empty()) later("OnPickContactFinished", A().pickedContactJson);
    return {};
  });
  Recorded(c, "sendEmail", 6);
  Java::DefineStatic(c, "showConfirm", [later](const JavaArgs& a) -> JavaValue {
    // All four texts are checked before the log line and the answer, so a call with three
    // arguments throws and sends nothing.
    for (std::size_t i = 0; i < 4; ++i) Str(a, i, "showConfirm");
    Log::Info("Native confirm dialog: " + Str(a, 0, "showConfirm") + " / " + Str(a, 1, "showConfirm"));
    if (!A().dialogAnswer.empty()) later("OnDialogPress", A().dialogAnswer);
    return {};
  });
  Java::DefineStatic(c, "showAlert", [later](const JavaArgs& a) -> JavaValue {
    for (std::size_t i = 0; i < 3; ++i) Str(a, i, "showAlert");
    Log::Info("Native alert dialog: " + Str(a, 0, "showAlert") + " / " + Str(a, 1, "showAlert"));
    // An alert has one button: any answer presses it.
    if (!A().dialogAnswer.empty()) later("OnDialogPress", "Yes");
    return {};
  });
  Java::DefineStatic(c, "rateThisApp", [later](const JavaArgs& a) -> JavaValue {
    for (std::size_t i = 0; i < 5; ++i) Str(a, i, "rateThisApp");
    // Separate from dialogAnswer: setting that one answers confirms and alerts but leaves the
    // rating dialog silent.
    if (!A().rateAnswer.empty()) later("OnRatePress", A().rateAnswer);
    return {};
  });
  Java::DefineStatic(c, "getLocale", [](const JavaArgs&) -> JavaValue {
    const char* env = std::getenv("LANG");
    std::string l = env ? env : "";
    auto us = l.find('_');
    // Takes the two characters after the underscore: in "de_DE.UTF-8" it is at index 2 and the
    // length is 11, so substr(3, 2) gives "DE". The length test makes sure two characters are
    // there; "C" or an unset LANG falls through to "US".
    if (us != std::string::npos && l.size() >= us + 3) return l.substr(us + 1, 2);
    return std::string("US");
  });
  Java::DefineStatic(c, "getLanuageCode",
                     [](const JavaArgs&) -> JavaValue { return engine::Application::systemLanguage(); });
  Java::DefineStatic(c, "scheduleLocalNotification", [](const JavaArgs& a) -> JavaValue {
    const char* m = "scheduleLocalNotification";
    std::string title = Str(a, 0, m);
    Str(a, 1, m);
    int id = Int(a, 2, m);
    Int(a, 3, m);
    Str(a, 4, m);
    Bool(a, 5, m);
    Str(a, 6, m);
    Str(a, 7, m);
    // Reached only when all eight arguments have passed their checks, so a rejected call leaves
    // the table as it was.
    Scheduled()[id] = title;
    return {};
  });
  Java::DefineStatic(c, "clearLocalNotification", [](const JavaArgs& a) -> JavaValue {
    // Erasing an id that is not scheduled does nothing and raises no error.
    Scheduled().erase(Int(a, 0, "clearLocalNotification"));
    return {};
  });
  Java::DefineStatic(c, "clearAllLocalNotifications", [](const JavaArgs&) -> JavaValue {
    Scheduled().clear();
    return {};
  });
  Java::DefineStatic(c, "wasLaunchedFromNotification",
                     [](const JavaArgs&) -> JavaValue { return A().launchedFromNotification; });
  Recorded(c, "downloadApp", 2);
  Recorded(c, "installApk", 1);
  Java::DefineStatic(c, "getAPILevel", [](const JavaArgs&) -> JavaValue { return std::int32_t{A().apiLevel}; });
  Recorded(c, "initBattery");
  Java::DefineStatic(c, "getBattery", [](const JavaArgs&) -> JavaValue { return std::int32_t{100}; });
  Recorded(c, "initWifi");
  Java::DefineStatic(c, "getWifiState", [](const JavaArgs&) -> JavaValue { return std::int32_t{4}; });
  // Hands the contact back directly, as "" when none is set, where pickContact sends it as a
  // message.
  Java::DefineStatic(c, "getContact", [](const JavaArgs&) -> JavaValue { return A().pickedContactJson; });
  Java::DefineStatic(c, "openPhoneMessage", [](const JavaArgs& a) -> JavaValue {
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object. Bad JSON and a valid array such as [1] therefore both end in a JavaException, the
    // type the bridge raises, and not in one from the JSON library.
    nlohmann::json j = nlohmann::json::parse(Str(a, 0, "openPhoneMessage"), nullptr, false);
    if (!j.is_object()) throw JavaException("org.json.JSONException: openPhoneMessage takes a JSON object");
    return {};
  });
  Java::DefineStatic(c, "isNotifyEnabled", [](const JavaArgs&) -> JavaValue { return A().notifyEnabled; });
  Recorded(c, "jump2Notification");
  Recorded(c, "GetLocation");
  Recorded(c, "getSysLocation");
  Java::DefineStatic(c, "isGpsEnable", [](const JavaArgs&) -> JavaValue { return A().gpsEnabled; });
  Recorded(c, "openGPS");
  Java::DefineStatic(c, "openSystemUI", [](const JavaArgs& a) -> JavaValue {
    nlohmann::json j = nlohmann::json::parse(Str(a, 0, "openSystemUI"), nullptr, false);
    // Only the presence of the key counts: {"settings": null} is accepted, while {} and unparsable
    // text throw.
    if (!j.is_object() || !j.contains("settings"))
      throw JavaException("android.content.ActivityNotFoundException: no activity for " + Str(a, 0, "openSystemUI"));
    return {};
  });
  Recorded(c, "openAppDetailsSetting");
  Java::DefineStatic(c, "getAndroidID", [](const JavaArgs&) -> JavaValue { return DeviceInfo::deviceId(); });
  Java::DefineStatic(c, "GetFreeDiskSpace", [](const JavaArgs&) -> JavaValue {
    // Answered as a 64-bit value, so the caller has to ask for std::int64_t; asking for an int
    // raises a ClassCastException. A path that cannot be queried answers -1.
    return std::int64_t{DeviceInfo::freeDiskSpace(engine::Application::persistentDataPath())};
  });
}

void DefineOthers() {
  Java::DefineStatic(plugin::kClipboard, "copyTextToClipboard", [](const JavaArgs& a) -> JavaValue {
    Clipboard::SetText(Str(a, 0, "copyTextToClipboard"));
    return {};
  });
  Java::DefineStatic(plugin::kClipboard, "getTextFromClipboard",
                     [](const JavaArgs&) -> JavaValue { return Clipboard::GetText(); });
  Java::DefineStatic(plugin::kNotification, "OpenNotificationSetting",
                     [](const JavaArgs&) -> JavaValue { return A().notifyEnabled; });
  Recorded(plugin::kNotification, "Gotosettting");

  // LINE: an object per log-in; the class-wide currentActivity is the one log-out uses.
  Java::DefineConstructor(plugin::kLineSdk, [](JavaObject&, const JavaArgs&) {});
  Java::DefineMethod(plugin::kLineSdk, "LineLogin", [](JavaObject&, const JavaArgs&) -> JavaValue { return {}; });
  Java::DefineMethod(plugin::kLineSdk, "LineLogout", [](JavaObject&, const JavaArgs&) -> JavaValue { return {}; });
  // Made directly and not through Java::Create, so the constructor handler does not run and no
  // "<init>" call is recorded. Reads of the field share this one object.
  Java::SetStaticField(plugin::kLineSdk, "currentActivity", std::make_shared<JavaObject>(plugin::kLineSdk));

  Java::DefineStatic(plugin::kFixAndroidO, "TryFix", [](const JavaArgs& a) -> JavaValue {
    Bool(a, 0, "TryFix");
    return A().fixAndroidO;
  });
  Java::DefineStatic(plugin::kUtil, "getSystemLanguage",
                     [](const JavaArgs&) -> JavaValue { return engine::Application::systemLanguage(); });

  const char* s = plugin::kShare;
  Java::DefineStatic(s, "InitFacebookShare", [](const JavaArgs&) -> JavaValue { return true; });
  Recorded(s, "facebookImageShareUrl", 1);
  Recorded(s, "facebookImageShareLocal", 1);
  Recorded(s, "fecebookVideoShare", 1);
  Recorded(s, "facebookTextShare", 2);
  Recorded(s, "ShareBySystem", 1);
  Recorded(s, "ShareToApp", 1);
  Java::DefineStatic(s, "IsInstalled", [](const JavaArgs& a) -> JavaValue {
    return A().installedPackages.count(Str(a, 0, "IsInstalled")) > 0;
  });

  Java::DefineStatic(plugin::kMainActivity, "getSDkObj", [](const JavaArgs&) -> JavaValue {
    // A null pointer of the object type reaches the caller as a null handle. A class named here
    // must already be defined, or Create throws ClassNotFoundException; Create also adds an
    // "<init>" record after the one for getSDkObj.
    if (A().channelSdkClass.empty()) return std::shared_ptr<JavaObject>();
    return Java::Create(A().channelSdkClass, {});
  });
  Java::DefineClass(plugin::kMain);
  // The push service of the app package: started, alias and tags (each a text).
  Recorded(plugin::kMain, "StartPushService");
  Recorded(plugin::kMain, "SetAlias", 1);
  Recorded(plugin::kMain, "SetTags", 1);
  Recorded(plugin::kMain, "DeleteTag", 1);
  Java::DefineStatic(plugin::kGoogleScore, "GoScorePage", [](const JavaArgs& a) -> JavaValue {
    Str(a, 0, "GoScorePage");
    return A().scorePageAnswer;
  });
}

}  // namespace

// Can be repeated: each definition replaces the one under the same name, and neither the answers
// nor the scheduled notifications change.
void DesktopPlugins::Install() {
  DefineNativeToolKit();
  DefineOthers();
}

DesktopAnswers& DesktopPlugins::answers() { return A(); }
const std::map<int, std::string>& DesktopPlugins::scheduledNotifications() { return Scheduled(); }
// Assigns into the existing objects, so references taken earlier from answers() and
// scheduledNotifications() stay valid and show the reset contents. Handlers and recorded calls are
// left alone.
void DesktopPlugins::Reset() {
  A() = DesktopAnswers{};
  Scheduled().clear();
}

}  // namespace engine::native
