// Unbounded first-in-first-out queue for exactly one producer thread and one consumer thread,
// without locks: a chain of fixed rings of slots. The producer fills the tail ring and links a
// new one when it is full; the consumer empties the head ring and hands it back as a spare,
// so a steady stream reuses the same two rings instead of allocating.
// The transport's receive queue: the receive thread produces, the main thread consumes.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Brennic::TCP {

template <class T, std::size_t RingSize = 1024>
class SpscQueue {
  static_assert(RingSize >= 2, "a ring needs at least two slots");

 public:
  SpscQueue() : tail_(new Ring()), head_(tail_) {}
  ~SpscQueue() {
    while (head_) {
      Ring* next = head_->next.load(std::memory_order_relaxed);
      delete head_;
      head_ = next;
    }
    delete spare_.load(std::memory_order_relaxed);
  }
  SpscQueue(const SpscQueue&) = delete;
  SpscQueue& operator=(const SpscQueue&) = delete;

  // Producer thread only.
  void Enqueue(T item) {
    Stage(std::move(item));
    Publish();
  }

  // Producer thread only: queues an item the consumer does not see until Publish, so a batch
  // costs one publication instead of one per item.
  void Stage(T item) {
    if (tailSlot_ == RingSize) {
      Ring* ring = spare_.exchange(nullptr, std::memory_order_acquire);
      if (!ring) ring = new Ring();
      tail_->next.store(ring, std::memory_order_release);
      tail_ = ring;
      tailSlot_ = 0;
    }
    tail_->slots[tailSlot_++] = std::move(item);
    ++staged_;
  }

  // Producer thread only: makes every staged item visible to the consumer.
  void Publish() {
    if (staged_ == 0) return;
    produced_.store(produced_.load(std::memory_order_relaxed) + staged_, std::memory_order_release);
    staged_ = 0;
  }
  // Producer thread only: items staged and not yet published.
  std::size_t Staged() const { return staged_; }

  // Consumer thread only; false when the queue is empty.
  bool TryDequeue(T& item) {
    T* slot = Front();
    if (!slot) return false;
    item = std::move(*slot);
    PopFront();
    return true;
  }

  // Consumer thread only: the oldest item where it lies (null when the queue is empty), valid
  // until PopFront, which takes it off the queue (and clears its slot).
  T* Front() {
    if (consumed_.load(std::memory_order_relaxed) == produced_.load(std::memory_order_acquire)) return nullptr;
    if (headSlot_ == RingSize) {
      Ring* next = head_->next.load(std::memory_order_acquire);
      head_->next.store(nullptr, std::memory_order_relaxed);
      delete spare_.exchange(head_, std::memory_order_acq_rel);
      head_ = next;
      headSlot_ = 0;
    }
    return &head_->slots[headSlot_];
  }
  void PopFront() {
    head_->slots[headSlot_++] = T();
    consumed_.store(consumed_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // Published entries waiting; exact on either end's own thread, a recent value elsewhere.
  std::size_t Count() const {
    const std::uint64_t taken = consumed_.load(std::memory_order_acquire);
    return static_cast<std::size_t>(produced_.load(std::memory_order_acquire) - taken);
  }

 private:
  struct Ring {
    std::array<T, RingSize> slots{};
    std::atomic<Ring*> next{nullptr};
  };

  // Producer side.
  alignas(64) Ring* tail_;
  std::size_t tailSlot_ = 0;
  std::size_t staged_ = 0;
  alignas(64) std::atomic<std::uint64_t> produced_{0};
  // Consumer side.
  alignas(64) Ring* head_;
  std::size_t headSlot_ = 0;
  alignas(64) std::atomic<std::uint64_t> consumed_{0};
  // A drained ring handed from the consumer back to the producer.
  alignas(64) std::atomic<Ring*> spare_{nullptr};
};

}  // namespace Brennic::TCP
