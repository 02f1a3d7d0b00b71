/*
 * Checks the building blocks that pass items and wake-ups between threads: a queue for one
 * producer and one consumer built from linked rings, a queue that can be emptied in one call, and
 * a manual-reset event. Items must come out once and in order, and counts must match what still
 * waits.
 */
#include <gtest/gtest.h>

#include <thread>

#include "client/net/SafeQueue.h"
#include "client/net/SpscQueue.h"
#include "client/net/WakeEvent.h"

using Brennic::TCP::SafeQueue;
using Brennic::TCP::SpscQueue;
using Brennic::TCP::WakeEvent;

TEST(SpscQueue, OneProducerOneConsumerKeepEveryItemInOrderAcrossRings) {
  // Small rings, so that the run crosses thousands of ring boundaries and reuses spares.
  SpscQueue<std::vector<int>, 4> queue;
  constexpr int kItems = 200000;
  std::thread producer([&] {
    for (int i = 0; i < kItems; ++i) queue.Enqueue(std::vector<int>{i, -i});
  });
  int next = 0;
  std::vector<int> item;
  // TryDequeue doesn't block, so the consumer spins; the deadline turns a lost item into a failure
  // and not an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (next < kItems && std::chrono::steady_clock::now() < deadline) {
    if (!queue.TryDequeue(item)) continue;
    ASSERT_EQ(item, (std::vector<int>{next, -next}));
    ++next;
  }
  producer.join();
  EXPECT_EQ(next, kItems);
  EXPECT_FALSE(queue.TryDequeue(item));
  EXPECT_EQ(queue.Count(), 0u);
}

TEST(SpscQueue, CountsWhatWaitsAndFreesWhatIsLeft) {
  // With rings of 2, five items need more than one ring, so Count has to add up across them.
  SpscQueue<std::shared_ptr<int>, 2> queue;
  auto tracked = std::make_shared<int>(1);
  for (int i = 0; i < 5; ++i) queue.Enqueue(tracked);
  EXPECT_EQ(queue.Count(), 5u);
  std::shared_ptr<int> out;
  ASSERT_TRUE(queue.TryDequeue(out));
  out.reset();
  // The five owners are tracked itself and the four copies still queued.
  EXPECT_EQ(tracked.use_count(), 5);  // the taken slot no longer holds its item
  EXPECT_EQ(queue.Count(), 4u);
}

TEST(SafeQueue, DequeueAllMovesEverythingInOrder) {
  SafeQueue<int> queue;
  // The old 42 must go even though the queue is empty, so a failed call still clears the output.
  std::vector<int> out{42};
  EXPECT_FALSE(queue.TryDequeueAll(out));
  EXPECT_TRUE(out.empty());
  for (int i = 0; i < 4; ++i) queue.Enqueue(i);
  int first = -1;
  ASSERT_TRUE(queue.TryDequeue(first));
  EXPECT_EQ(first, 0);
  ASSERT_TRUE(queue.TryDequeueAll(out));
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queue.Count(), 0u);
}

TEST(WakeEvent, SetStaysUntilResetAndInterruptOutlivesReset) {
  WakeEvent event;
  event.Set();
  EXPECT_TRUE(event.Wait());
  EXPECT_TRUE(event.Wait());  // manual reset: still set
  event.Reset();
  // Wait returns false whether the interrupt comes before or during it, so the thread's start time
  // doesn't matter.
  std::thread waiter([&] { EXPECT_FALSE(event.Wait()); });
  event.Interrupt();
  waiter.join();
  event.Reset();
  // An interrupt is final: neither Reset nor a later Set makes Wait succeed again.
  event.Set();
  EXPECT_FALSE(event.Wait());
}
