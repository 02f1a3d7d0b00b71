// Sign in with Apple. The Apple component (scene object "Apple") keeps at most one pending log-in
// and one pending credential query; a second request while one is pending fails at once with its
// error. Where the platform has no sign-in service (Android, the desktop) a request answers at
// once with an error and keeps no pending slot, so a later request is not blocked by it.
// AppleToolkit raises "OnAppleLogin" with "info", the user info as a JSON object.
#pragma once
#include <functional>
#include <string>

#include "client/base/SingletonComponent.h"

struct AppleUserInfo {
  std::string userId, email, displayName, idToken, error;
  int userDetectionStatus = 1;  // LikelyReal 0, Unknown 1, Unsupported 2
};

class Apple final : public SingletonComponent<Apple> {
 public:
  static constexpr const char* kTypeName = "Apple";
  std::string TypeName() const override { return "Apple"; }
  bool WantsUpdate() const override { return false; }
  using Callback = std::function<void(const AppleUserInfo& info)>;

  void Login(Callback callback);
  void GetCredentialState(const std::string& userId, Callback callback);
  // The platform's completion: non-zero result: `info` is the user info (a JSON object text);
  // zero: `info` is the error text.
  void LoginCompletedCallback(int result, const std::string& info);
  void CredentialStateCallback(int result, const std::string& info);
  bool loginPending() const { return static_cast<bool>(pendingLogin_); }

 private:
  static bool RefusedAtOnce(const Callback& pending, const char* busyText, const Callback& callback);
  Callback pendingLogin_, pendingCredential_;
};

class AppleToolkit {
 public:
  static AppleToolkit* Instance();
  static bool IsSupportSignIn();
  static void Login();
  void ToLogin() { Login(); }
  static std::string InfoJson(const AppleUserInfo& info);
};
