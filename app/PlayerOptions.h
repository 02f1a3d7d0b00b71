// The desktop player's command line.
#pragma once
#include <string>

#include "client/base/Logger.h"
#include "client/ui/TipsManager.h"
#include "engine/core/Log.h"

struct PlayerOptions {
  std::string appDir;      // --app (default: the package/ folder of the build)
  std::string dataDir;     // --data (default: the XDG data folder)
  std::string contentDir;  // --content DIR or a bare DIR: development content folder
  double seconds = 0;      // --seconds: quit after this long (0: run until the app quits)
  int frames = 0;          // --frames: quit after this many frames
  int fps = 0;             // --fps: frame rate (0: the app's own)
  double step = 0;         // --step: fast-forward; each frame advances the clock this many seconds, no waiting
  TipsManager::AutoAnswer autoDialog = TipsManager::AutoAnswer::None;  // --auto-dialog
  engine::LogType consoleLevel = engine::LogType::Log;                  // --log-level
  LogLevel loggerLevel = LogLevel::DebugLevel;
  bool dumpUi = false;  // --dump-ui
  // Device backends by name (engine/media/AudioDevice.h, Microphone.h, engine/render/RenderDevice.h).
  std::string audio = "null";       // --audio
  std::string renderer = "null";    // --renderer
  std::string microphone = "null";  // --microphone: null or wav:FILE
  bool console = false;             // --console: a Lua console on standard input
  bool watch = true;                // scripts reload on save in development runs (--no-watch: off)
  int scriptBudgetMs = 0;           // --script-budget: warn about script calls longer than this (0: off)
  // --error-window on|off: the error window of debug builds, off unless asked for: the player's
  // console shows every error already, and the window would cover the game and take its clicks
  // at every start of a development run (missing optional hooks and content lists are errors).
  bool errorWindow = false;
  std::string nativeEvents;         // --native-events FILE: native answers delivered on given frames
  bool openUrls = true;             // addresses open with the desktop's opener (--open-urls record: off)
  // --window [WxH]: a window (SDL2) of that size, 1280x720 without one; the UI lays out for it.
  bool window = false;
  int windowWidth = 0, windowHeight = 0;
  // --screenshot FILE: a PNG of the frame --screenshot-frame N (0: the last), painted by the
  // software renderer (headless unless --window).
  std::string screenshot;
  int screenshotFrame = 0;
  // --quick-start (development runs, with --content): no splash hold, and the frames up to the
  // scripts' start are not paced, so Main runs as soon as the start-up's steps are done.
  bool quickStart = false;
  bool help = false;
};

// False with a one-line error for an unknown option or a bad value.
bool ParsePlayerOptions(int argc, char** argv, PlayerOptions& out, std::string& error);
const char* PlayerUsage();
