// The script-facing wrappers of the outside analytics, attribution and push services, over the
// engine's vendor stand-ins (engine/services: every call is logged and recorded). Each wrapper
// keeps the state the scripts see (initialised or not) and ignores calls until then.
//
// Amounts in parameter texts ("Money") are read locale-free: "12.5" is twelve and a half on
// every device, whatever its language.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace Brennic::Services {
// The way these wrappers raise a native event ({"Method": name, ...members in order}) to the
// scripts: the host's set-up installs the native bridge's CallBackToLua. Without it the event is
// logged as a warning and dropped.
struct NativeEvents {
  static inline std::function<void(const nlohmann::ordered_json&)> callBackToLua;
  static void Raise(const nlohmann::ordered_json& event);
};
}  // namespace Brennic::Services

class FirebaseUtils : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "FirebaseUtils"; }
  bool WantsUpdate() const override { return false; }
  void Start() override;  // the dependency check; isSuccess when it passes

  static FirebaseUtils* Instance();  // made on first use, on a new object "Firebase"
  static inline bool isSuccess = false;

  static void FirebaseLoginEvent(const std::string& eventGroup, const std::string& eventValue);
  static void FirebaseSignUpEvent(const std::string& eventGroup, const std::string& eventValue);
  static void FirebaseLogEvent(const std::string& eventName, const std::string& eventGroup, const std::string& eventValue);
  static void FirebaseLogEvent(const std::string& eventName, const std::string& eventGroup, int eventValue);
  static void FirebaseLogEvent(const std::string& eventName, const std::string& eventGroup, float eventValue);
  static void LogEvent(const std::string& eventName, const std::string& jsonStr);
  static void FirebaseCharge(const std::string& price, const std::string& currency);
  static void SetUserId(const std::string& userId);
  static void FirebaseSubrise(const std::string& account);

  // The dynamic-link description of a JSON object of texts: "url", "DomainUriPrefix",
  // "AndroidMinimumVersion", "Title" and "Description" are required (a missing one, or text
  // that is no such object, throws std::invalid_argument). Android parameters are added when the
  // minimum version reads as a whole number above 0, iOS ones when "IOSMinimumVersion" is given
  // and neither "" nor "0"; optional members that are absent stay out of the description.
  std::map<std::string, std::string> CreateDynamicLinkComponents(const std::string& jsonData);
  // Asks the link service for a short link (short path form) of that description (errors of the
  // description throw, as above); the answer is raised as "OnCreateDeepLink": {"url", "error": 0}
  // on success, {"error": 1} when cancelled, {"error": 2} when it failed.
  void CreateAndDisplayShortLinkAsync(const std::string& jsonData);
  // A link the app was opened with: kept under the preference "ReceivedLink" and raised as
  // "OnReceivedDeepLink" {"url"}. Start subscribes it to the link service once the check passes.
  static void OnReceivedLink(const std::string& url);

 private:
  static void Log(const std::string& name, const std::map<std::string, std::string>& params);
};

class AdjustToolKit {
 public:
  static AdjustToolKit* Instance();
  static void Release();
  void Init();
  void RecordEvent(const std::string& eventName, const std::string& jsonStr);
  // The deferred deep link the attribution service hands over (Init subscribes it): kept under
  // the preference "AdjustDeepLink" and raised as "onAdJustDeepLink" {"deepLink"}.
  static void OnDeferredDeepLink(const std::string& link);
  bool isInit = false;
  bool skAdNetworkHandling = true;
};

class TalkingDataToolKit {
 public:
  static TalkingDataToolKit* Instance();
  static void Release();
  void Init(const std::string& content);
  void RecordEventEventWithStr(const std::string& actionId, const std::string& parmaJson);
  void RecordEvent(const std::string& actionId, const std::map<std::string, std::string>& parameters, double eventValue);
  void OnEnd();
  void OnRegister(const std::string& account, int usertype, const std::string& inviteCode);
  void OnLogin(const std::string& account, int usertype, const std::string& name);
  void OnAccountInfoChange(const std::string& account, const std::string& name, int sex);
  void OnLevelChange(const std::string& account, int level);
  void OnPurchase(const std::string& account, const std::string& orderId, int itemVirtualCurrencyPrice,
                  const std::string& currencyName, const std::string& channelName, const std::string& itemName,
                  int itemNum);
  bool isInit = false;

 private:
  void Record(const std::string& method, std::map<std::string, std::string> args);
};

class OnesignalUtil {
 public:
  static void Init();
  static void SetExternalUserId(const std::string& externalUserId);
  static void SendTag(const std::string& tags, const std::string& tagValue);
  static void SendTags(const std::map<std::string, std::string>& tags);
};

// Facades whose operations do nothing.
class UmengToolKit {
 public:
  static UmengToolKit* Instance();
  void Init() {}
  void RecordEvent(const std::string&, const std::string&, int) {}
  void RecordPurchaseEvent(double, const std::string&, int) {}
  void RecordPurchaseEvent(double, const std::string&, int, double) {}
  void SetUserInfo(const std::string&) {}
};

class TopOnToolKit {
 public:
  static void Init() {}
  static void InitRewardVideoCallBack() {}
  static void LoadRewardedVideo(const std::string&, const std::string&) {}
  static void ShowRewardedVideo(const std::string&, const std::string&) {}
  static bool HasAdReady(const std::string&) { return false; }
  static std::string CheckAdStatus(const std::string&) { return ""; }
};

namespace Brennic::Services {
// A decimal number read the same way on every device (no locale), or none.
std::optional<double> ParseAmount(const std::string& text);
// A JSON object of plain values as text pairs in their order; none for anything else.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseStringObject(const std::string& json);
}  // namespace Brennic::Services
