// Runs the desktop player of this build as a child process tied to the test, with its console in
// a file, and waits (bounded) for it to end: what a script writer or an operator sees of a run.
#pragma once
#include <chrono>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

struct PlayerOutcome {
  int exit = -1;        // the exit status; -1 when it ended by a signal or was killed at the bound
  bool timedOut = false;
  std::string output;   // stdout and stderr
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
  int Count(const std::string& text) const;
  // The ones of `lines` the output does not hold, one a line: empty when it holds them all.
  std::string Missing(std::initializer_list<std::string_view> lines) const;
};

// A player running in the background, its console in a file: for tests that act while it runs
// (a signal, a file saved). Killed when the object goes, and by the system if the test dies.
class RunningPlayer {
 public:
  RunningPlayer(const std::string& player, const std::vector<std::string>& args);
  ~RunningPlayer();
  RunningPlayer(const RunningPlayer&) = delete;
  RunningPlayer& operator=(const RunningPlayer&) = delete;
  bool started() const { return pid_ > 0; }
  std::string Output() const;
  // Waits (bounded by real time) until the console holds `text`, or `done` holds.
  bool WaitForText(const std::string& text, double boundSeconds = 30) const;
  template <class F>
  bool WaitUntil(F done, double boundSeconds) const;
  // Sends `sig` (0: none, just wait) and waits (bounded) for the end: the exit status, -1 for a
  // signal, or -2 when it did not end in time (it is then killed).
  int Signal(int sig, double boundSeconds = 15);

 private:
  std::string dir_;
  std::string log_;
  int pid_ = -1;
};

// The player binary with `args` (the program path comes first in nothing: it is added here).
// A run still going after `boundSeconds` of real time is killed and reported as timed out.
PlayerOutcome RunPlayer(const std::string& player, const std::vector<std::string>& args, double boundSeconds = 60);

// A development folder for player runs: a content folder the test writes Main.lua and other files
// into, a data folder beside it, and the player run on both with the test's options.
class ScriptFolder {
 public:
  static constexpr const char* kMainPath = "Assets/Scripts_lua/Main.lua";
  // The folders are named after `prefix` ("<prefix>" and "<prefix>-data").
  ScriptFolder(std::string player, std::string_view prefix);

  // A Main.lua that starts with the script tables the host calls into (LuaAPI, LuaAPI.UI).
  static std::string UiMain(std::string_view body);
  // Writes a file below the content folder; returns its full path.
  std::string Write(std::string_view relative, std::string_view text) const { return content.Write(relative, text); }
  std::string WriteMain(std::string_view text) const { return content.Write(kMainPath, text); }
  void Write(const std::map<std::string, std::string>& files) const;

  // --content and --data of these folders, then `options`.
  std::vector<std::string> Args(const std::vector<std::string>& options) const;
  // The player with Args(options), bounded as RunPlayer.
  PlayerOutcome Run(const std::vector<std::string>& options, double boundSeconds = 60) const;
  // A run of `seconds` of real time (--seconds; the splash holds two of them), killed 30 s past them.
  PlayerOutcome RunFor(double seconds, const std::vector<std::string>& options = {}) const;

  std::string playerPath;
  TempDir content;
  TempDir data;
};

template <class F>
bool RunningPlayer::WaitUntil(F done, double boundSeconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

}  // namespace testsupport
