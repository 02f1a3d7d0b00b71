// Frame time. The clock behind it is real by default; tests install a ManualClock and move it
// by hand (or let the player step it by a fixed amount per frame), so a test can run exactly
// 2.0 seconds of frames.
#pragma once
#include <memory>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;  // seconds, monotonic
};

class RealClock final : public Clock {
 public:
  double Now() override;
};

class ManualClock final : public Clock {
 public:
  double Now() override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  void Set(double seconds) { now_ = seconds; }
  // When positive, the player advances the clock by this much before each frame.
  double stepPerFrame = 0;

 private:
  double now_ = 0;
};

class Time {
 public:
  static float deltaTime() { return static_cast<float>(delta_); }
  static float unscaledDeltaTime() { return static_cast<float>(unscaledDelta_); }
  static float time() { return static_cast<float>(time_); }
  static double timeAsDouble() { return time_; }
  static float unscaledTime() { return static_cast<float>(unscaledTime_); }
  static double realtimeSinceStartup();
  static int frameCount() { return frameCount_; }
  static float timeScale() { return static_cast<float>(timeScale_); }
  static void set_timeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  // A frame longer than this counts as this long in game time (a stall does not jump the game).
  static inline double maximumDeltaTime = 1.0 / 3.0;

  static void SetClock(std::shared_ptr<Clock> clock);
  static Clock& clock();
  // Installs a fresh ManualClock at 0 and resets the frame counters; returns the clock.
  static std::shared_ptr<ManualClock> UseManualClock(double stepPerFrame = 0);
  static ManualClock* manualClock() { return manual_; }  // the installed manual clock, or none
  // The installed clock is the real one (the default).
  static bool realClock() { return real_; }

  // The frame loop's step at the start of each frame.
  static void BeginFrame();
  // The same with the clock's reading taken by the caller (the frame loop reads the real clock
  // once per frame for both the frame's time and its pacing).
  static void BeginFrame(double now);
  static void Reset();

 private:
  static inline double delta_ = 0, unscaledDelta_ = 0, time_ = 0, unscaledTime_ = 0;
  static inline double timeScale_ = 1;
  static inline double lastFrame_ = -1, start_ = -1;  // start_ < 0: taken at the first reading
  static double Start();
  static inline int frameCount_ = 0;
  static inline ManualClock* manual_ = nullptr;  // kept with the installed clock (no cast per frame)
  static inline bool real_ = true;
};

}  // namespace engine
