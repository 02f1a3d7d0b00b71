/*
 * Checks how coroutine tasks are resumed by the frame loop. A started task runs at once up to its
 * first co_await; after that it moves on only inside Frame(), whose argument is the time step, so
 * each test can count exactly which frame ends a wait. The coroutines report through references to
 * the test's locals, and the tests compare those with the task handles. Owners, exceptions and
 * StopAll() are the ways a task ends early here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Recorder.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"

using namespace engine;

namespace {

class Tasks_ : public coretest::EngineTest {
 protected:
  Behaviour* Host(const char* name = "host") { return GameObject::Create(name)->AddComponent<coretest::Recorder>(name); }
};

// The coroutine keeps the reference, not a copy of the vector, so the vector must live as long as
// the task can still be resumed.
Task Count(std::vector<int>& out, double wait) {
  for (int i = 0; i < 3; ++i) {
    out.push_back(i);
    co_await WaitForSeconds(wait);
  }
}

TEST_F(Tasks_, GameSecondsFollowTheManualClockAndTheTimeScale) {
  std::vector<int> out;
  auto h = Host()->StartTask(Count(out, 0.5));
  EXPECT_EQ(out, (std::vector<int>{0})) << "a task runs at once up to its first wait";
  Frame(0.25);
  EXPECT_EQ(out.size(), 1u);
  Frame(0.25);
  EXPECT_EQ(out.size(), 2u);
  Time::set_timeScale(0);
  for (int i = 0; i < 10; ++i) Frame(0.25);
  EXPECT_EQ(out.size(), 2u) << "game time stands still at time scale 0";
  Time::set_timeScale(1);
  Frame(0.25);
  Frame(0.25);
  EXPECT_EQ(out.size(), 3u);
  // The loop waits once more after pushing 2, so the handle is done only when another 0.5 s (two
  // frames of 0.25) has passed.
  Frame(0.25);
  Frame(0.25);
  EXPECT_TRUE(h.done());
}

Task Realtime(int& hits) {
  co_await WaitForSecondsRealtime(1.0);
  ++hits;
}

TEST_F(Tasks_, ALongFrameCountsAsTheMaximumInGameTime) {
  std::vector<int> out;
  Host()->StartTask(Count(out, 0.5));
  // Taken whole, 5 s would outlast the 0.5 s wait. Game time is capped per frame at
  // maximumDeltaTime, and the single entry in the list shows that the cap lies below 0.5 s.
  Frame(5.0);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 5.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), static_cast<float>(Time::maximumDeltaTime));
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(Tasks_, RealSecondsIgnoreTheTimeScale) {
  int hits = 0;
  Time::set_timeScale(0);
  Host()->StartTask(Realtime(hits));
  // The real time adds up across frames: 0.6 s is short of the 1.0 s wait, 1.2 s is past it.
  Frame(0.6);
  EXPECT_EQ(hits, 0);
  Frame(0.6);
  EXPECT_EQ(hits, 1);
}

Task Steps(std::vector<std::string>& out) {
  out.push_back("start@" + std::to_string(Time::frameCount()));
  co_await NextFrame{};
  out.push_back("next@" + std::to_string(Time::frameCount()));
  co_await EndOfFrame{};
  out.push_back("eof@" + std::to_string(Time::frameCount()));
}

TEST_F(Tasks_, NextFrameAndEndOfFrame) {
  std::vector<std::string> out;
  // This frame brings the count to 1 before the task starts, giving "start@1". The next Frame() is
  // number 2 and resumes the task twice, first for NextFrame and then for EndOfFrame.
  Frame();
  Host()->StartTask(Steps(out));
  Frame();
  EXPECT_EQ(out, (std::vector<std::string>{"start@1", "next@2", "eof@2"}));
}

Task Child(std::vector<std::string>& out) {
  out.push_back("child-begin");
  co_await WaitForSeconds(1);
  out.push_back("child-end");
}

Task Parent(std::vector<std::string>& out, bool& flag) {
  out.push_back("parent-begin");
  co_await Child(out);
  out.push_back("parent-after-child");
  co_await WaitUntil([&flag] { return flag; });
  out.push_back("parent-end");
}

TEST_F(Tasks_, AwaitingAnotherTaskAndAPredicate) {
  std::vector<std::string> out;
  bool flag = false;
  auto h = Host()->StartTask(Parent(out, flag));
  EXPECT_EQ(out, (std::vector<std::string>{"parent-begin", "child-begin"}));
  // Three frames make 0.75 s, short of the child's 1 s; the fourth reaches it.
  for (int i = 0; i < 3; ++i) Frame(0.25);
  EXPECT_EQ(out.back(), "child-begin");
  Frame(0.25);
  EXPECT_EQ(out.back(), "parent-after-child") << "the parent goes on in the frame its child ends";
  Frame();
  Frame();
  EXPECT_FALSE(h.done());
  flag = true;
  Frame();
  EXPECT_TRUE(h.done());
  EXPECT_EQ(out.back(), "parent-end");
}

Task Forever(int& ticks) {
  for (;;) {
    ++ticks;
    co_await NextFrame{};
  }
}

TEST_F(Tasks_, TasksStopWithTheirOwner) {
  int a = 0, b = 0, c = 0;
  Behaviour* host = Host("a");
  Behaviour* other = Host("b");
  Behaviour* third = Host("c");
  auto ha = host->StartTask(Forever(a));
  auto hb = other->StartTask(Forever(b));
  auto hc = third->StartTask(Forever(c));
  // Each counter is 1 from the start call and 2 after this frame. The two later frames leave b at
  // 2, as its object is inactive, and bring c to 4.
  Frame();
  EXPECT_EQ(a, 2);
  Destroy(host->gameObject());
  other->gameObject()->SetActive(false);
  third->set_enabled(false);  // disabling the behaviour alone does not stop its tasks
  Frame();
  Frame();
  EXPECT_TRUE(ha.done());
  EXPECT_TRUE(hb.done());
  EXPECT_FALSE(hc.done());
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 4);
  EXPECT_EQ(other->StartTask(Forever(b)), TaskHandle()) << "an inactive owner starts nothing";
}

Task Throws(int& before) {
  ++before;
  co_await NextFrame{};
  throw std::runtime_error("boom");
}

TEST_F(Tasks_, AnExceptionEndsOnlyItsTaskAndIsLogged) {
  LogCapture log;
  int before = 0, ticks = 0;
  Behaviour* host = Host();
  auto bad = host->StartTask(Throws(before));
  // Ticks once at the start, once in the frame where the other task throws and once in the frame
  // after, which makes 3.
  auto good = host->StartTask(Forever(ticks));
  Frame();
  EXPECT_TRUE(bad.done());
  EXPECT_TRUE(bad.failed());
  EXPECT_TRUE(log.Contains("failed: boom"));
  Frame();
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(good.done());
}

Task StopsEverything(int& after) {
  co_await NextFrame{};
  // A coroutine may be destroyed only while it is suspended, so a task that stops itself can't be
  // torn down inside this call.
  Tasks::StopAll();
  co_await NextFrame{};
  ++after;  // never reached: the task stopped itself
}

TEST_F(Tasks_, StopAllFromInsideATask) {
  int after = 0, ticks = 0;
  Behaviour* host = Host();
  auto h = host->StartTask(StopsEverything(after));
  // A null owner ties the task to no behaviour; StopAll() has to end it all the same.
  auto other = Tasks::Start(Forever(ticks), nullptr);
  Frame();
  Frame();
  EXPECT_TRUE(h.done());
  EXPECT_TRUE(other.done());
  EXPECT_EQ(after, 0);
  EXPECT_EQ(Tasks::Count(), 0);
}

}  // namespace
