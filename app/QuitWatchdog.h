// Keeps a quit request (SIGINT/SIGTERM) honoured when a script does not return. The frame loop
// takes the request at its next frame and quits; when the player has not ended `interruptAfter`
// seconds later, running script code is interrupted (it fails with "quit requested", and so does
// every script call after it, so the frame loop goes on to quit).
// Code that cannot be interrupted (a JIT-compiled loop calling nothing) keeps the frame loop away
// for good: after `giveUpAfter` more seconds the watchdog saves the preference store itself and
// ends the process with status 3, saying so in the log.
#pragma once

class QuitWatchdog {
 public:
  static void Start(double interruptAfter = 1.0, double giveUpAfter = 5.0);
  // The quit request arrived. Safe in a signal handler.
  static void Notify();
  // The quit sequence has ended: the watchdog stands down.
  static void Finished();
};
