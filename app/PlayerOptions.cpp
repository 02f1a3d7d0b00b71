/*
 * Reads the command line into PlayerOptions in one pass from left to right, stopping at the first
 * bad argument with a one-line error. Options with a value take the following argument through a
 * shared helper, which moves the loop index past it. Rules that involve two options are checked
 * after the loop, so the order in which they were typed does not matter. Device names are compared
 * with the lists the device libraries give.
 */
#include "app/PlayerOptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/media/AudioDevice.h"
#include "engine/media/Microphone.h"
#include "engine/render/RenderDevice.h"

#ifndef PC_PACKAGE_DIR
// Used only when the build does not define the folder itself; being relative, it then depends on
// the working directory.
#define PC_PACKAGE_DIR "package"
#endif

const char* PlayerUsage() {
  return "usage: pokerclient [--app DIR] [--data DIR] [--content DIR | DIR] [--seconds S | --frames N] [--fps N]\n"
         "                  [--step S] [--auto-dialog confirm|cancel] [--log-level debug|info|warning|error|none]\n"
         "                  [--dump-ui] [--audio null|sdl] [--renderer null|soft|sdl] [--microphone null|wav:FILE|sdl]\n"
         "                  [--script-budget MS] [--console] [--no-watch] [--error-window on|off]\n"
         "                  [--native-events FILE] [--open-urls desktop|record] [--window [WxH]]\n"
         "                  [--screenshot FILE [--screenshot-frame N]] [--quick-start]\n";
}

// Fields are written as the arguments are read, so after a false return the options are half
// filled and not meant for use.
bool ParsePlayerOptions(int argc, char** argv, PlayerOptions& out, std::string& error) {
  out.appDir = PC_PACKAGE_DIR;
  // The index is taken by reference, so the loop does not read the value again as an option. A
  // value may start with a dash: "--seconds -1" gets as far as the number check and is refused
  // there.
  auto value = [&](int& i, const char* name, std::string& v) {
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return false;
    }
    v = argv[++i];
    return true;
  };
  bool sawSeconds = false, sawFrames = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], v;
    // Parsing goes on after this, so a bad argument later in the line still ends in an error
    // instead of the help text.
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--app") {
      if (!value(i, "--app", out.appDir)) return false;
    } else if (a == "--data") {
      if (!value(i, "--data", out.dataDir)) return false;
    } else if (a == "--content") {
      if (!value(i, "--content", out.contentDir)) return false;
    } else if (a == "--seconds" || a == "--step") {
      if (!value(i, a.c_str(), v)) return false;
      char* end = nullptr;
      double d = std::strtod(v.c_str(), &end);
      // The end pointer must reach the end of the text, which refuses "2.5s"; the finite test
      // refuses "nan" and "1e999", which overflows to infinity. The empty text needs its own test,
      // because its end pointer already stands at the terminator.
      if (v.empty() || *end || !std::isfinite(d) || d <= 0) {
        error = a + " needs a positive number, not '" + v + "'";
        return false;
      }
      if (a == "--seconds") {
        out.seconds = d;
        sawSeconds = true;
      } else {
        out.step = d;
      }
    } else if (a == "--window") {
      out.window = true;
      // An optional size: the next argument when it reads WxH.
      if (i + 1 < argc) {
        std::string_view next = argv[i + 1];
        // For "1280x720" the x is at 4: the first number must end exactly there and the second at
        // the end of the text. "box" or "1920x" does not read as a size, so it is left for the
        // next round, which takes it as the content folder.
        size_t x = next.find('x');
        int w = 0, h = 0;
        if (x != std::string_view::npos && x > 0) {
          auto rw = std::from_chars(next.data(), next.data() + x, w);
          auto rh = std::from_chars(next.data() + x + 1, next.data() + next.size(), h);
          if (rw.ec == std::errc() && rw.ptr == next.data() + x && rh.ec == std::errc() &&
              rh.ptr == next.data() + next.size()) {
            // Reached only by text that does read as a size, so "10x20" is an error and not a
            // folder name.
            if (w < 64 || h < 64 || w > 8192 || h > 8192) {
              error = "--window needs a size from 64x64 to 8192x8192, not '" + std::string(next) + "'";
              return false;
            }
            out.windowWidth = w;
            out.windowHeight = h;
            // Skips the size, which would otherwise come round again as a content folder.
            ++i;
          }
        }
      }
    } else if (a == "--screenshot") {
      if (!value(i, "--screenshot", out.screenshot)) return false;
      // An empty name means "no screenshot" to the rest of the player, so accepting it would drop
      // the request silently.
      if (out.screenshot.empty()) {
        error = "--screenshot needs a file name";
        return false;
      }
    } else if (a == "--frames" || a == "--fps" || a == "--script-budget" || a == "--screenshot-frame") {
      if (!value(i, a.c_str(), v)) return false;
      int n = 0;
      auto r = std::from_chars(v.data(), v.data() + v.size(), n);
      // Refuses "30fps", where reading stops at the f, and numbers too large for an int, which set
      // the error code. Zero is refused because these fields use 0 for "not given".
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n <= 0) {
        error = a + " needs a positive whole number, not '" + v + "'";
        return false;
      }
      if (a == "--frames") {
        out.frames = n;
        sawFrames = true;
      } else if (a == "--fps") {
        out.fps = n;
      } else if (a == "--screenshot-frame") {
        out.screenshotFrame = n;
      } else {
        out.scriptBudgetMs = n;
      }
    } else if (a == "--native-events") {
      if (!value(i, "--native-events", out.nativeEvents)) return false;
    } else if (a == "--open-urls") {
      if (!value(i, "--open-urls", v)) return false;
      if (v != "desktop" && v != "record") {
        error = "--open-urls takes desktop or record, not '" + v + "'";
        return false;
      }
      out.openUrls = v == "desktop";
    } else if (a == "--auto-dialog") {
      if (!value(i, "--auto-dialog", v)) return false;
      if (v == "confirm")
        out.autoDialog = TipsManager::AutoAnswer::Confirm;
      else if (v == "cancel")
        out.autoDialog = TipsManager::AutoAnswer::Cancel;
      else {
        error = "--auto-dialog takes confirm or cancel, not '" + v + "'";
        return false;
      }
    } else if (a == "--log-level") {
      if (!value(i, "--log-level", v)) return false;
      if (v == "debug") {
        // Debug and info let the same messages through to the engine's console; they differ only
        // in the Logger's level.
        out.consoleLevel = engine::LogType::Log;
        out.loggerLevel = LogLevel::DebugLevel;
      } else if (v == "info") {
        out.consoleLevel = engine::LogType::Log;
        out.loggerLevel = LogLevel::InformationLevel;
      } else if (v == "warning") {
        out.consoleLevel = engine::LogType::Warning;
        out.loggerLevel = LogLevel::WarningLevel;
      } else if (v == "error") {
        out.consoleLevel = engine::LogType::Error;
        out.loggerLevel = LogLevel::ErrorLevel;
      } else if (v == "none") {
        out.consoleLevel = static_cast<engine::LogType>(3);
        out.loggerLevel = LogLevel::None;
      } else {
        error = "--log-level takes debug, info, warning, error or none, not '" + v + "'";
        return false;
      }
    } else if (a == "--audio" || a == "--renderer" || a == "--microphone") {
      if (!value(i, a.c_str(), v)) return false;
      // Asking the libraries means a new backend is accepted here without a change; the usage text
      // above lists the names by hand.
      std::vector<std::string> names = a == "--audio"      ? engine::media::AudioDeviceNames()
                                       : a == "--renderer" ? engine::render::RenderDeviceNames()
                                                           : engine::media::MicrophoneNames();
      bool known = false;
      std::string list;
      for (size_t k = 0; k < names.size(); ++k) {
        const std::string& n = names[k];
        // "wav:FILE" stands for any "wav:" followed by a path
        bool pattern = n.ends_with(":FILE");
        // "wav:FILE" has 8 characters, so the prefix is its first 4, "wav:". "wav:a.wav" matches,
        // while "wav:" alone does not, since nothing follows the prefix.
        std::string prefix = pattern ? n.substr(0, n.size() - 4) : n;
        known = known || (pattern ? v.starts_with(prefix) && v.size() > prefix.size() : v == n);
        // Three names a, b and c read "a, b or c": the last one is joined with "or", the ones
        // between with a comma.
        list += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + n;
      }
      if (!known) {
        error = a + " takes " + list + ", not '" + v + "'";
        return false;
      }
      (a == "--audio" ? out.audio : a == "--renderer" ? out.renderer : out.microphone) = v;
    } else if (a == "--quick-start") {
      out.quickStart = true;
    } else if (a == "--dump-ui") {
      out.dumpUi = true;
    } else if (a == "--console") {
      out.console = true;
    } else if (a == "--no-watch") {
      out.watch = false;
    } else if (a == "--error-window") {
      if (!value(i, "--error-window", v)) return false;
      if (v != "on" && v != "off") {
        error = "--error-window takes on or off, not '" + v + "'";
        return false;
      }
      out.errorWindow = v == "on";
    } else if (!a.empty() && a[0] != '-') {
      // `pokerclient DIR`: the short form of --content DIR.
      if (!out.contentDir.empty()) {
        error = "one content folder only: '" + out.contentDir + "' and '" + a + "'";
        return false;
      }
      out.contentDir = a;
    } else {
      // An empty argument and a lone "-" end up here too.
      error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  // A frame number above 0 can only come from the command line, since the default is 0.
  if (out.screenshotFrame > 0 && out.screenshot.empty()) {
    error = "--screenshot-frame needs --screenshot FILE";
    return false;
  }
  if (out.quickStart && out.contentDir.empty()) {
    error = "--quick-start is for development runs: it needs --content DIR";
    return false;
  }
  // Each sets its own limit on the run, so giving both is refused instead of choosing one.
  if (sawSeconds && sawFrames) {
    error = "--seconds and --frames exclude each other";
    return false;
  }
  return true;
}
