/*
 * Keeps the application's settings, focus and quit request in static members shared by the whole
 * process, and asks an installable provider for reachability.
 */
#include "engine/core/Application.h"

namespace engine {

bool Application::runInBackground = false;

namespace {
// A function-local static is built on first use, so a provider can be installed even during static
// initialisation.
std::function<NetworkReachability()>& Provider() {
  static std::function<NetworkReachability()> p;
  return p;
}
}  // namespace

void Application::Configure(const ApplicationConfig& config) { config_ = config; }

const char* Application::PlatformName(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
  }
  return "Unknown";
}

NetworkReachability Application::internetReachability() {
  auto& p = Provider();
  return p ? p() : NetworkReachability::ReachableViaLocalAreaNetwork;
}

void Application::SetReachabilityProvider(std::function<NetworkReachability()> provider) {
  Provider() = std::move(provider);
}

void Application::Quit(int exitCode) {
  // The first request wins: Quit(3) followed by Quit(0) leaves the exit code at 3.
  if (!quitRequested_) exitCode_ = exitCode;
  quitRequested_ = true;
}

void Application::SetFocused(bool focused) {
  if (focused_ == focused) return;
  // Stored before the event, so a listener that reads isFocused sees the new state.
  focused_ = focused;
  focusChanged.Invoke(focused);
}

// Leaves the configuration, the reachability provider and the focusChanged listeners in place, and
// raises no event for the focus.
void Application::Reset() {
  paused_ = false;
  focused_ = true;
  quitRequested_ = false;
  exitCode_ = 0;
  targetFrameRate_ = -1;
  sleepTimeout_ = -2;
}

}  // namespace engine
