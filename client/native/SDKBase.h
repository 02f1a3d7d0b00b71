// The channel SDK layer: SDKBase has a do-nothing default for every request; SDKForAndroid hands
// each one, as a JSON text, to the channel SDK object of the Android side (MainActivity.getSDkObj,
// which may be null: then each request logs its warning and does nothing). A request whose JSON
// has "_runOnUiThread" = "true" runs later on the phone's UI thread and InitSDK answers 0 at once.
// Text that is not a JSON object fails the request with std::invalid_argument.
#pragma once
#include <string>

#include "engine/native/Java.h"

class SDKBase {
 public:
  virtual ~SDKBase() = default;
  virtual void SetDebugLevel(int) {}
  virtual int InitSDK(const std::string&) { return -1; }
  virtual void Login(const std::string&) {}
  virtual void Logout(const std::string&) {}
  virtual void SubmitExtendData(const std::string&) {}
  virtual void CreateFloatButton(const std::string&) {}
  virtual void DestoryFloatButton(const std::string&) {}
  virtual void Share(const std::string&) {}
  virtual void ShareBySystem(const std::string&) {}
  virtual void ShareToApp(const std::string&) {}
  virtual void CustomShare(const std::string&) {}
  virtual void GotoScorePage(const std::string&) {}
  virtual std::string GetSystemLanguage() { return ""; }
  virtual std::string GetDeviceUUID() { return ""; }
  virtual void Contact(const std::string&) {}
  virtual bool IsInstalled(const std::string&) { return true; }
};

class SDKForAndroid final : public SDKBase {
 public:
  SDKForAndroid();
  int InitSDK(const std::string& jsonData) override;
  void Login(const std::string& jsonData) override;
  void Logout(const std::string& jsonData) override;
  void SubmitExtendData(const std::string& jsonData) override;
  void CreateFloatButton(const std::string& jsonData) override;
  void DestoryFloatButton(const std::string& jsonData) override;
  void ExitGame(const std::string& jsonData);
  void Contact(const std::string& jsonData) override;
  void ShareBySystem(const std::string& jsonData) override;
  void ShareToApp(const std::string& jsonData) override;
  bool IsInstalled(const std::string& packageName) override;
  std::string GetSystemLanguage() override;
  // The store's rating page; when the Android side answers "false" the event "GoogleScoreReply"
  // goes to the scripts.
  void GotoScorePage(const std::string& appId) override;
  std::string GetDeviceUUID() override { return ""; }

  engine::native::AndroidJavaClass javaClass;
  engine::native::AndroidJavaObject javaObj;
  static inline engine::native::AndroidJavaClass FpSDK{"com.zantrek.play.sdk.GoogleScore"};

 private:
  // Calls the channel SDK's method; the answer of Init when called at once, 0 when posted.
  int Dispatch(const char* method, const char* nullWarning, const std::string& jsonData, bool answers);
};

class SDKUtils {
 public:
  // The one channel SDK, made on first use (none off Android, where requests answer the defaults).
  static SDKBase* sdk();
  static int InitSDK(const std::string& jsonData);
  static void Login(const std::string& jsonData);
  static void Logout(const std::string& jsonData);
  static void SubmitExtendData(const std::string& jsonData);
  static void Contact(const std::string& jsonData);
  static void CreateFloatButton(const std::string& jsonData);
  static void DestoryFloatButton(const std::string& jsonData);
  static void ExitGame(const std::string& jsonData);
  static void SetDebugLevel(int level);
  static void ShareBySystem(const std::string& jsonData);
  static void ShareToApp(const std::string& jsonData);
  static void CustomShare(const std::string& text);
  static void GotoScorePage(const std::string& appId);
  static std::string GetSystemLanguage();
  static std::string GetDeviceUUID();
  static bool IsInstalled(const std::string& packageName);
  static void Reset();  // tests: the next use makes the SDK object again
};
