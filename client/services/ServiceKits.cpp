/*
 * Turns calls from the scripts into journal records and service calls for analytics, attribution
 * and push, and passes links back to the scripts as native events. Parameter texts go through
 * ParseStringObject, which flattens a JSON object into text pairs, and each wrapper then renames
 * or prefixes these for its service. The Firebase, Adjust and TalkingData wrappers each keep a
 * flag that their start-up step sets last, and they send no event while it is false. Results and
 * links travel the other way, from service callbacks through NativeEvents::Raise to the installed
 * bridge.
 */
#include "client/services/ServiceKits.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "client/base/AppConst.h"
#include "client/base/BuildSettings.h"
#include "client/base/Logger.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Prefs.h"
#include "engine/services/DynamicLinks.h"
#include "engine/services/Services.h"

namespace svc = engine::services;

namespace Brennic::Services {

// Trims spaces at both ends, drops one leading plus, then requires the number to fill everything
// that is left. " +12.5 " gives 12.5; "12,5" gives none, because reading stops at the comma and
// end falls short of the text's end.
std::optional<double> ParseAmount(const std::string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  // std::from_chars accepts a leading minus but no leading plus, so the plus has to be skipped by
  // hand.
  if (a < b && text[a] == '+') ++a;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data() + a, text.data() + b, v);
  if (ec != std::errc() || end != text.data() + b || a == b) return std::nullopt;
  return v;
}

// Numbers and booleans become their JSON text and null becomes empty text, so
// {"level":3,"vip":true,"tag":null} gives "3", "true" and "". One nested object or array rejects
// the whole text, so callers never get a partial list.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseStringObject(const std::string& json) {
  // The ordered JSON type keeps members in the order they were written; the default type would
  // sort them by key.
  auto j = engine::json::ParseBounded<nlohmann::ordered_json>(json);
  if (!j.is_object()) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [k, v] : j.items()) {
    if (v.is_string())
      out.emplace_back(k, v.get<std::string>());
    else if (v.is_number() || v.is_boolean())
      out.emplace_back(k, v.dump());
    else if (v.is_null())
      out.emplace_back(k, "");
    else
      return std::nullopt;
  }
  return out;
}

// The event must be a JSON object: without a bridge, the warning reads its "Method" member through
// value(), which throws on any other kind and falls back to "native event" when the member is
// absent.
void NativeEvents::Raise(const nlohmann::ordered_json& event) {
  if (callBackToLua)
    callBackToLua(event);
  else
    Logger::Warning(event.value("Method", std::string("native event")) +
                    ": no native bridge installed; the scripts are not told");
}

}  // namespace Brennic::Services

using Brennic::Services::NativeEvents;
using Brennic::Services::ParseStringObject;

// ---------------------------------------------------------------- FirebaseUtils

FirebaseUtils* FirebaseUtils::Instance() {
  // Holds a reference to the component, not ownership of it. When it no longer yields an object,
  // the next call builds a new one.
  static engine::Ref<FirebaseUtils> instance;
  if (FirebaseUtils* f = instance.get()) return f;
  auto* go = engine::GameObject::Create("Firebase");
  engine::DontDestroyOnLoad(go);
  // Cleared before the component is added, so that the flag is raised by the new component's own
  // Start. Events logged between this call and that Start are dropped.
  isSuccess = false;  // until this one's dependency check passes
  FirebaseUtils* f = go->AddComponent<FirebaseUtils>();
  instance = f;
  return f;
}

// The flag is set after both calls, so an exception from either leaves it false and the static
// logging methods stay silent.
void FirebaseUtils::Start() {
  try {
    svc::Analytics::Init("firebase");
    svc::DynamicLinks::OnLinkReceived(&FirebaseUtils::OnReceivedLink);
    isSuccess = true;
  } catch (const std::exception& e) {
    Logger::Error(std::string("Could not resolve all Firebase dependencies: ") + e.what());
  }
}

// The common exit of the event methods. A std::exception from the service is logged and goes no
// further, so a failed event does not interrupt the caller.
void FirebaseUtils::Log(const std::string& name, const std::map<std::string, std::string>& params) {
  if (!isSuccess) return;
  try {
    svc::Analytics::LogEvent("firebase", name, params);
  } catch (const std::exception& e) {
    Logger::Error("FirebaseUtils: " + name + ": " + e.what());
  }
}

void FirebaseUtils::FirebaseLoginEvent(const std::string& g, const std::string& v) { Log("login", {{g, v}}); }
void FirebaseUtils::FirebaseSignUpEvent(const std::string& g, const std::string& v) { Log("sign_up", {{g, v}}); }
void FirebaseUtils::FirebaseLogEvent(const std::string& n, const std::string& g, const std::string& v) { Log(n, {{g, v}}); }
void FirebaseUtils::FirebaseLogEvent(const std::string& n, const std::string& g, int v) { Log(n, {{g, std::to_string(v)}}); }
// Written through JSON instead of std::to_string, which always prints six decimals: 0.5 is sent as
// "0.5", not "0.500000".
void FirebaseUtils::FirebaseLogEvent(const std::string& n, const std::string& g, float v) {
  Log(n, {{g, nlohmann::json(v).dump()}});
}

void FirebaseUtils::LogEvent(const std::string& eventName, const std::string& jsonStr) {
  // Tested here as well as in Log, so that before start-up the text is not parsed and no error
  // about it is logged.
  if (!isSuccess) return;
  std::map<std::string, std::string> params;
  if (!jsonStr.empty()) {
    auto members = ParseStringObject(jsonStr);
    if (!members) {
      Logger::Error("FirebaseUtils.LogEvent " + eventName + ": the parameters are not a JSON object: " + jsonStr);
      return;
    }
    for (auto& [k, v] : *members) params[k] = v;
  }
  Log(eventName, params);
}

// Both values are passed on as the caller's text, without a number check; the currency goes under
// "item_brand".
void FirebaseUtils::FirebaseCharge(const std::string& price, const std::string& currency) {
  Log("purchase", {{"price", price}, {"item_brand", currency}});
}

void FirebaseUtils::SetUserId(const std::string& userId) {
  if (isSuccess) svc::ServiceJournal::Record({"analytics", "SetUserId", {{"provider", "firebase"}, {"userId", userId}}});
}

void FirebaseUtils::FirebaseSubrise(const std::string& account) {
  if (isSuccess) svc::ServiceJournal::Record({"push", "SubscribeTopic", {{"provider", "firebase"}, {"topic", account}}});
}

// The preference is written before the event is raised, so the link is still kept when no bridge
// is installed and Raise only logs a warning.
void FirebaseUtils::OnReceivedLink(const std::string& url) {
  engine::Prefs::SetString("ReceivedLink", url);
  nlohmann::ordered_json event{{"Method", "OnReceivedDeepLink"}};
  event["url"] = url;
  NativeEvents::Raise(event);
}

// Works in three steps: the required members, then the Android group, then the iOS group. The
// first required member found missing is the one named in the exception. A member that is present
// but null counts as given, with empty text.
std::map<std::string, std::string> FirebaseUtils::CreateDynamicLinkComponents(const std::string& jsonData) {
  auto members = ParseStringObject(jsonData);
  if (!members) throw std::invalid_argument("CreateDynamicLinkComponents: the data is not a JSON object: " + jsonData);
  std::map<std::string, std::string> in;
  for (auto& [k, v] : *members) in[k] = v;
  // Returns a reference into the map, which stays valid because the map is not changed after this
  // point.
  auto required = [&](const char* key) -> const std::string& {
    auto it = in.find(key);
    if (it == in.end()) throw std::invalid_argument(std::string("CreateDynamicLinkComponents: no \"") + key + "\"");
    return it->second;
  };
  std::map<std::string, std::string> d;
  d["link"] = required("url");
  d["domainUriPrefix"] = required("DomainUriPrefix");
  const std::string& androidMin = required("AndroidMinimumVersion");
  d["social.title"] = required("Title");
  d["social.description"] = required("Description");
  auto optional = [&](const char* key, const char* into) {
    if (auto it = in.find(key); it != in.end()) d[into] = it->second;
  };
  optional("ImageUrl", "social.imageUrl");
  // Strict reading: "21" gives 21, while "21a", " 21", "" and a number too large for int all give
  // 0, which leaves out the Android group, its fallback link included.
  int minVersion = 0;
  auto [end, ec] = std::from_chars(androidMin.data(), androidMin.data() + androidMin.size(), minVersion);
  if (ec != std::errc() || end != androidMin.data() + androidMin.size()) minVersion = 0;
  const std::string& app = engine::Application::identifier();
  if (minVersion > 0) {
    d["android.packageName"] = app;
    d["android.minimumVersion"] = std::to_string(minVersion);
    optional("AndroidFallbackUrl", "android.fallbackUrl");
  }
  // Unlike the Android minimum, this version is kept as text and never read as a number, so a
  // dotted one such as "1.2.0" passes through unchanged.
  if (auto ios = in.find("IOSMinimumVersion"); ios != in.end() && !ios->second.empty() && ios->second != "0") {
    d["ios.bundleId"] = app;
    d["ios.minimumAppVersion"] = ios->second;
    d["ios.iPadBundleId"] = app;
    optional("IOSFallbackUrl", "ios.fallbackUrl");
    optional("IOSCustomScheme", "ios.customScheme");
    optional("IOSIPadFallbackUrl", "ios.iPadFallbackUrl");
  }
  return d;
}

void FirebaseUtils::CreateAndDisplayShortLinkAsync(const std::string& jsonData) {
  // Built before the service is asked, so a bad description throws straight to the caller and no
  // "OnCreateDeepLink" event follows.
  auto description = CreateDynamicLinkComponents(jsonData);
  description["suffix"] = "SHORT";
  // The callback captures nothing, so a late answer does not depend on this component still
  // existing.
  svc::DynamicLinks::CreateShortLink(description, [](const svc::DynamicLinks::Answer& a) {
    nlohmann::ordered_json event{{"Method", "OnCreateDeepLink"}};
    switch (a.outcome) {
      case svc::DynamicLinks::Outcome::Canceled:
        Logger::Log("Short link creation canceled");
        event["error"] = 1;
        break;
      case svc::DynamicLinks::Outcome::Failed:
        Logger::Error("Short link creation failed " + a.text);
        event["error"] = 2;
        break;
      case svc::DynamicLinks::Outcome::Success:
        Logger::Log("Generated short link " + a.text);
        event["url"] = a.text;
        event["error"] = 0;
        break;
    }
    NativeEvents::Raise(event);
  });
}

// ---------------------------------------------------------------- AdjustToolKit

namespace {
// These own the two plain singletons. Release destroys the object, so a pointer kept from Instance
// must not be used afterwards; the next Instance call makes a fresh one with isInit false, which
// needs Init again.
std::unique_ptr<AdjustToolKit> g_adjust;
std::unique_ptr<TalkingDataToolKit> g_talkingData;
}  // namespace

AdjustToolKit* AdjustToolKit::Instance() {
  if (!g_adjust) g_adjust = std::make_unique<AdjustToolKit>();
  return g_adjust.get();
}
void AdjustToolKit::Release() { g_adjust.reset(); }

// Without an app token the kit stays uninitialised and RecordEvent returns at once. Debug mode
// selects the sandbox environment.
void AdjustToolKit::Init() {
  const auto& s = BuildSettings::Current().services;
  if (s.adjustAppToken.empty()) return;
  svc::Attribution::Init(s.adjustAppToken, Orrinet::AppConst::DebugMode ? "sandbox" : "production");
  svc::Attribution::OnDeferredDeepLink(&AdjustToolKit::OnDeferredDeepLink);
  isInit = true;
}

void AdjustToolKit::OnDeferredDeepLink(const std::string& link) {
  engine::Prefs::SetString("AdjustDeepLink", link);
  nlohmann::ordered_json event{{"Method", "onAdJustDeepLink"}};
  event["deepLink"] = link;
  NativeEvents::Raise(event);
}

// Every member is sent as a callback parameter, and revenue is added only when both Money and
// Currency are present. Money "12.50" with Currency "USD" gives callback.Money "12.50", revenue
// "12.5" and currency "USD".
void AdjustToolKit::RecordEvent(const std::string& eventName, const std::string& jsonStr) {
  if (!isInit) return;
  std::map<std::string, std::string> args{{"token", eventName}};
  if (!jsonStr.empty()) {
    auto members = ParseStringObject(jsonStr);
    if (!members) {
      Logger::Error("AdjustToolKit.RecordEvent " + eventName + ": the parameters are not a JSON object: " + jsonStr);
      return;
    }
    std::optional<std::string> money, currency;
    for (auto& [k, v] : *members) {
      if (k == "Money") money = v;
      if (k == "Currency") currency = v;
      // The prefix keeps a parameter named "token", "revenue" or "currency" from colliding with
      // the record's own fields.
      args["callback." + k] = v;
    }
    if (money && currency) {
      // Parsed only when a currency came with it. An unreadable amount then drops the whole event,
      // not just its revenue; without a currency the same text goes out as a plain callback
      // parameter.
      auto amount = Brennic::Services::ParseAmount(*money);
      if (!amount) {
        Logger::Error("AdjustToolKit.RecordEvent " + eventName + ": Money is not a number: " + *money);
        return;
      }
      args["revenue"] = nlohmann::json(*amount).dump();
      args["currency"] = *currency;
    }
  }
  try {
    svc::ServiceJournal::Record({"attribution", "TrackEvent", std::move(args)});
  } catch (const std::exception& e) {
    Logger::Error("AdjustToolKit.RecordEvent " + eventName + ": " + e.what());
  }
}

// ---------------------------------------------------------------- TalkingDataToolKit

TalkingDataToolKit* TalkingDataToolKit::Instance() {
  if (!g_talkingData) g_talkingData = std::make_unique<TalkingDataToolKit>();
  return g_talkingData.get();
}
void TalkingDataToolKit::Release() { g_talkingData.reset(); }

// All recording methods of this kit end here, so this one test of isInit covers them. The provider
// is set last and replaces any entry of that name.
void TalkingDataToolKit::Record(const std::string& method, std::map<std::string, std::string> args) {
  if (!isInit) return;
  args["provider"] = "talkingdata";
  svc::ServiceJournal::Record({"analytics", method, std::move(args)});
}

void TalkingDataToolKit::Init(const std::string& content) {
  const auto& s = BuildSettings::Current().services;
  // One of the two settings is enough to start; only when both are empty does the kit stay off.
  if (s.talkingDataAppId.empty() && s.talkingDataChannel.empty()) return;
  svc::Analytics::Init("talkingdata", {{"appId", s.talkingDataAppId}, {"channel", s.talkingDataChannel}, {"custom", content}});
  isInit = true;
}

// Text that is not a flat object throws to the caller instead of being logged and dropped. This
// holds before Init too, because isInit is tested only later, in Record.
void TalkingDataToolKit::RecordEventEventWithStr(const std::string& actionId, const std::string& parmaJson) {
  std::map<std::string, std::string> params;
  if (!parmaJson.empty()) {
    auto members = ParseStringObject(parmaJson);
    if (!members) throw std::runtime_error("RecordEventEventWithStr: the parameters are not a JSON object");
    for (auto& [k, v] : *members) params[k] = v;
  }
  RecordEvent(actionId, params, 0);
}

void TalkingDataToolKit::RecordEvent(const std::string& actionId, const std::map<std::string, std::string>& parameters,
                                     double eventValue) {
  // The value is written as a JSON floating-point number, so 0 is sent as "0.0". The "param."
  // prefix below keeps parameters apart from "actionId", "value" and "provider".
  std::map<std::string, std::string> args{{"actionId", actionId}, {"value", nlohmann::json(eventValue).dump()}};
  for (auto& [k, v] : parameters) args["param." + k] = v;
  Record("RecordEvent", std::move(args));
}

void TalkingDataToolKit::OnEnd() { Record("OnEnd", {}); }
void TalkingDataToolKit::OnRegister(const std::string& account, int usertype, const std::string& inviteCode) {
  Record("OnRegister", {{"account", account}, {"type", std::to_string(usertype)}, {"invitationCode", inviteCode}});
}
void TalkingDataToolKit::OnLogin(const std::string& account, int usertype, const std::string& name) {
  Record("OnLogin", {{"account", account}, {"type", std::to_string(usertype)}, {"name", name}});
}
// Only 1 is sent as "1"; every other value, 0 included, is sent as "2".
void TalkingDataToolKit::OnAccountInfoChange(const std::string& account, const std::string& name, int sex) {
  Record("OnProfileUpdate", {{"account", account}, {"name", name}, {"gender", sex == 1 ? "1" : "2"}});
}
// Uses the same "OnProfileUpdate" record as OnAccountInfoChange, with the level as labelled text:
// level 7 is sent as "Level : 7".
void TalkingDataToolKit::OnLevelChange(const std::string& account, int level) {
  Record("OnProfileUpdate", {{"account", account}, {"property1", "Level : " + std::to_string(level)}});
}
void TalkingDataToolKit::OnPurchase(const std::string& account, const std::string& orderId, int price,
                                    const std::string& currencyName, const std::string& channelName,
                                    const std::string& itemName, int itemNum) {
  Record("OnPay", {{"account", account}, {"orderId", orderId}, {"amount", std::to_string(price)},
                   {"currencyType", currencyName}, {"paymentType", channelName}, {"itemId", itemName},
                   {"itemCount", std::to_string(itemNum)}});
}

// ---------------------------------------------------------------- OnesignalUtil, Umeng

void OnesignalUtil::Init() {
  svc::Push::Init(BuildSettings::Current().services.oneSignalAppId);
  svc::ServiceJournal::Record({"push", "SetLogLevel", {{"log", "None"}, {"alert", "None"}}});
}
void OnesignalUtil::SetExternalUserId(const std::string& id) {
  svc::ServiceJournal::Record({"push", "SetExternalUserId", {{"id", id}}});
}
// The tag itself is the argument's key, so the record has the same shape as a one-entry SendTags.
void OnesignalUtil::SendTag(const std::string& tag, const std::string& value) {
  svc::ServiceJournal::Record({"push", "SendTag", {{tag, value}}});
}
void OnesignalUtil::SendTags(const std::map<std::string, std::string>& tags) {
  svc::ServiceJournal::Record({"push", "SendTags", tags});
}

// Lives until the program ends, so unlike the Adjust and TalkingData kits the pointer stays valid
// and there is no Release.
UmengToolKit* UmengToolKit::Instance() {
  static UmengToolKit instance;
  return &instance;
}
