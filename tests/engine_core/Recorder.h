// A behaviour that writes each lifecycle call into a shared journal.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

namespace coretest {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public engine::Behaviour {
 public:
  explicit Recorder(std::string tag, bool late = false) : tag_(std::move(tag)), late_(late) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Note("Quit"); }
  bool WantsLateUpdate() const override { return late_; }

 private:
  void Note(const char* what) { Journal().push_back(tag_ + "." + what); }
  std::string tag_;
  bool late_;
};

// Every test starts from an empty world on a manual clock at 0.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    Journal().clear();
  }
  void TearDown() override { engine::Player::ResetWorld(); }
  // One frame of `dt` seconds.
  void Frame(double dt = 1.0 / 30) {
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  std::shared_ptr<engine::ManualClock> clock;
};

}  // namespace coretest
