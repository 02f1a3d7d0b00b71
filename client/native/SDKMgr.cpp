/*
 * Receives messages by method name and passes events to the script side's native module, which is
 * looked up afresh each time because it may not exist yet. OnNativeMessage picks the handler,
 * AndroidNotifyHandle checks a message and delivers or queues it, and Update empties the queue
 * once the module is there. Only these JSON messages wait: without a module, registrations have no
 * effect and images are dropped. Attribution reports are just logged.
 */
#include "client/native/SDKMgr.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <stdexcept>

#include "client/base/HostServices.h"
#include "client/base/Logger.h"

namespace {
std::deque<std::string>& Early() {
  static std::deque<std::string> q;
  return q;
}
// Gives the log lines an event name without the rest of the message; a Method that is not text is
// shown as JSON, so 7 becomes "7".
std::string MethodOf(const nlohmann::json& j) {
  auto m = j.find("Method");
  if (m == j.end()) return "(no Method)";
  return m->is_string() ? m->get<std::string>() : m->dump();
}
}  // namespace

INativeModule* SDKMgr::nativeMoudle() {
  // The cast gives null both for no module and for one that is not an INativeModule, so callers
  // must test the result.
  return dynamic_cast<INativeModule*>(Brennic::HostServices::FindModule("NativeModule"));
}

void SDKMgr::RegisterOperateType(const std::string& type, const std::string& id) {
  if (INativeModule* m = nativeMoudle()) m->RegisterOperationType(type, id);
}

void SDKMgr::RemoveOperateType(const std::string& type, const std::string& id) {
  if (INativeModule* m = nativeMoudle()) m->RemoveOperationType(type, id);
}

void SDKMgr::Flush(INativeModule* module) {
  while (!Early().empty()) {
    // Taken off the queue before delivery because a handler may send a message itself and so enter
    // Flush again; this one is then not delivered twice. If the handler throws, this message is
    // gone and the rest stay for the next Flush.
    std::string next = std::move(Early().front());
    Early().pop_front();
    module->NotifyHandle(next);
  }
}

void SDKMgr::AndroidNotifyHandle(const std::string& jsonStr) {
  nlohmann::json j = nlohmann::json::parse(jsonStr, nullptr, false);
  // Checked before the module is looked up, so a bad message fails at once and the queue holds
  // nothing but JSON objects.
  if (!j.is_object()) throw std::invalid_argument("a native message must be a JSON object");
  if (INativeModule* m = nativeMoudle()) {
    Flush(m);
    m->NotifyHandle(jsonStr);
    return;
  }
  // The newcomer is refused, not the oldest: with 63 waiting the next is kept as the 64th, and the
  // one after it is dropped.
  if (Early().size() >= kMaxEarlyMessages) {
    Logger::Warning("SDKMgr: the native module is not ready and " + std::to_string(kMaxEarlyMessages) +
                    " messages wait already; dropped " + MethodOf(j));
    return;
  }
  Logger::Warning("SDKMgr: the native module is not ready; " + MethodOf(j) + " waits for it");
  Early().push_back(jsonStr);
}

void SDKMgr::TextureNotifyHandle(const std::string& name, std::shared_ptr<engine::Texture2D> image) {
  INativeModule* m = nativeMoudle();
  if (!m) {
    Logger::Warning("SDKMgr: the native module is not ready; dropped " + name);
    return;
  }
  if (!image) return;  // nothing to deliver (a cancelled pick)
  // Stored before the call because the module gets only a raw pointer; this member keeps the image
  // alive after the caller lets go. A null image returns earlier and leaves the previous one in
  // place.
  lastImage_ = std::move(image);
  m->NotifyHandle(name, lastImage_.get());
}

void SDKMgr::didReceiveConversionData(const std::string& text) {
  Logger::Log("AppsFlyerTrackerCallbacks:: got conversion data = " + text);
}
void SDKMgr::didReceiveConversionDataWithError(const std::string& text) {
  Logger::Log("AppsFlyerTrackerCallbacks:: got conversion data error = " + text);
}
void SDKMgr::onAppOpenAttribution(const std::string& text) {
  Logger::Log("AppsFlyerTrackerCallbacks:: got onAppOpenAttribution  = " + text);
}
void SDKMgr::onAppOpenAttributionFailure(const std::string& text) {
  Logger::Log("AppsFlyerTrackerCallbacks:: got onAppOpenAttributionFailure error = " + text);
}

bool SDKMgr::OnNativeMessage(const std::string& method, const std::string& arg) {
  if (method == "AndroidNotifyHandle") {
    // A failed message is logged and still counts as handled: false is returned only for an
    // unknown method name.
    try {
      AndroidNotifyHandle(arg);
    } catch (const std::exception& e) {
      Logger::Error(std::string("SDKMgr.AndroidNotifyHandle: ") + e.what());
    }
  } else if (method == "didReceiveConversionData") {
    didReceiveConversionData(arg);
  } else if (method == "didReceiveConversionDataWithError") {
    didReceiveConversionDataWithError(arg);
  } else if (method == "onAppOpenAttribution") {
    onAppOpenAttribution(arg);
  } else if (method == "onAppOpenAttributionFailure") {
    onAppOpenAttributionFailure(arg);
  } else {
    return false;
  }
  return true;
}

void SDKMgr::Update() {
  // Tested first so that an ordinary frame, with nothing waiting, skips the module lookup.
  if (Early().empty()) return;
  if (INativeModule* m = nativeMoudle()) Flush(m);
}

std::size_t SDKMgr::earlyMessages() { return Early().size(); }
void SDKMgr::ClearEarlyMessages() { Early().clear(); }
