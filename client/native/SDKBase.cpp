/*
 * Carries the static SDKUtils requests to one SDK object, made on demand, and from there over the
 * Java bridge. Channel requests such as login or logout meet in Dispatch, which checks the Java
 * object, reads the thread flag and then calls or posts. Sharing, the install check, the language
 * and the rating page call static Java methods instead, so they need no channel object and ignore
 * the flag. The SDK pointer and g_made are the shared state; they change together in sdk() and
 * Reset.
 */
#include "client/native/SDKBase.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

#include "client/base/Logger.h"
#include "client/native/NativeEventConst.h"
#include "client/native/NativeUtils.h"
#include "client/native/SDKMgr.h"
#include "engine/core/Application.h"
#include "engine/native/DesktopPlugins.h"

namespace {
namespace plugin = engine::native::plugin;
using engine::native::AndroidJavaClass;

// Whether the request asks for the UI thread; text that is not a JSON object is an error.
bool WantsUiThread(const std::string& jsonData) {
  // With exceptions switched off, bad text gives a discarded value, which is not an object either,
  // so the one check below covers both cases.
  nlohmann::json j = nlohmann::json::parse(jsonData, nullptr, false);
  if (!j.is_object()) throw std::invalid_argument("a channel SDK request must be a JSON object: " + jsonData);
  auto it = j.find("_runOnUiThread");
  if (it == j.end()) return false;
  // Accepts the flag as a JSON boolean or as text: true dumps to "true" and matches, as does the
  // string "true", while 1 or "True" means no.
  std::string v = it->is_string() ? it->get<std::string>() : it->dump();
  return v == "true";
}
}  // namespace

// The channel object is fetched once, here. If the answer is null, requests keep failing with
// their warnings until SDKUtils::Reset leads to a new SDKForAndroid.
SDKForAndroid::SDKForAndroid() : javaClass(plugin::kMainActivity) {
  javaObj = engine::native::AndroidJavaObject(
      javaClass.CallStatic<std::shared_ptr<engine::native::JavaObject>>("getSDkObj"));
}

// The null check comes before the JSON is read, so without a channel object even malformed text
// gives just the warning and -1. With answers false the Java result is not asked for and 0 only
// says that the call was made.
int SDKForAndroid::Dispatch(const char* method, const char* nullWarning, const std::string& jsonData, bool answers) {
  if (javaObj.isNull()) {
    Logger::Warning(nullWarning);
    return -1;
  }
  if (WantsUiThread(jsonData)) {
    // The runnable may run after this function has returned, so it owns copies of the object
    // handle and both texts and does not touch this SDKForAndroid, which Reset may have destroyed
    // by then.
    engine::native::AndroidJavaObject obj = javaObj;
    std::string name = method, data = jsonData;
    javaObj.Call("runOnUiThread", engine::native::JavaRunnable([obj, name, data] {
                   // The requester is no longer waiting when this runs, so an error is logged here
                   // instead of being thrown into the UI thread's loop.
                   try {
                     obj.Call(name, data);
                   } catch (const std::exception& e) {
                     Logger::Error("SDKForAndroid." + name + " on the UI thread: " + e.what());
                   }
                 }));
    // Here 0 means posted, not succeeded: InitSDK's caller does not get the Java answer on this
    // path.
    return 0;
  }
  if (answers) return javaObj.Call<std::int32_t>(method, jsonData);
  javaObj.Call(method, jsonData);
  return 0;
}

int SDKForAndroid::InitSDK(const std::string& d) {
  return Dispatch("Init", "[SDKForAndroid.Init]javaObj is null!", d, true);
}
void SDKForAndroid::Login(const std::string& d) { Dispatch("Login", "[SDKForAndroid.Login]javaObj is null!", d, false); }
void SDKForAndroid::Logout(const std::string& d) {
  Dispatch("Logout", "[SDKForAndroid.LogOut]javaObj is null!", d, false);
}
void SDKForAndroid::SubmitExtendData(const std::string& d) {
  Dispatch("SubmitExtendData", "[SDKForAndroid.SubmitExtendData]javaObj is null!", d, false);
}
void SDKForAndroid::CreateFloatButton(const std::string& d) {
  Dispatch("CreateFloatButton", "[SDKForAndroid.CreateFloatButton]javaObj is null!", d, false);
}
void SDKForAndroid::DestoryFloatButton(const std::string& d) {
  Dispatch("DestoryFloatButton", "[SDKForAndroid.DestoryFloatButton]javaObj is null!", d, false);
}
void SDKForAndroid::ExitGame(const std::string& d) {
  Dispatch("ExitGame", "[SDKForAndroid.ExitGame]javaObj is null!", d, false);
}
void SDKForAndroid::Contact(const std::string& d) {
  Dispatch("Contact", "[SDKForAndroid.Contact]javaObj is null!", d, false);
}
void SDKForAndroid::ShareBySystem(const std::string& d) { AndroidJavaClass(plugin::kShare).CallStatic("ShareBySystem", d); }
void SDKForAndroid::ShareToApp(const std::string& d) { AndroidJavaClass(plugin::kShare).CallStatic("ShareToApp", d); }
bool SDKForAndroid::IsInstalled(const std::string& p) {
  return AndroidJavaClass(plugin::kShare).CallStatic<bool>("IsInstalled", p);
}
std::string SDKForAndroid::GetSystemLanguage() {
  return AndroidJavaClass(plugin::kUtil).CallStatic<std::string>("getSystemLanguage");
}
// The id passed in is ignored; the running application's own identifier goes to the store call.
void SDKForAndroid::GotoScorePage(const std::string&) {
  std::string answer = FpSDK.CallStatic<std::string>("GoScorePage", engine::Application::identifier());
  if (answer != "false") return;
  INativeModule* module = SDKMgr::nativeMoudle();
  if (!module) {
    Logger::Warning("SDKForAndroid.GotoScorePage: the native module is not ready; GoogleScoreReply dropped");
    return;
  }
  // Goes straight to the module and not through NativeUtils::CallBackToLua, so this event never
  // enters SDKMgr's waiting queue.
  module->NotifyHandle(NativeUtils::Event(NativeEventConst::GOOGLESCORE_REPLY).dump());
}

namespace {
std::unique_ptr<SDKBase>& Sdk() {
  static std::unique_ptr<SDKBase> s;
  return s;
}
// Kept apart from the pointer because off Android the pointer stays null; the flag then records
// that the choice has already been made.
bool g_made = false;
// ExitGame is not part of SDKBase, so it needs the concrete type. The cast gives null when there
// is no SDK, and the request then does nothing.
SDKForAndroid* AndroidSdk() { return dynamic_cast<SDKForAndroid*>(SDKUtils::sdk()); }
}  // namespace

SDKBase* SDKUtils::sdk() {
  if (!g_made) {
    // Set before the object is built: if the constructor throws, later calls return null and do
    // not try again until Reset.
    g_made = true;
    if (engine::Application::platform() == engine::RuntimePlatform::Android) Sdk() = std::make_unique<SDKForAndroid>();
  }
  return Sdk().get();
}
// Gives -1 both when there is no SDK and when the channel object is null, so callers cannot tell
// these apart by the number.
int SDKUtils::InitSDK(const std::string& d) { return sdk() ? sdk()->InitSDK(d) : -1; }
void SDKUtils::Login(const std::string& d) {
  if (sdk()) sdk()->Login(d);
}
void SDKUtils::Logout(const std::string& d) {
  if (sdk()) sdk()->Logout(d);
}
void SDKUtils::SubmitExtendData(const std::string& d) {
  if (sdk()) sdk()->SubmitExtendData(d);
}
void SDKUtils::Contact(const std::string& d) {
  if (sdk()) sdk()->Contact(d);
}
void SDKUtils::CreateFloatButton(const std::string& d) {
  if (sdk()) sdk()->CreateFloatButton(d);
}
void SDKUtils::DestoryFloatButton(const std::string& d) {
  if (sdk()) sdk()->DestoryFloatButton(d);
}
void SDKUtils::ExitGame(const std::string& d) {
  if (auto* a = AndroidSdk()) a->ExitGame(d);
}
// SDKForAndroid does not override this or CustomShare, so both end in the empty defaults of
// SDKBase.
void SDKUtils::SetDebugLevel(int level) {
  if (sdk()) sdk()->SetDebugLevel(level);
}
void SDKUtils::ShareBySystem(const std::string& d) {
  if (sdk()) sdk()->ShareBySystem(d);
}
void SDKUtils::ShareToApp(const std::string& d) {
  if (sdk()) sdk()->ShareToApp(d);
}
void SDKUtils::CustomShare(const std::string& t) {
  if (sdk()) sdk()->CustomShare(t);
}
void SDKUtils::GotoScorePage(const std::string& id) {
  if (sdk()) sdk()->GotoScorePage(id);
}
std::string SDKUtils::GetSystemLanguage() { return sdk() ? sdk()->GetSystemLanguage() : ""; }
std::string SDKUtils::GetDeviceUUID() { return sdk() ? sdk()->GetDeviceUUID() : ""; }
// Without an SDK the answer is true, the same as SDKBase's default, so "installed" is what callers
// see off Android.
bool SDKUtils::IsInstalled(const std::string& p) { return sdk() ? sdk()->IsInstalled(p) : true; }
// Both parts must be cleared: with g_made still set, sdk() would go on returning null. Pointers
// obtained from sdk() earlier are invalid afterwards.
void SDKUtils::Reset() {
  Sdk().reset();
  g_made = false;
}
