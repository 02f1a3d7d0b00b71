// Shared fixture of the web-request tests: an empty world on a manual clock, and a bounded
// frame pump that waits for requests to end.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"

namespace nettest {

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
  }
  void TearDown() override { engine::Player::ResetWorld(); }

  void Frame(double dt = 1.0 / 30) {
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  // Runs frames until `done` holds, for at most `bound` of real time.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Sends and runs frames until the request is done.
  bool Run(const std::shared_ptr<engine::net::WebRequest>& r) {
    r->Send();
    return PumpUntil([&] { return r->isDone(); });
  }

  std::shared_ptr<engine::ManualClock> clock;
};

}  // namespace nettest
