#include "engine/core/Player.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

namespace {
std::mutex g_postMu;
std::deque<std::function<void()>> g_posted;

void DrainPosted() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(g_postMu);
    work.swap(g_posted);
  }
  for (auto& w : work) w();
}
}  // namespace

void Player::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(g_postMu);
  g_posted.push_back(std::move(work));
}

void Player::RunFrame() {
  ManualClock* manual = Time::manualClock();
  auto frameStart = std::chrono::steady_clock::now();
  if (manual && manual->stepPerFrame > 0) manual->Advance(manual->stepPerFrame);
  Time::BeginFrame();
  DrainPosted();
  platformEvents.Invoke();
  SceneManager::ProcessLoads();
  physicsStep.Invoke();
  World::UpdatePass();
  Tasks::Run(WaitPhase::Update);
  World::LateUpdatePass();
  Tasks::Run(WaitPhase::EndOfFrame);
  World::ProcessDestroys();
  World::Compact();
  present.Invoke();
  int fps = Application::frameRateOverride > 0 ? Application::frameRateOverride : Application::targetFrameRate();
  if (!manual && fps > 0) {
    auto next = frameStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(1.0 / fps));
    std::this_thread::sleep_until(next);
  }
}

void Player::Run(int maxFrames, double maxSeconds) {
  double start = Time::realtimeSinceStartup();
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
    if (b->isActiveAndEnabled()) b->OnApplicationPause(paused);
  });
}

void Player::Shutdown() {
  quitting.Invoke();
  World::ForEachBehaviour([](Behaviour* b) {
    if (b->isActiveAndEnabled()) b->OnApplicationQuit();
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
  }
  Application::Reset();
  Time::Reset();
}

}  // namespace engine
