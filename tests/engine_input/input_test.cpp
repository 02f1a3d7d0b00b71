/*
 * Checks that injected input becomes visible one frame at a time. Calls such as PressKey, SetAxis
 * or PointerDown only queue a change; Frame() steps the manual clock and runs the player, after
 * which the getters show the new state. Edges, typed text, scrolling and pointer events last for
 * that one frame, while held keys and touches stay until released. Input and Player are static, so
 * the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::ResetWorld();
    clock = Time::UseManualClock();
    Input::Reset();
  }
  void TearDown() override {
    Input::Reset();
    Player::ResetWorld();
  }
  void Frame() {
    // The clock moves first, so that the frame run next sees a step of 1/30 s.
    clock->Advance(1.0 / 30);
    Player::RunFrame();
  }
  std::shared_ptr<ManualClock> clock;
};

TEST_F(InputTest, KeyEdgesLastOneFrameAndHoldLastsUntilRelease) {
  Input::PressKey("escape");
  EXPECT_FALSE(Input::GetKey("escape")) << "nothing changes before the next frame";
  Frame();
  EXPECT_TRUE(Input::GetKey("escape"));
  EXPECT_TRUE(Input::GetKeyDown("escape"));
  EXPECT_FALSE(Input::GetKeyUp("escape"));
  EXPECT_TRUE(Input::anyKeyDown());
  Frame();
  EXPECT_TRUE(Input::GetKey("escape"));
  EXPECT_FALSE(Input::GetKeyDown("escape"));
  Input::PressKey("escape");  // already held: no second edge
  Frame();
  EXPECT_FALSE(Input::GetKeyDown("escape"));
  Input::ReleaseKey("escape");
  Frame();
  EXPECT_FALSE(Input::GetKey("escape"));
  EXPECT_TRUE(Input::GetKeyUp("escape"));
  EXPECT_EQ(Input::keysUp(), std::vector<std::string>{"escape"});
  Frame();
  EXPECT_FALSE(Input::GetKeyUp("escape"));
  EXPECT_FALSE(Input::anyKey());
}

TEST_F(InputTest, ATapIsDownAndUpInOneFrame) {
  // Press and release fall into the same frame, so both edges show while the held state, read
  // after both, is already false.
  Input::TapKey("space");
  Frame();
  EXPECT_TRUE(Input::GetKeyDown("space"));
  EXPECT_TRUE(Input::GetKeyUp("space"));
  EXPECT_FALSE(Input::GetKey("space"));
  Frame();
  EXPECT_FALSE(Input::GetKeyUp("space"));
}

TEST_F(InputTest, UnknownNamesAreErrorsAndReadAsIdle) {
  LogCapture log;
  // Key names are case-sensitive: "escape" is known, "Escape" is not.
  Input::PressKey("Escape");
  Frame();
  EXPECT_FALSE(Input::GetKey("Escape"));
  // Asked twice on purpose, as game code polls every frame; the log count below must still be 1.
  EXPECT_FALSE(Input::GetKeyUp("hyper"));
  EXPECT_FALSE(Input::GetKeyUp("hyper"));
  EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
  EXPECT_TRUE(log.Has(LogType::Error, "Input: unknown key name 'Escape'"));
  EXPECT_EQ(log.Count("unknown key name 'hyper'"), 1) << "a polled unknown name is reported once";
  EXPECT_TRUE(log.Contains("unknown axis 'Jump'"));
}

TEST_F(InputTest, AxesTakeInjectedValuesOrFallBackToKeys) {
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  Input::PressKey("left");
  Frame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), -1.0f);
  // The left key is still held and would give -1, so reading 0.5 shows that an injected value wins
  // over the keys.
  Input::SetAxis("Horizontal", 0.5f);
  Input::SetAxis("Throttle", 0.25f);  // injecting defines the axis
  Frame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.5f);
  EXPECT_EQ(Input::GetAxis("Throttle"), 0.25f);
  Input::SetAxis("Throttle", 0);
  Frame();
  EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
  // Scroll steps within one frame add up, 2 + 0.5 = 2.5, and the axis is back at 0 a frame later.
  Input::Scroll(2);
  Input::Scroll(0.5f);
  Frame();
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 2.5f);
  Frame();
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
}

TEST_F(InputTest, PointerEventsOfAFrameKeepTheirOrderAndDriveMouseAndTouchState) {
  // Calls without an id act as the mouse, id 0 as a touch. The last PointerUp therefore ends the
  // mouse press and leaves the touch down, and the touch at (300, 40) does not move the mouse
  // position.
  Input::PointerDown({10, 20});
  Input::PointerMove({15, 20});
  Input::PointerDown({300, 40}, 0);
  Input::PointerUp({16, 21});
  Frame();
  const auto& ev = Input::pointerEvents();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].type, PointerEvent::Type::Down);
  EXPECT_EQ(ev[1].type, PointerEvent::Type::Move);
  EXPECT_EQ(ev[2].pointerId, 0);
  EXPECT_EQ(ev[3].type, PointerEvent::Type::Up);
  EXPECT_EQ(Input::mousePosition(), Vector2(16, 21));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetKeyUp("mouse 0"));
  EXPECT_EQ(Input::touchCount(), 1);
  // The frame's moves are summed: 10 to the first press, 5 for the move and 1 up to the release.
  EXPECT_EQ(Input::GetAxis("Mouse X"), 16.0f) << "from where the mouse was (0, 0)";
  Frame();
  EXPECT_TRUE(Input::pointerEvents().empty());
  EXPECT_EQ(Input::touchCount(), 1) << "the touch is held until it is lifted";
}

TEST_F(InputTest, TypedTextAndInjectionFromAnotherThread) {
  std::thread t([] {
    for (int i = 0; i < 100; ++i) Input::TypeText("x");
    Input::PressKey("return");
  });
  // Joined before the frame runs, so the thread's 100 characters and its key press are all queued
  // by then, and the text typed next comes after them.
  t.join();
  Input::TypeText("ü");
  Frame();
  EXPECT_EQ(Input::inputString(), std::string(100, 'x') + "ü");
  EXPECT_TRUE(Input::GetKeyDown("return"));
  Frame();
  EXPECT_EQ(Input::inputString(), "");
}

}  // namespace
