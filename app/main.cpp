// pokerclient: the desktop player. It sets up the engine from the app package and the player's
// options, loads the first scene and runs frames until the app quits or the given time is up.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/PlayerDevices.h"
#include "app/PlayerOptions.h"
#include "app/PlayerConsole.h"
#include "app/QuitWatchdog.h"
#include "client/base/BuildSettings.h"
#include "client/host/HostSetup.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/host/PokerClient.h"
#include "client/host/StartGame.h"
#include "client/ui/TipsManager.h"
#include "engine/assets/Resources.h"
#include "client/scripthost/LuaModule.h"
#include "engine/core/Application.h"
#include "engine/core/FileWatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/lua/State.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/native/Device.h"
#include "engine/native/NativeMessages.h"
#include "engine/ui/UI.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t g_signal = 0;
void OnSignal(int sig) {
  g_signal = sig;
  if (sig == SIGINT || sig == SIGTERM) QuitWatchdog::Notify();
}

std::string XdgDir(const char* var, const char* fallback, const std::string& product) {
  if (const char* v = std::getenv(var); v && *v) return std::string(v) + "/" + product;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/" + fallback + "/" + product;
}

std::string SystemLanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && std::string(v).size() >= 2 && std::string(v) != "C" && std::string(v) != "POSIX")
      return std::string(v).substr(0, 2);
  }
  return "en";
}

}  // namespace

int main(int argc, char** argv) {
  PlayerOptions opt;
  std::string error;
  if (!ParsePlayerOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "pokerclient: %s\n", error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(PlayerUsage(), stdout);
    return 0;
  }

  std::error_code ec;
  if (!fs::is_directory(opt.appDir, ec) || !fs::is_regular_file(fs::path(opt.appDir) / "player.json", ec)) {
    std::fprintf(stderr, "pokerclient: no app package at %s (player.json missing)\n", opt.appDir.c_str());
    return 2;
  }
  if (!opt.contentDir.empty() && !fs::is_directory(opt.contentDir, ec)) {
    std::fprintf(stderr, "pokerclient: no content folder at %s\n", opt.contentDir.c_str());
    return 2;
  }
  BuildSettings& settings = BuildSettings::Current();
  if (!settings.Load(opt.appDir, &error)) {
    std::fprintf(stderr, "pokerclient: %s\n", error.c_str());
    return 2;
  }

  engine::ApplicationConfig cfg;
  cfg.productName = settings.productName;
  cfg.version = settings.version;
  cfg.identifier = settings.identifier;
  cfg.companyName = settings.companyName;
  const std::string& platform = settings.platform;
  if (platform == "Android")
    cfg.platform = engine::RuntimePlatform::Android;
  else if (platform == "WindowsDesktop")
    cfg.platform = engine::RuntimePlatform::WindowsPlayer;
  else if (platform == "Other")
    cfg.platform = engine::RuntimePlatform::LinuxPlayer;
  else {
    std::fprintf(stderr, "pokerclient: player.json: unknown platform '%s' (Android, WindowsDesktop, Other)\n",
                 platform.c_str());
    return 2;
  }
  cfg.dataPath = fs::absolute(opt.appDir).lexically_normal().string();
  cfg.streamingAssetsPath = cfg.dataPath + "/StreamingAssets";
  cfg.persistentDataPath = opt.dataDir.empty() ? XdgDir("XDG_DATA_HOME", ".local/share", cfg.productName) : opt.dataDir;
  cfg.temporaryCachePath =
      opt.dataDir.empty() ? XdgDir("XDG_CACHE_HOME", ".cache", cfg.productName) : opt.dataDir + "/cache";
  cfg.systemLanguage = SystemLanguage();
  cfg.isDebugBuild = settings.debugMode;
  fs::create_directories(cfg.persistentDataPath, ec);
  if (ec) {
    std::fprintf(stderr, "pokerclient: cannot create the data folder %s: %s\n", cfg.persistentDataPath.c_str(),
                 ec.message().c_str());
    return 2;
  }
  fs::create_directories(cfg.temporaryCachePath, ec);
  engine::Application::Configure(cfg);
  if (!InstallPlayerDevices(opt, cfg.productName, error)) {
    std::fprintf(stderr, "pokerclient: %s\n", error.c_str());
    return 2;
  }

  engine::Log::SetConsoleLevel(opt.consoleLevel);
  Logger::SetLevel(opt.loggerLevel);
  TipsManager::autoAnswer = opt.autoDialog;
  PokerClient::errorWindow = opt.errorWindow;
  // The native side's confirm and alert dialogs answer as the tips dialogs do.
  if (opt.autoDialog != TipsManager::AutoAnswer::None)
    engine::native::DesktopPlugins::answers().dialogAnswer =
        opt.autoDialog == TipsManager::AutoAnswer::Confirm ? "Yes" : "No";
  engine::native::UrlOpener::UseDesktop(opt.openUrls);
  engine::native::Clipboard::UseSystem(true);
  if (!opt.nativeEvents.empty() && !engine::native::NativeEventFeed::Install(opt.nativeEvents, &error)) {
    std::fprintf(stderr, "pokerclient: --native-events: %s\n", error.c_str());
    return 2;
  }
  ApplyBuildSettings(settings);

  engine::Prefs::Load(cfg.persistentDataPath + "/prefs.json");
  PersistentDataMgr::SecureKeyFile();
  engine::Resources::SetRoot(cfg.dataPath + "/Resources");
  engine::InstallSceneFiles(cfg.dataPath + "/Scenes");
  RegisterHostComponents();
  engine::ui::RegisterComponents();
  ConfigureContentLibrary(opt.contentDir.empty() ? std::string() : fs::absolute(opt.contentDir).string());

  // The first scene (the splash) runs at the app's frame rate like every later one; the engine's
  // own default (no cap) would burn a core on nothing until the host sets it.
  engine::Application::set_targetFrameRate(30);
  if (opt.quickStart) {
    // A development run's quick start: the splash does not hold, and the frames up to the game's
    // run are paced at 1,000 per second, so each start-up step that waits for the next frame (or
    // polls for a file or a request) costs about a millisecond instead of a 30th of a second. The
    // app's pacing comes back once it runs the game, or after 5 s when the start-up stops on a
    // dialog. (--fps, when given, wins after that as always.)
    constexpr int kQuickStartFps = 1000;
    StartGame::holdSeconds = 0;
    engine::Application::frameRateOverride = kQuickStartFps;
    // The check leaves the frame once it has put the pacing back (handlers may remove themselves).
    static std::uint64_t pacing = 0;
    pacing = engine::Player::platformEvents.Add([fps = opt.fps] {
      auto* client = PokerClient::Instance();
      auto* state = client && client->FSM() ? client->FSM()->CurState() : nullptr;
      if ((state && state->ID() == static_cast<uint32_t>(Brennic::GameStateType::AppRun)) ||
          engine::Time::realtimeSinceStartup() > 5.0) {
        engine::Application::frameRateOverride = fps;
        engine::Player::platformEvents.RemoveHandle(pacing);
      }
    });
  }

  const std::string& first = settings.firstScene;
  if (!engine::SceneManager::LoadScene(first)) {
    std::fprintf(stderr, "pokerclient: the first scene '%s' could not be loaded\n", first.c_str());
    return 2;
  }

  QuitWatchdog::Start();
  if (opt.scriptBudgetMs > 0) engine::lua::State::SetCallBudget(opt.scriptBudgetMs / 1000.0);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGUSR1, OnSignal);
  std::signal(SIGUSR2, OnSignal);
  engine::Player::platformEvents.Add([] {
    int sig = g_signal;
    g_signal = 0;
    if (sig == SIGINT || sig == SIGTERM) engine::Application::Quit();
    if (sig == SIGUSR1) engine::Player::SetPaused(true);   // headless stand-in for going to the background
    if (sig == SIGUSR2) engine::Player::SetPaused(false);  // and for coming back
  });

  if (!opt.quickStart) engine::Application::frameRateOverride = opt.fps;
  if (opt.step > 0) engine::Time::UseManualClock(opt.step);  // fast-forward: simulated time, no waiting
  if (opt.dumpUi)  // the live tree as the quit sequence begins, before anything is destroyed
    engine::Player::quitting.Add([] { std::printf("UI tree at quit:\n%s", engine::ui::DumpTree().c_str()); });
  // Development runs: scripts reload on save, and the console if asked for.
  engine::FileWatcher watcher;
  if (!opt.contentDir.empty() && opt.watch) {
    std::string watchError;
    if (!watcher.Start(fs::absolute(opt.contentDir).string(),
                       [](const std::string& path) {
                         if (LuaModule::instance) LuaModule::instance->ReloadScript(path);
                       },
                       &watchError))
      Logger::Warning("Scripts will not reload on save: " + watchError);
  }
  if (opt.console) PlayerConsole::Start();
  engine::Player::Run(opt.frames, opt.seconds);
  bool shotFailed = false;
  if (std::string shotError; !FinishScreenshot(shotError)) {
    std::fprintf(stderr, "pokerclient: screenshot: %s\n", shotError.c_str());
    shotFailed = true;
  }
  watcher.Stop();
  engine::Player::Shutdown();
  QuitWatchdog::Finished();
  ClosePlayerDevices();
  if (HostHitFatalError()) return 3;
  return shotFailed ? 2 : engine::Application::exitCode();
}
