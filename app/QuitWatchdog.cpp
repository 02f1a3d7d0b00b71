/*
 * Lets a background thread end a run whose main thread is stuck. The thread sleeps on a pipe until
 * a quit request writes a byte, then waits in two timed steps for the finished flag, interrupting
 * the scripts after the first and ending the process after the second.
 */
#include "app/QuitWatchdog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/lua/State.h"

namespace {

int g_pipe[2] = {-1, -1};
std::mutex g_mu;
std::condition_variable g_cv;
bool g_finished = false;

// Waits until `done` holds or `seconds` have passed; true when it holds.
template <class F>
bool WaitFor(double seconds, F done) {
  // Returns at once if the flag is already set; a spurious wake-up only tests it again.
  std::unique_lock<std::mutex> lock(g_mu);
  return g_cv.wait_for(lock, std::chrono::duration<double>(seconds), done);
}

}  // namespace

void QuitWatchdog::Start(double interruptAfter, double giveUpAfter) {
  // A second Start does nothing.
  if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC) != 0) return;
  std::thread([interruptAfter, giveUpAfter] {
    char byte = 0;
    // A read interrupted by a signal is tried again.
    while (::read(g_pipe[0], &byte, 1) < 0) {
    }
    if (WaitFor(interruptAfter, [] { return g_finished; })) return;
    engine::Log::Warning("Quit requested while a script is running: interrupting it");
    engine::lua::State::RequestInterrupt();
    if (WaitFor(giveUpAfter, [] { return g_finished; })) return;
    engine::Log::Error("A script did not return within " + std::to_string(static_cast<int>(interruptAfter + giveUpAfter)) +
                       " s of the quit request: the preference store is saved and the player ends");
    if (!engine::Prefs::path().empty()) engine::Prefs::Save();
    // Skips exit handlers and static destructors, which could hang on the stuck thread.
    std::_Exit(3);
  }).detach();
}

void QuitWatchdog::Notify() {
  if (g_pipe[1] < 0) return;
  char byte = 1;
  // Signal handlers may call write, but not lock a mutex.
  ssize_t r = ::write(g_pipe[1], &byte, 1);
  (void)r;
}

void QuitWatchdog::Finished() {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_finished = true;
  }
  g_cv.notify_all();
}
