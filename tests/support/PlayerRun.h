// Runs the desktop player of this build as a child process tied to the test, with its console in
// a file, and waits (bounded) for it to end: what a script writer or an operator sees of a run.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

struct PlayerOutcome {
  int exit = -1;        // the exit status; -1 when it ended by a signal or was killed at the bound
  bool timedOut = false;
  std::string output;   // stdout and stderr
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
  int Count(const std::string& text) const;
};

// The player binary with `args` (the program path comes first in nothing: it is added here).
// A run still going after `boundSeconds` of real time is killed and reported as timed out.
PlayerOutcome RunPlayer(const std::string& player, const std::vector<std::string>& args, double boundSeconds = 60);

}  // namespace testsupport
