#include "engine/core/Player.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// One stage of the frame (or one posted work item): an exception escaping it is logged as an
// engine fault and the frame goes on with its next stage.
template <class F>
void Guarded(const char* stage, F&& run) {
  try {
    run();
  } catch (const std::exception& e) {
    Log::Error(std::string("Engine fault in ") + stage + ": " + e.what());
  } catch (...) {
    Log::Error(std::string("Engine fault in ") + stage + ": an exception that is not a std::exception");
  }
}

std::mutex g_postMu;
std::deque<std::function<void()>> g_posted;
// Set (under the lock) when work is posted, cleared when it is taken: most frames see it clear
// and take no lock. Work posted while a frame reads it clear runs at the start of the next one.
std::atomic<bool> g_anyPosted{false};
bool g_draining = false;  // main thread: DrainPosted is running (posted work may run a frame)

// Most frames have nothing posted: they read the flag and go on. Otherwise the work is swapped
// into a list kept from frame to frame (no list is made and freed per frame).
void DrainPosted() {
  if (!g_anyPosted.load(std::memory_order_acquire)) return;
  static std::deque<std::function<void()>> kept;
  std::optional<std::deque<std::function<void()>>> nested;  // a frame run by posted work
  if (g_draining) nested.emplace();
  std::deque<std::function<void()>>& work = nested ? *nested : kept;
  {
    std::lock_guard<std::mutex> lock(g_postMu);
    g_anyPosted.store(false, std::memory_order_relaxed);
    if (g_posted.empty()) return;
    work.swap(g_posted);
  }
  const bool outer = !g_draining;
  g_draining = true;
  struct Done {
    std::deque<std::function<void()>>& work;
    bool outer;
    ~Done() {
      work.clear();
      if (outer) g_draining = false;
    }
  } done{work, outer};
  for (auto& w : work) Guarded("posted work", w);
}

// The frame's wait: one sleep to an absolute deadline on the steady clock's own clock (no reading
// of the clock before or after it); a signal's interruption sleeps on to the same deadline.
void SleepUntil(std::chrono::steady_clock::time_point deadline) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  if (ns <= 0) return;
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}
}  // namespace

void Player::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(g_postMu);
  g_posted.push_back(std::move(work));
  g_anyPosted.store(true, std::memory_order_release);
}

void Player::RunFrame() {
  ManualClock* manual = Time::manualClock();
  std::chrono::steady_clock::time_point frameStart;
  if (!Time::realClock()) {
    frameStart = std::chrono::steady_clock::now();
    if (manual && manual->stepPerFrame > 0) manual->Advance(manual->stepPerFrame);
    Time::BeginFrame();
  } else {
    // One reading of the real clock serves the frame's time and its pacing.
    frameStart = std::chrono::steady_clock::now();
    Time::BeginFrame(std::chrono::duration<double>(frameStart.time_since_epoch()).count());
  }
  DrainPosted();
  Guarded("platform events", [] { platformEvents.Invoke(); });
  Guarded("scene loading", [] { SceneManager::ProcessLoads(); });
  Guarded("the physics step", [] { physicsStep.Invoke(); });
  World::UpdatePass();  // each behaviour's call is guarded on its own
  Guarded("tasks", [] { Tasks::Run(WaitPhase::Update); });
  World::LateUpdatePass();
  Guarded("end-of-frame tasks", [] { Tasks::Run(WaitPhase::EndOfFrame); });
  Guarded("destruction", [] { World::ProcessDestroys(); });
  World::Compact();
  Guarded("presenting", [] { present.Invoke(); });
  int fps = Application::frameRateOverride > 0 ? Application::frameRateOverride : Application::targetFrameRate();
  if (!manual && fps > 0) SleepUntil(frameStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(1.0 / fps)));
}

void Player::Run(int maxFrames, double maxSeconds) {
  double start = maxSeconds > 0 ? Time::realtimeSinceStartup() : 0;
  for (int frames = 0;;) {
    RunFrame();
    ++frames;
    if (Application::isQuitting()) break;
    if (maxFrames > 0 && frames >= maxFrames) break;
    if (maxSeconds > 0 && Time::realtimeSinceStartup() - start >= maxSeconds - 1e-9) break;
  }
}

int Player::RunFor(double seconds, int fps) {
  ManualClock* manual = Time::manualClock();
  if (!manual) {
    Log::Error("Player::RunFor needs the manual clock");
    return 0;
  }
  double step = 1.0 / fps, saved = manual->stepPerFrame;
  manual->stepPerFrame = step;
  double until = Time::realtimeSinceStartup() + seconds;
  int frames = 0;
  int limit = static_cast<int>(seconds * fps) + 2;
  while (Time::realtimeSinceStartup() < until - 1e-9 && frames < limit && !Application::isQuitting()) {
    RunFrame();
    ++frames;
  }
  manual->stepPerFrame = saved;
  return frames;
}

void Player::SetPaused(bool paused) {
  if (Application::paused_ == paused) return;
  Application::paused_ = paused;
  World::ForEachBehaviour([paused](Behaviour* b) {
    if (!b->isActiveAndEnabled()) return;
    try {
      b->OnApplicationPause(paused);
    } catch (const std::exception& e) {
      Log::Error("Engine fault: " + b->TypeName() + ".OnApplicationPause threw: " + e.what());
    }
  });
  try {
    Application::SetFocused(!paused);
  } catch (const std::exception& e) {
    Log::Error(std::string("Engine fault: a focus handler threw: ") + e.what());
  }
}

void Player::Shutdown() {
  quitting.Invoke();
  World::ForEachBehaviour([](Behaviour* b) {
    if (!b->isActiveAndEnabled()) return;
    try {
      b->OnApplicationQuit();
    } catch (const std::exception& e) {
      Log::Error("Engine fault: " + b->TypeName() + ".OnApplicationQuit threw: " + e.what());
    }
  });
  World::DestroyAll();
  Tasks::StopAll();
  SceneManager::Reset();
  if (!Prefs::path().empty()) Prefs::Save();
}

void Player::ResetWorld() {
  World::DestroyAll();
  Tasks::StopAll();
  SceneManager::Reset();
  {
    std::lock_guard<std::mutex> lock(g_postMu);
    g_posted.clear();
    g_anyPosted.store(false, std::memory_order_relaxed);
  }
  Application::Reset();
  Time::Reset();
}

}  // namespace engine
