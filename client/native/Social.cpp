// Google and Apple sign-in.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "client/base/Logger.h"
#include "client/native/AppleToolkit.h"
#include "client/native/GoogleLoginUtil.h"
#include "client/native/NativeEventConst.h"
#include "client/native/NativeUtils.h"
#include "engine/core/Application.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/native/Java.h"
#include "engine/services/SocialSdk.h"

namespace {
// Asks the activity for its SDK object on every call instead of using the one held by
// SDKForAndroid, so it does not depend on SDKUtils having been used. Off Android it returns
// silently, and no result of the sign-in comes back through this function.
void GoogleCall(const char* method) {
  if (engine::Application::platform() != engine::RuntimePlatform::Android) return;
  engine::native::AndroidJavaClass main(engine::native::plugin::kMainActivity);
  engine::native::AndroidJavaObject sdk(main.CallStatic<std::shared_ptr<engine::native::JavaObject>>("getSDkObj"));
  if (sdk.isNull()) {
    Logger::Warning(std::string("GoogleLoginUtil.") + method + ": no SDK object on the Android side");
    return;
  }
  sdk.Call(method);
}

// Tolerant of gaps: a field that is missing or not text becomes an empty string, and only an
// answer that is not an object sets error.
AppleUserInfo ParseAppleInfo(const std::string& info) {
  AppleUserInfo u;
  nlohmann::json j = nlohmann::json::parse(info, nullptr, false);
  if (!j.is_object()) {
    u.error = "the sign-in answer is not a JSON object";
    return u;
  }
  auto text = [&](const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  u.userId = text("userId");
  u.email = text("email");
  u.displayName = text("displayName");
  u.idToken = text("idToken");
  auto st = j.find("userDetectionStatus");
  // Kept within 0 to 2, so 5 becomes 2 and -1 becomes 0. A missing or non-integer status leaves
  // the struct's default.
  if (st != j.end() && st->is_number_integer()) u.userDetectionStatus = std::clamp(st->get<int>(), 0, 2);
  return u;
}

// A non-zero result means success, with info as the JSON to parse; with 0, info is itself the
// error text.
AppleUserInfo AppleAnswer(int result, const std::string& info) {
  if (result != 0) return ParseAppleInfo(info);
  AppleUserInfo u;
  u.error = info;
  return u;
}
}  // namespace

void GoogleLoginUtil::GoogleLogin() { GoogleCall("googleLogin"); }
void GoogleLoginUtil::GoogleLogout() { GoogleCall("googleLogout"); }

// Answers at once (and true) when a request of this kind is pending or there is no sign-in service:
// no slot is kept that could block later requests.
bool Apple::RefusedAtOnce(const Callback& pending, const char* busyText, const Callback& callback) {
  // The stored callback doubles as the busy mark. It is tested first, so a second request hears
  // that one is in progress before the service is even asked about.
  const char* why = pending ? busyText
                    : !engine::services::PlatformSignIn::available()
                        ? "Sign in with Apple is not available on this platform"
                        : nullptr;
  if (!why) return false;
  AppleUserInfo refused;
  refused.error = why;
  if (callback) callback(refused);
  return true;
}

void Apple::Login(Callback callback) {
  if (RefusedAtOnce(pendingLogin_, "Login called while another login is in progress", callback)) return;
  // Stored before the request goes out, so that the answer finds it even if the service replies
  // within the call.
  pendingLogin_ = std::move(callback);
  // The answer may come later, so the lambda holds a Ref instead of a bare this and drops the
  // answer when get() gives null.
  engine::Ref<Apple> self = this;
  engine::services::PlatformSignIn::RequestLogin([self](int result, const std::string& info) {
    if (Apple* a = self.get()) a->LoginCompletedCallback(result, info);
  });
}

void Apple::GetCredentialState(const std::string& userId, Callback callback) {
  if (RefusedAtOnce(pendingCredential_, "Credential state fetch called while another request is in progress", callback))
    return;
  // Has a slot of its own, so a credential check and a login may be pending at the same time.
  pendingCredential_ = std::move(callback);
  engine::Ref<Apple> self = this;
  engine::services::PlatformSignIn::RequestCredentialState(userId, [self](int result, const std::string& info) {
    if (Apple* a = self.get()) a->CredentialStateCallback(result, info);
  });
}

void Apple::LoginCompletedCallback(int result, const std::string& info) {
  // The slot is emptied before the callback runs, so the callback may start a new login without
  // being refused as busy. The explicit nullptr is needed because a move alone need not leave the
  // source empty. A repeated answer finds no callback and is ignored.
  Callback done = std::move(pendingLogin_);
  pendingLogin_ = nullptr;
  if (done) done(AppleAnswer(result, info));
}

void Apple::CredentialStateCallback(int result, const std::string& info) {
  Callback done = std::move(pendingCredential_);
  pendingCredential_ = nullptr;
  if (done) done(AppleAnswer(result, info));
}

AppleToolkit* AppleToolkit::Instance() {
  static AppleToolkit kit;
  return &kit;
}

// Android answers false whatever the sign-in service reports; elsewhere the service decides.
bool AppleToolkit::IsSupportSignIn() {
  if (engine::Application::platform() == engine::RuntimePlatform::Android) return false;
  return engine::services::PlatformSignIn::available();
}

// The same six keys are written on success and on failure, so a reader can look up each one
// without testing for it.
std::string AppleToolkit::InfoJson(const AppleUserInfo& u) {
  nlohmann::ordered_json j;
  j["userId"] = u.userId;
  j["email"] = u.email;
  j["displayName"] = u.displayName;
  j["idToken"] = u.idToken;
  j["error"] = u.error;
  j["userDetectionStatus"] = u.userDetectionStatus;
  return j.dump();
}

void AppleToolkit::Login() {
  // Refusals come through here too, so a busy or unavailable sign-in reaches the scripts as the
  // same event, with error filled in.
  Apple::Instance()->Login([](const AppleUserInfo& info) {
    Logger::Log("Sign in with Apple login has completed.");
    auto e = NativeUtils::Event(NativeEventConst::Apple_LOGIN);
    // The answer is JSON text inside the event's JSON, so the receiver has to parse "info" a
    // second time to reach its fields.
    e["info"] = InfoJson(info);
    NativeUtils::CallBackToLua(e);
  });
}
