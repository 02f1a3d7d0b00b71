// A particle system on the engine clock. Nothing is drawn headless; what is simulated is how many
// particles live, by a deterministic model a test can compute by hand:
//
//   - while playing (and, when not looping, until `duration` has passed) particles are born at the
//     emission rate: the n-th birth of a play happens when rate x emitting time reaches n;
//   - a particle lives for startLifetime seconds (two constants: their middle) and then dies;
//   - a birth that would exceed maxParticles is skipped;
//   - time runs at Time.deltaTime x simulationSpeed.
//
// Play starts (or resumes after Pause); Stop stops the births at once, the living particles age
// out; Pause freezes everything; Clear removes the living particles; Simulate(t) starts over, runs
// t seconds at once and leaves the system paused. A system that does not loop stops by itself
// once its duration has passed and its last particle has died. playOnAwake plays it when its
// object becomes active and enabled.
//
// The modules (main, emission) are light handles onto their system: writing a field of a handle
// writes the system's setting, so `ps.main.startColor = c` works from scripts as from code.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TrackedReference.h"

namespace engine {

enum class ParticleSystemCurveMode { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };
enum class ParticleSystemGradientMode { Color = 0, Gradient = 1, TwoGradients = 2, TwoColors = 3, RandomColor = 4 };

// A value given as one constant or as a range of two constants.
struct MinMaxCurve {
  ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
  float constantMin = 0, constantMax = 0;

  MinMaxCurve() = default;
  MinMaxCurve(float constant)  // NOLINT: a number is a constant curve
      : constantMin(constant), constantMax(constant) {}
  MinMaxCurve(float min, float max) : mode(ParticleSystemCurveMode::TwoConstants), constantMin(min), constantMax(max) {}

  float constant() const { return constantMax; }
  void set_constant(float c) { constantMin = constantMax = c; }
  // The value at `time` (0..1 of the duration; constants do not change with it). For two
  // constants, lerp picks between them (0: min, 1: max); without it, their middle.
  float Evaluate(float time, float lerp = 0.5f) const;
  bool operator==(const MinMaxCurve&) const = default;
};

// A colour given as one colour or as a range of two colours.
struct MinMaxGradient {
  ParticleSystemGradientMode mode = ParticleSystemGradientMode::Color;
  Color colorMin = Color::white(), colorMax = Color::white();

  MinMaxGradient() = default;
  MinMaxGradient(Color c) : colorMin(c), colorMax(c) {}  // NOLINT: a colour is a one-colour gradient
  MinMaxGradient(Color min, Color max) : mode(ParticleSystemGradientMode::TwoColors), colorMin(min), colorMax(max) {}

  Color color() const { return colorMax; }
  void set_color(Color c) { colorMin = colorMax = c; }
  Color Evaluate(float time, float lerp = 0.5f) const;
  bool operator==(const MinMaxGradient&) const = default;
};

class ParticleSystem final : public Behaviour {
 public:
  struct MainSettings {
    float duration = 5;  // seconds of one cycle, at least 0.05
    bool loop = true;
    MinMaxCurve startLifetime{5};
    MinMaxCurve startSpeed{5};
    MinMaxCurve startSize{1};
    MinMaxGradient startColor{Color::white()};
    int maxParticles = 1000;
    bool playOnAwake = true;
    float simulationSpeed = 1;
  };
  struct EmissionSettings {
    bool enabled = true;
    MinMaxCurve rateOverTime{10};  // births per second
  };

  // Handles onto a system's settings; they raise std::runtime_error once the system is gone.
  class MainModule : public TrackedReference {
   public:
    explicit MainModule(ParticleSystem* ps);
    float duration() const { return S().duration; }
    void set_duration(float v);
    bool loop() const { return S().loop; }
    void set_loop(bool v) { S().loop = v; }
    MinMaxCurve startLifetime() const { return S().startLifetime; }
    void set_startLifetime(MinMaxCurve v);
    MinMaxCurve startSpeed() const { return S().startSpeed; }
    void set_startSpeed(MinMaxCurve v) { S().startSpeed = v; }
    MinMaxCurve startSize() const { return S().startSize; }
    void set_startSize(MinMaxCurve v) { S().startSize = v; }
    MinMaxGradient startColor() const { return S().startColor; }
    void set_startColor(MinMaxGradient v) { S().startColor = v; }
    int maxParticles() const { return S().maxParticles; }
    void set_maxParticles(int v);
    bool playOnAwake() const { return S().playOnAwake; }
    void set_playOnAwake(bool v) { S().playOnAwake = v; }
    float simulationSpeed() const { return S().simulationSpeed; }
    void set_simulationSpeed(float v) { S().simulationSpeed = v < 0 ? 0 : v; }
    ParticleSystem* system() const { return system_.get(); }

   private:
    MainSettings& S() const;
    Ref<ParticleSystem> system_;
  };
  class EmissionModule : public TrackedReference {
   public:
    explicit EmissionModule(ParticleSystem* ps);
    bool enabled() const { return S().enabled; }
    void set_enabled(bool v) { S().enabled = v; }
    MinMaxCurve rateOverTime() const { return S().rateOverTime; }
    void set_rateOverTime(MinMaxCurve v);
    ParticleSystem* system() const { return system_.get(); }

   private:
    EmissionSettings& S() const;
    Ref<ParticleSystem> system_;
  };

  std::string TypeName() const override { return "ParticleSystem"; }

  MainModule main() { return MainModule(this); }
  EmissionModule emission() { return EmissionModule(this); }
  MainSettings& mainSettings() { return main_; }
  const MainSettings& mainSettings() const { return main_; }
  EmissionSettings& emissionSettings() { return emission_; }
  const EmissionSettings& emissionSettings() const { return emission_; }

  void Play();
  void Stop();
  void Pause();
  void Clear();
  // Starts over (when restart), runs `t` seconds of the simulation at once, then pauses.
  void Simulate(float t, bool restart = true);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const;
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return static_cast<float>(elapsed_); }  // seconds into the current cycle

  void OnEnable() override;
  void Update() override;

 private:
  enum class State { Stopped, Playing, Paused };
  struct Particle {
    double age, lifetime;
  };
  void Advance(double dt);

  MainSettings main_;
  EmissionSettings emission_;
  State state_ = State::Stopped;
  double elapsed_ = 0;  // into the cycle
  double credit_ = 0;   // births owed, below one
  bool emitted_ = false;  // a non-looping system has been through its duration
  std::vector<Particle> particles_;
};

}  // namespace engine
