// Runs the desktop player of this build as a child process tied to the test, with its console in
// a file, and waits (bounded) for it to end: what a script writer or an operator sees of a run.
#pragma once
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct PlayerOutcome {
  int exit = -1;        // the exit status; -1 when it ended by a signal or was killed at the bound
  bool timedOut = false;
  std::string output;   // stdout and stderr
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
  int Count(const std::string& text) const;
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

template <class F>
bool RunningPlayer::WaitUntil(F done, double boundSeconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

}  // namespace testsupport
