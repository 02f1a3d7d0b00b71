/*
 * Turns readings of a replaceable clock into frame times: BeginFrame measures the step since the
 * last frame, then derives real time and capped, scaled game time from it.
 */
#include "engine/core/Time.h"

#include <chrono>

namespace engine {

namespace {
std::shared_ptr<Clock>& ClockSlot() {
  static std::shared_ptr<Clock> c = std::make_shared<RealClock>();
  return c;
}
}  // namespace

double RealClock::Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Time::SetClock(std::shared_ptr<Clock> clock) {
  ClockSlot() = clock ? std::move(clock) : std::make_shared<RealClock>();
  // Both casts fail for a clock of another type, leaving manual_ null and real_ false.
  manual_ = dynamic_cast<ManualClock*>(ClockSlot().get());
  real_ = dynamic_cast<RealClock*>(ClockSlot().get()) != nullptr;
  // Comes after the swap because Reset takes the new start from the installed clock.
  Reset();
}

Clock& Time::clock() { return *ClockSlot(); }

std::shared_ptr<ManualClock> Time::UseManualClock(double stepPerFrame) {
  auto c = std::make_shared<ManualClock>();
  c->stepPerFrame = stepPerFrame;
  SetClock(c);
  return c;
}


double Time::Start() {
  if (start_ < 0) start_ = clock().Now();
  return start_;
}

double Time::realtimeSinceStartup() { return clock().Now() - Start(); }

void Time::BeginFrame() { BeginFrame(clock().Now()); }

void Time::BeginFrame(double now) {
  if (lastFrame_ < 0) lastFrame_ = Start();
  double raw = now - lastFrame_;
  // A clock set backwards gives a frame of length 0, so time never runs back.
  if (raw < 0) raw = 0;
  lastFrame_ = now;
  unscaledDelta_ = raw;
  unscaledTime_ += raw;
  // The cap applies before the scale: with the default cap, a 0.5 s frame at scale 2 adds about
  // 0.667 s of game time but 0.5 s of unscaled time.
  double capped = raw > maximumDeltaTime ? maximumDeltaTime : raw;
  delta_ = capped * timeScale_;
  time_ += delta_;
  ++frameCount_;
}

void Time::Reset() {
  start_ = clock().Now();
  lastFrame_ = -1;
  delta_ = unscaledDelta_ = time_ = unscaledTime_ = 0;
  timeScale_ = 1;
  frameCount_ = 0;
}

}  // namespace engine
