// A headless trace of the reel machine: while on, every reel writes one line per frame (its
// position, state and shift counters) and one line per callback it runs, each starting with
// "[slots] frame N". Lines go to the sink (the engine log when none is set). The player turns it
// on for scripts through SlotsTrace.Enable(true); tests install a sink.
#pragma once
#include <functional>
#include <string>

class SlotsTrace {
 public:
  static inline bool enabled = false;
  static inline std::function<void(const std::string&)> sink;
  static void Enable(bool on) { enabled = on; }
  static void Write(const std::string& line);
};
