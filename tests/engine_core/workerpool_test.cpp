#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Recorder.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/WorkerPool.h"

namespace {

using engine::WorkerPool;
constexpr auto kBound = std::chrono::seconds(10);

// A gate jobs wait at until the test opens it; tells the test how many are waiting.
class PoolGate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(m_);
    ++waiting_;
    cv_.notify_all();
    cv_.wait_for(lock, kBound, [this] { return open_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool AwaitWaiting(int n) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, kBound, [&] { return waiting_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int waiting_ = 0;
  bool open_ = false;
};

// Waits (bounded) until `done` holds.
template <class F>
bool Eventually(F done) {
  auto until = std::chrono::steady_clock::now() + kBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(WorkerPool_, AStrandRunsItsJobsOneAtATimeInPostOrderBesideOtherStrands) {
  constexpr int kStrands = 6, kJobs = 300;
  WorkerPool pool(4, "pool-test");
  struct Lane {
    std::shared_ptr<WorkerPool::Strand> strand;
    std::vector<int> seen;  // written only by the strand's jobs
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
  };
  std::vector<Lane> lanes(kStrands);
  for (auto& l : lanes) l.strand = pool.NewStrand();
  std::atomic<int> plain{0};
  for (int i = 0; i < kJobs; ++i) {
    for (auto& l : lanes) {
      ASSERT_TRUE(l.strand->Post([&l, i] {
        if (l.inside.fetch_add(1) != 0) l.overlapped = true;
        l.seen.push_back(i);
        l.inside.fetch_sub(1);
      }));
    }
    pool.Post([&plain] { ++plain; });
  }
  pool.Shutdown(WorkerPool::Stop::Drain);
  EXPECT_EQ(plain.load(), kJobs);
  for (auto& l : lanes) {
    EXPECT_FALSE(l.overlapped.load()) << "two jobs of one strand ran at once";
    ASSERT_EQ(l.seen.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) ASSERT_EQ(l.seen[static_cast<size_t>(i)], i) << "out of order";
    EXPECT_EQ(l.strand->pending(), 0u);
  }
}

TEST(WorkerPool_, ABusyStrandLeavesRoomForOtherWork) {
  // One thread: a strand with many queued jobs must not keep the plain job behind all of them.
  WorkerPool pool(1, "pool-test");
  PoolGate gate;
  auto strand = pool.NewStrand();
  strand->Post([&] { gate.Wait(); });
  ASSERT_TRUE(gate.AwaitWaiting(1));
  std::atomic<int> strandDone{0};
  std::atomic<int> doneBeforePlain{-1};
  for (int i = 0; i < 50; ++i) strand->Post([&] { ++strandDone; });
  pool.Post([&] { doneBeforePlain = strandDone.load(); });
  gate.Open();
  pool.Shutdown(WorkerPool::Stop::Drain);
  EXPECT_EQ(strandDone.load(), 50);
  EXPECT_LT(doneBeforePlain.load(), 50) << "the plain job waited for the whole strand";
}

struct ShutdownCase {
  WorkerPool::Stop how;
  bool queuedRun;
};

class WorkerPoolShutdown_ : public ::testing::TestWithParam<ShutdownCase> {};

// With one thread held by a running job: queued plain and strand jobs either all run (Drain) or
// are dropped unrun with their captures released before Shutdown returns (Cancel); the running
// job always finishes, and posts are refused from the moment shutdown begins.
TEST_P(WorkerPoolShutdown_, QueuedJobsRunOrAreDroppedAndTheRunningOneFinishes) {
  auto c = GetParam();
  WorkerPool pool(1, "pool-test");
  PoolGate gate;
  std::atomic<bool> runningFinished{false};
  auto strand = pool.NewStrand();
  strand->Post([&] {
    gate.Wait();
    runningFinished = true;
  });
  ASSERT_TRUE(gate.AwaitWaiting(1));
  std::atomic<int> ran{0};
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> captured = token;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.Post([&ran, token] { ++ran; }));
    ASSERT_TRUE(strand->Post([&ran, token] { ++ran; }));
  }
  token.reset();

  std::thread stopper([&] { pool.Shutdown(c.how); });
  ASSERT_TRUE(Eventually([&] { return !pool.Post([] {}); })) << "posts are refused once shutdown began";
  EXPECT_FALSE(strand->Post([&ran] { ran += 100; }));
  gate.Open();
  stopper.join();

  EXPECT_TRUE(runningFinished.load());
  EXPECT_EQ(ran.load(), c.queuedRun ? 6 : 0);
  EXPECT_TRUE(captured.expired()) << "a job's captures outlived Shutdown";
  EXPECT_EQ(strand->pending(), 0u);
  EXPECT_FALSE(strand->Post([] {}));
}

INSTANTIATE_TEST_SUITE_P(Stops, WorkerPoolShutdown_,
                         ::testing::Values(ShutdownCase{WorkerPool::Stop::Drain, true},
                                           ShutdownCase{WorkerPool::Stop::Cancel, false}));

TEST(WorkerPool_, CancellingAStrandDropsItsQueueAndWaitsForItsRunningJob) {
  WorkerPool pool(2, "pool-test");
  PoolGate gate;
  auto strand = pool.NewStrand();
  std::atomic<bool> firstDone{false};
  std::atomic<int> later{0};
  strand->Post([&] {
    gate.Wait();
    firstDone = true;
  });
  ASSERT_TRUE(gate.AwaitWaiting(1));
  for (int i = 0; i < 5; ++i) strand->Post([&] { ++later; });
  auto other = pool.NewStrand();
  std::atomic<bool> otherRan{false};

  std::thread canceller([&] { strand->Cancel(); });
  ASSERT_TRUE(Eventually([&] { return !strand->Post([] {}); }));
  // The pool itself goes on: another strand's job runs while the cancel waits.
  ASSERT_TRUE(other->Post([&] { otherRan = true; }));
  ASSERT_TRUE(Eventually([&] { return otherRan.load(); }));
  EXPECT_FALSE(firstDone.load());
  gate.Open();
  canceller.join();
  EXPECT_TRUE(firstDone.load()) << "Cancel returned before the running job ended";
  pool.Shutdown(WorkerPool::Stop::Drain);
  EXPECT_EQ(later.load(), 0);
}

TEST(WorkerPool_, AStrandOutlivesItsPoolAndAFailingJobIsLogged) {
  std::shared_ptr<WorkerPool::Strand> strand;
  engine::LogCapture log;
  {
    WorkerPool pool(1, "pool-test");
    strand = pool.NewStrand();
    strand->Post([] { throw std::runtime_error("disk on fire"); });
    std::atomic<bool> after{false};
    strand->Post([&] { after = true; });
    pool.Shutdown(WorkerPool::Stop::Drain);
    EXPECT_TRUE(after.load()) << "a job that threw stopped its strand";
  }
  EXPECT_FALSE(strand->Post([] {}));
  EXPECT_TRUE(log.Contains("WorkerPool: a job failed: disk on fire"));
}

class WorkerPoolResults_ : public coretest::EngineTest {};

// The pattern every user follows: the job works on the pool, its result reaches the main thread
// only through the frame loop's queue, and is seen there in post order per strand.
TEST_F(WorkerPoolResults_, ResultsReachTheMainThreadThroughTheFrameLoop) {
  WorkerPool pool(3, "pool-test");
  auto strand = pool.NewStrand();
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> results;  // main thread only
  bool offMain = false;
  std::atomic<int> workedOn{0};
  for (int i = 0; i < 20; ++i) {
    strand->Post([&, i] {
      if (std::this_thread::get_id() != mainThread) ++workedOn;
      engine::Player::Post([&, i] {
        offMain = offMain || std::this_thread::get_id() != mainThread;
        results.push_back(i);
      });
    });
  }
  pool.Shutdown(WorkerPool::Stop::Drain);
  EXPECT_EQ(workedOn.load(), 20) << "jobs ran on the pool's threads";
  EXPECT_TRUE(results.empty()) << "nothing is delivered before the frame loop drains";
  Frame();
  EXPECT_FALSE(offMain);
  ASSERT_EQ(results.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(results[static_cast<size_t>(i)], i);
}

}  // namespace
