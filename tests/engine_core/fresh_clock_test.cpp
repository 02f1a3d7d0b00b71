// A process that never installs a clock: real time since start-up counts from the first reading, not
// from the machine's boot. (Its own program, so no other test has touched the clock before.)
#include <gtest/gtest.h>

#include "engine/core/Time.h"

TEST(FreshRealClock, TimeSinceStartupStartsNearZero) {
  EXPECT_LT(engine::Time::realtimeSinceStartup(), 1.0);
  engine::Time::BeginFrame();
  EXPECT_LT(engine::Time::unscaledDeltaTime(), 1.0f) << "the first frame is not as long as the machine's uptime";
  EXPECT_LT(engine::Time::realtimeSinceStartup(), 1.0);
}
