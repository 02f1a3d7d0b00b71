// The application as the game sees it: its folders, platform, language, reachability, frame
// rate, pause and quit. The desktop player configures it at start (XDG folders unless told).
#pragma once
#include <functional>
#include <string>

#include "engine/core/Delegate.h"

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, WindowsPlayer, LinuxPlayer, OSXPlayer };
enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

struct ApplicationConfig {
  std::string dataPath;             // the app package (read-only)
  std::string persistentDataPath;   // writable, survives restarts
  std::string streamingAssetsPath;  // shipped content inside the package
  std::string temporaryCachePath;   // writable, may be wiped by the system
  std::string productName = "pokerclient";
  std::string companyName;
  std::string version = "1.0.0";
  std::string identifier = "local.pokerclient";
  RuntimePlatform platform = RuntimePlatform::Android;
  std::string systemLanguage = "en";  // two-letter code
  bool isDebugBuild = false;
};

class Application {
 public:
  static void Configure(const ApplicationConfig& config);
  static const ApplicationConfig& config() { return config_; }

  static const std::string& dataPath() { return config_.dataPath; }
  static const std::string& persistentDataPath() { return config_.persistentDataPath; }
  static const std::string& streamingAssetsPath() { return config_.streamingAssetsPath; }
  static const std::string& temporaryCachePath() { return config_.temporaryCachePath; }
  static const std::string& productName() { return config_.productName; }
  static const std::string& version() { return config_.version; }
  static const std::string& identifier() { return config_.identifier; }
  static RuntimePlatform platform() { return config_.platform; }
  static void set_platform(RuntimePlatform p) { config_.platform = p; }
  static const std::string& systemLanguage() { return config_.systemLanguage; }
  static void set_systemLanguage(std::string code) { config_.systemLanguage = std::move(code); }
  static bool isDebugBuild() { return config_.isDebugBuild; }
  static bool isMobilePlatform() {
    return config_.platform == RuntimePlatform::Android || config_.platform == RuntimePlatform::IPhonePlayer;
  }
  static const char* PlatformName(RuntimePlatform p);

  // Reachability comes from the network layer; without one installed the app counts as on a local network.
  static NetworkReachability internetReachability();
  static void SetReachabilityProvider(std::function<NetworkReachability()> provider);

  static int targetFrameRate() { return targetFrameRate_; }
  static void set_targetFrameRate(int fps) { targetFrameRate_ = fps; }
  // The player's --fps: when positive it wins over targetFrameRate for the frame pacing.
  static inline int frameRateOverride = 0;
  static int sleepTimeout() { return sleepTimeout_; }  // -1: never sleep
  static void set_sleepTimeout(int t) { sleepTimeout_ = t; }
  static bool runInBackground;

  static bool isPaused() { return paused_; }
  // Whether the app has the user's focus (it loses it when sent to the background). A change
  // raises focusChanged with the new state, after the behaviours heard of the pause or resume.
  static bool isFocused() { return focused_; }
  static void SetFocused(bool focused);
  static inline Delegate<bool> focusChanged;
  // Asks the player to quit at the end of the current frame.
  static void Quit(int exitCode = 0);
  static bool isQuitting() { return quitRequested_; }
  static int exitCode() { return exitCode_; }

  static void Reset();

 private:
  friend class Player;
  static inline ApplicationConfig config_;
  static inline int targetFrameRate_ = -1;
  static inline int sleepTimeout_ = -2;
  static inline bool paused_ = false;
  static inline bool focused_ = true;
  static inline bool quitRequested_ = false;
  static inline int exitCode_ = 0;
};

// How the screen is held. AutoRotation lets the device turn the picture with the phone.
enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

// Screen size in pixels (headless: the player's setting).
class Screen {
 public:
  static inline int width = 1280;
  static inline int height = 720;
  static inline float dpi = 96;
  // The orientation asked for. Headless nothing turns; a wide screen starts as LandscapeLeft.
  static inline ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};

}  // namespace engine
