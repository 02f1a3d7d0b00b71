// Stand-ins for the outside services' SDKs (crash reports, analytics, attribution, push, social
// log-in). The desktop build talks to no vendor: each call is logged and recorded, so tests and
// people running the player can see exactly what the shell asked for.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine::services {

struct ServiceCall {
  std::string service;  // "crash", "analytics", "attribution", "push", "social", "ads", ...
  std::string method;
  std::map<std::string, std::string> args;
};

// Every call made to any stand-in, in order. Safe from any thread.
class ServiceJournal {
 public:
  static void Record(ServiceCall call);
  static std::vector<ServiceCall> Calls();
  static std::vector<ServiceCall> CallsOf(const std::string& service);
  static bool Has(const std::string& service, const std::string& method);
  // The next call of service.method fails as a vendor SDK can: it is recorded, then throws
  // std::runtime_error(why). Once per request; Clear forgets requests not yet used.
  static void FailNext(const std::string& service, const std::string& method, const std::string& why);
  static void Clear();
};

// Crash reports: handled errors and uncaught-exception capture.
class CrashReports {
 public:
  static void SetDebugMode(bool on);
  static void Init(const std::string& appId);
  static void EnableExceptionHandler();
  static void ReportException(const std::string& name, const std::string& message, const std::string& stackTrace);
  static bool initialized();
};

// Product analytics and the other event counters.
class Analytics {
 public:
  static void Init(const std::string& provider, const std::map<std::string, std::string>& settings = {});
  static void SetLogging(const std::string& provider, bool on);
  static void LogEvent(const std::string& provider, const std::string& name,
                       const std::map<std::string, std::string>& params = {});
};

// Install attribution.
class Attribution {
 public:
  static void Init(const std::string& appToken, const std::string& environment);
  static void TrackEvent(const std::string& token);
  // The app's deferred deep-link callback (one; none forgets it) and the service's delivery of
  // such a link (the callback hears it at once). Main thread only.
  static void OnDeferredDeepLink(std::function<void(const std::string& link)> callback);
  static void DeliverDeferredDeepLink(const std::string& link);
};

// Push messages.
class Push {
 public:
  static void Init(const std::string& appId);
};

// Social log-in and sharing, and its app-activation counter.
class Social {
 public:
  static void Init();
  static void ActivateApp();
  // An app event by name (the social SDK's analytics).
  static void LogAppEvent(const std::string& name);
  static bool initialized();
};

}  // namespace engine::services
