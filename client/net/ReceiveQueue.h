// The transport's receive queue: the receive thread produces, the main thread consumes. It holds
// at most a byte budget of frames: when that is used up the receive thread waits before it reads
// the next frame, so the socket's buffers fill and TCP slows the server down instead of the
// client's memory growing. Events (connected, disconnected) never wait. The consumer may also wait
// for the next message (WaitForMessage): the producer wakes it when it queues one (a notification
// only while someone waits).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "client/net/Message.h"
#include "client/net/SpscQueue.h"

namespace Brennic::TCP {

class ReceiveQueue {
 public:
  // What one queued message costs against the budget: its payload and its slot.
  static std::size_t Cost(const Message& m) { return sizeof(Message) + m.data.capacity(); }

  explicit ReceiveQueue(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  ReceiveQueue(const ReceiveQueue&) = delete;
  ReceiveQueue& operator=(const ReceiveQueue&) = delete;

  // Producer thread: waits while the budget is used up (a queue below it takes one more
  // message, so it holds at most the budget plus one frame), or until Close.
  void WaitForRoom() {
    if (bytes_.load(std::memory_order_acquire) < maxBytes_ || closed_.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [this] {
      return bytes_.load(std::memory_order_acquire) < maxBytes_ || closed_.load(std::memory_order_acquire);
    });
  }
  // Producer thread. Without `wake` the message is staged: the consumer does not see it (nor the
  // budget count it) until a later Enqueue with `wake` or Wake publishes every staged message at
  // once, so a burst costs one publication and one wake-up instead of one per frame.
  void Enqueue(Message m, bool wake = true) {
    staged_ += Cost(m);
    queue_.Stage(std::move(m));
    if (wake) Wake();
  }
  // Producer thread: the bytes of staged messages (see Enqueue).
  std::size_t StagedBytes() const { return staged_; }
  // Producer thread: publishes what is staged and wakes a waiting consumer.
  void Wake() {
    if (staged_ > 0) {
      bytes_.fetch_add(staged_, std::memory_order_acq_rel);
      staged_ = 0;
    }
    queue_.Publish();
    // Under the lock: the waiter checks for a message and starts waiting under it too, so either
    // it sees the message or it is waiting and is woken (an uncontended lock; no fences, which the
    // thread sanitizer cannot follow).
    std::lock_guard<std::mutex> lock(mu_);
    if (waiting_.load(std::memory_order_relaxed)) arrived_.notify_one();
  }
  // Consumer thread: waits until a message is queued, the queue is closed or `timeout` passes;
  // true when a message is waiting.
  template <class Duration>
  bool WaitForMessage(Duration timeout) {
    if (queue_.Count() > 0) return true;
    std::unique_lock<std::mutex> lock(mu_);
    waiting_.store(true, std::memory_order_relaxed);
    arrived_.wait_for(lock, timeout,
                      [this] { return queue_.Count() > 0 || closed_.load(std::memory_order_acquire); });
    waiting_.store(false, std::memory_order_relaxed);
    return queue_.Count() > 0;
  }
  // Consumer thread; false when empty.
  bool TryDequeue(Message& m) {
    if (!queue_.TryDequeue(m)) return false;
    const std::size_t cost = Cost(m);
    const std::size_t before = bytes_.fetch_sub(cost, std::memory_order_acq_rel);
    if (before >= maxBytes_ && before - cost < maxBytes_) {
      // The producer may be waiting: the lock orders this wake-up after its check.
      { std::lock_guard<std::mutex> lock(mu_); }
      room_.notify_one();
    }
    return true;
  }
  // Any thread: ends every present and future wait (the connection is going away).
  void Close() {
    closed_.store(true, std::memory_order_release);
    { std::lock_guard<std::mutex> lock(mu_); }
    room_.notify_all();
    arrived_.notify_all();
  }

  std::size_t Count() const { return queue_.Count(); }
  // Bytes held now, as the budget counts them (a recent value off the two threads).
  std::size_t Bytes() const { return bytes_.load(std::memory_order_acquire); }
  std::size_t maxBytes() const { return maxBytes_; }

 private:
  const std::size_t maxBytes_;
  SpscQueue<Message> queue_;
  std::atomic<std::size_t> bytes_{0};
  std::atomic<bool> closed_{false};
  std::mutex mu_;
  std::condition_variable room_;
  std::condition_variable arrived_;
  std::atomic<bool> waiting_{false};
  std::size_t staged_ = 0;  // producer only
};

}  // namespace Brennic::TCP
