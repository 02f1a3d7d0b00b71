/*
 * Stands in for the crash, analytics, attribution, push and social services by logging and
 * journaling what the app asks of them. The service methods funnel into Call, which writes the log
 * line, records the call and then throws if a failure was planned with FailNext. The journal and
 * the planned failures share one mutex, while the two init flags are atomics read without it.
 * Clear empties both and resets the flags.
 */
#include "engine/services/Services.h"

#include <atomic>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine::services {

namespace {
std::mutex g_mu;
// Built on first use, so recording works even during static initialization. Callers hold g_mu
// while they use the reference.
std::vector<ServiceCall>& Journal() {
  static std::vector<ServiceCall> j;
  return j;
}
std::map<std::string, std::string>& Failures() {  // "service.method" -> why
  static std::map<std::string, std::string> f;
  return f;
}
std::atomic<bool> g_crashInit{false};
std::atomic<bool> g_socialInit{false};

// Keys and secrets are shown by their last four characters only.
std::string Shown(const std::string& name, const std::string& value) {
  // Matching is by part of the name: appToken with the value abcd1234 is logged as ****1234, and a
  // value of four characters or fewer as **** alone. The journal still gets the full value.
  bool secret = name.find("Key") != std::string::npos || name.find("key") != std::string::npos ||
                name.find("ecret") != std::string::npos || name.find("oken") != std::string::npos;
  if (!secret) return value;
  return value.size() <= 4 ? std::string("****") : "****" + value.substr(value.size() - 4);
}

void Call(const std::string& service, const std::string& method, std::map<std::string, std::string> args = {}) {
  std::string line = "[service] " + service + "." + method;
  for (auto& [k, v] : args) line += " " + k + "=" + Shown(k, v);
  Log::Info(line);
  // Recorded before the failure check, so a call that throws is in the journal too. Record locks
  // g_mu itself and the mutex is not recursive, so it must not be held here.
  ServiceJournal::Record({service, method, std::move(args)});
  std::string why;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = Failures().find(service + "." + method);
    if (it == Failures().end()) return;
    why = it->second;
    // A planned failure is used up by the first matching call; the next one succeeds.
    Failures().erase(it);
  }
  throw std::runtime_error(why);
}
}  // namespace

void ServiceJournal::Record(ServiceCall call) {
  std::lock_guard<std::mutex> lock(g_mu);
  Journal().push_back(std::move(call));
}

std::vector<ServiceCall> ServiceJournal::Calls() {
  std::lock_guard<std::mutex> lock(g_mu);
  // Returns a copy made under the lock, so CallsOf and Has can walk it without holding g_mu.
  return Journal();
}

std::vector<ServiceCall> ServiceJournal::CallsOf(const std::string& service) {
  std::vector<ServiceCall> out;
  for (auto& c : Calls())
    if (c.service == service) out.push_back(c);
  return out;
}

bool ServiceJournal::Has(const std::string& service, const std::string& method) {
  for (auto& c : Calls())
    if (c.service == service && c.method == method) return true;
  return false;
}

// Holds one pending failure per method, a second replacing the first. It takes effect in Call;
// code that uses Record directly, as DynamicLinks does, is not affected.
void ServiceJournal::FailNext(const std::string& service, const std::string& method, const std::string& why) {
  std::lock_guard<std::mutex> lock(g_mu);
  Failures()[service + "." + method] = why;
}

void ServiceJournal::Clear() {
  std::lock_guard<std::mutex> lock(g_mu);
  Journal().clear();
  Failures().clear();
  g_crashInit = false;
  g_socialInit = false;
}

void CrashReports::SetDebugMode(bool on) { Call("crash", "SetDebugMode", {{"on", on ? "true" : "false"}}); }
void CrashReports::Init(const std::string& appId) {
  // Set before Call, so initialized() is true even when a planned failure makes Init throw.
  g_crashInit = true;
  Call("crash", "Init", {{"appId", appId}});
}
void CrashReports::EnableExceptionHandler() { Call("crash", "EnableExceptionHandler"); }
void CrashReports::ReportException(const std::string& name, const std::string& message, const std::string& stackTrace) {
  Call("crash", "ReportException", {{"name", name}, {"message", message}, {"stack", stackTrace}});
}
bool CrashReports::initialized() { return g_crashInit; }

void Analytics::Init(const std::string& provider, const std::map<std::string, std::string>& settings) {
  auto args = settings;
  args["provider"] = provider;
  Call("analytics", "Init", std::move(args));
}
void Analytics::SetLogging(const std::string& provider, bool on) {
  Call("analytics", "SetLogging", {{"provider", provider}, {"on", on ? "true" : "false"}});
}
void Analytics::LogEvent(const std::string& provider, const std::string& name,
                         const std::map<std::string, std::string>& params) {
  // The caller's map is copied, then provider and event are written over any parameters of the
  // same names.
  auto args = params;
  args["provider"] = provider;
  args["event"] = name;
  Call("analytics", "LogEvent", std::move(args));
}

void Attribution::Init(const std::string& appToken, const std::string& environment) {
  Call("attribution", "Init", {{"appToken", appToken}, {"environment", environment}});
}
void Attribution::TrackEvent(const std::string& token) { Call("attribution", "TrackEvent", {{"token", token}}); }
namespace {
std::function<void(const std::string&)> g_deferredDeepLink;
}  // namespace
void Attribution::OnDeferredDeepLink(std::function<void(const std::string& link)> callback) {
  g_deferredDeepLink = std::move(callback);
}
void Attribution::DeliverDeferredDeepLink(const std::string& link) {
  // The journal name differs from the method's, so FailNext needs "DeferredDeepLink" to match. A
  // planned failure throws here and the callback is not run.
  Call("attribution", "DeferredDeepLink", {{"link", link}});
  if (g_deferredDeepLink) g_deferredDeepLink(link);
}

void Push::Init(const std::string& appId) { Call("push", "Init", {{"appId", appId}}); }

void Social::Init() {
  g_socialInit = true;
  Call("social", "Init");
}
void Social::ActivateApp() { Call("social", "ActivateApp"); }
void Social::LogAppEvent(const std::string& name) { Call("social", "LogAppEvent", {{"name", name}}); }
bool Social::initialized() { return g_socialInit; }

}  // namespace engine::services
