/*
 * Runs the particle count as a small state machine over one clock. Update and Simulate both feed
 * Advance, which ages the particles, drops the dead, adds births and moves the cycle time on. It
 * reads the settings afresh on each step, so a change made through a module handle counts from the
 * next one.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Time.h"

namespace engine {

float MinMaxCurve::Evaluate(float /*time*/, float lerp) const {
  if (mode == ParticleSystemCurveMode::Constant) return constantMax;
  // Every mode but Constant blends the two constants: 2 and 6 with the default lerp of 0.5 give 4.
  return constantMin + (constantMax - constantMin) * Clamp01(lerp);
}

Color MinMaxGradient::Evaluate(float /*time*/, float lerp) const {
  if (mode == ParticleSystemGradientMode::Color) return colorMax;
  return Color::Lerp(colorMin, colorMax, Clamp01(lerp));
}

namespace {
constexpr float kMinDuration = 0.05f;
const char* kGone = "the particle system of this module was destroyed";

MinMaxCurve NotNegative(MinMaxCurve c) {
  c.constantMin = std::max(0.0f, c.constantMin);
  c.constantMax = std::max(0.0f, c.constantMax);
  return c;
}
}  // namespace

ParticleSystem::MainModule::MainModule(ParticleSystem* ps) : TrackedReference(&ps->main_), system_(ps) {}

ParticleSystem::MainSettings& ParticleSystem::MainModule::S() const {
  ParticleSystem* ps = system_.get();
  // Each access looks the system up again, so a handle kept past its system's end throws instead
  // of touching freed settings.
  if (!ps) throw std::runtime_error(kGone);
  return ps->main_;
}
void ParticleSystem::MainModule::set_duration(float v) { S().duration = std::max(kMinDuration, v); }
void ParticleSystem::MainModule::set_startLifetime(MinMaxCurve v) { S().startLifetime = NotNegative(v); }
void ParticleSystem::MainModule::set_maxParticles(int v) { S().maxParticles = std::max(0, v); }

ParticleSystem::EmissionModule::EmissionModule(ParticleSystem* ps) : TrackedReference(&ps->emission_), system_(ps) {}

ParticleSystem::EmissionSettings& ParticleSystem::EmissionModule::S() const {
  ParticleSystem* ps = system_.get();
  if (!ps) throw std::runtime_error(kGone);
  return ps->emission_;
}
void ParticleSystem::EmissionModule::set_rateOverTime(MinMaxCurve v) { S().rateOverTime = NotNegative(v); }

void ParticleSystem::Play() {
  if (state_ == State::Playing) return;
  // Only a start from Stopped rewinds the clock; a resume keeps it. Particles still alive from an
  // earlier run stay either way.
  if (state_ == State::Stopped) {
    elapsed_ = 0;
    credit_ = 0;
    emitted_ = false;
  }
  state_ = State::Playing;
}

void ParticleSystem::Stop() { state_ = State::Stopped; }

void ParticleSystem::Pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void ParticleSystem::Clear() {
  particles_.clear();
  // A system past its duration only waits for its last particle, so removing them all ends it
  // here.
  if (state_ == State::Playing && emitted_) state_ = State::Stopped;
}

void ParticleSystem::Simulate(float t, bool restart) {
  if (restart) {
    particles_.clear();
    state_ = State::Stopped;
  }
  // Advance does nothing while paused, so the system must be playing first. simulationSpeed is not
  // applied to t.
  Play();
  Advance(std::max(0.0f, t));
  if (state_ == State::Playing) state_ = State::Paused;
}

bool ParticleSystem::isEmitting() const { return state_ == State::Playing && !emitted_ && emission_.enabled; }

void ParticleSystem::OnEnable() {
  if (main_.playOnAwake && state_ == State::Stopped) Play();
}

void ParticleSystem::Update() { Advance(double(Time::deltaTime()) * main_.simulationSpeed); }

void ParticleSystem::Advance(double dt) {
  if (state_ == State::Paused || dt <= 0) return;
  // Ageing also runs when stopped, which lets the remaining particles die out.
  for (Particle& p : particles_) p.age += dt;
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (state_ != State::Playing) return;

  double duration = std::max(kMinDuration, main_.duration);
  // The last step of a non-looping system is cut short: at 4.9 of 5 seconds, a step of 0.3 emits
  // for 0.1.
  double emitFor = main_.loop ? dt : std::clamp(duration - elapsed_, 0.0, dt);
  double rate = emission_.enabled ? emission_.rateOverTime.Evaluate(float(elapsed_ / duration)) : 0.0;
  if (emitFor > 0 && rate > 0) {
    double before = credit_;
    // Fractions of a birth carry over between steps. With credit 0.5, rate 10 and a step of 0.3,
    // after is 3.5: three are born, aged 0.25, 0.15 and 0.05 at the step's end, and 0.5 is carried
    // on.
    double after = before + rate * emitFor;
    double births = std::floor(after);
    double lifetime = main_.startLifetime.Evaluate(float(elapsed_ / duration));
    for (double j = 1; j <= births; ++j) {
      // The j-th birth of this step happens (j - before) / rate into it.
      double age = dt - (j - before) / rate;
      if (age < 0) age = 0;
      if (age >= lifetime) continue;  // born and gone within the step
      // A skipped birth still uses up its credit, so it is not made up later when there is room.
      if (static_cast<int>(particles_.size()) >= main_.maxParticles) continue;
      particles_.push_back({age, lifetime});
    }
    credit_ = after - births;
  }
  elapsed_ += dt;
  if (main_.loop) {
    elapsed_ = std::fmod(elapsed_, duration);
  } else if (elapsed_ >= duration) {
    // Held at the duration, elapsed_ brings later steps back into this branch until the last
    // particle is gone and the system stops.
    elapsed_ = duration;
    emitted_ = true;
    if (particles_.empty()) state_ = State::Stopped;
  }
}

}  // namespace engine
