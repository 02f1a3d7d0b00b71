/*
 * Keeps a process-wide table of granted permissions, the requests made and the answer given to new
 * requests. Each public method takes the one mutex for its whole access to the table, so calls may
 * come from different threads.
 */
#include "engine/native/Permissions.h"

#include <mutex>
#include <set>

#include "engine/core/Log.h"

namespace engine::native {

namespace {

struct Table {
  std::set<std::string> granted{Permissions::kInternet, Permissions::kAccessWifiState,
                                Permissions::kAccessNetworkState};
  std::vector<std::vector<std::string>> requests;
  bool allow = true;
};

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

Table& T() {
  static Table t;
  return t;
}

}  // namespace

int Permissions::checkCallingOrSelfPermission(const std::string& name) {
  std::lock_guard lock(Mutex());
  return T().granted.count(name) ? PERMISSION_GRANTED : PERMISSION_DENIED;
}

void Permissions::requestPermissions(const std::vector<std::string>& names) {
  bool allow;
  {
    std::lock_guard lock(Mutex());
    // Recorded whatever the answer. A denial adds nothing, but it does not take away names granted
    // earlier.
    T().requests.push_back(names);
    // Copied under the lock so that the log line, written after the lock is released, reports the
    // answer this request really got.
    allow = T().allow;
    if (allow) T().granted.insert(names.begin(), names.end());
  }
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
  Log::Info(std::string("native: permission request (") + list + "): " + (allow ? "allowed" : "denied"));
}

void Permissions::Grant(const std::string& name) {
  std::lock_guard lock(Mutex());
  T().granted.insert(name);
}

void Permissions::Revoke(const std::string& name) {
  std::lock_guard lock(Mutex());
  T().granted.erase(name);
}

void Permissions::set_allowRequests(bool allow) {
  std::lock_guard lock(Mutex());
  T().allow = allow;
}

std::vector<std::vector<std::string>> Permissions::requests() {
  std::lock_guard lock(Mutex());
  // Returns a copy, which the caller can walk without the lock.
  return T().requests;
}

void Permissions::Reset() {
  std::lock_guard lock(Mutex());
  // A fresh Table brings back the starting grants through its member initialisers.
  T() = Table{};
}

}  // namespace engine::native
