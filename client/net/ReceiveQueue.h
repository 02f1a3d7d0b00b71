// The transport's receive queue: the receive thread produces, the main thread consumes. It holds
// at most a byte budget of frames: when that is used up the receive thread waits before it reads
// the next frame, so the socket's buffers fill and TCP slows the server down instead of the
// client's memory growing. Events (connected, disconnected) never wait. The consumer may also wait
// for the next message (WaitForMessage): the producer wakes it when it queues one (a notification
// only while someone waits).
//
// The receive thread receives straight into the queue's buffers (blocks of kBlockBytes) and
// queues each frame as a place in its block: no allocation and no copy per frame on that thread.
// The consumer either copies a frame's payload out as it takes it (TryDequeue: payloads are
// allocated and freed on the consumer's thread) or reads it where it lies (Drain); a block goes
// back once every frame in it was taken, so a steady stream cycles through the same few blocks.
#pragma once
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "client/net/Message.h"
#include "client/net/SpscQueue.h"

namespace Brennic::TCP {

class ReceiveQueue {
 public:
  // What one queued message costs against the budget: its payload and its slot.
  static std::size_t Cost(const Message& m) { return sizeof(Message) + m.data.capacity(); }

  // A payload queued from a receive block costs as much as the same payload queued as a Message.
  static std::size_t Cost(std::size_t payloadBytes) { return sizeof(Message) + payloadBytes; }

  static constexpr std::size_t kBlockBytes = 64 * 1024;
  // A block with less room than this left is not received into again (no tiny receives).
  static constexpr std::size_t kMinReceive = 4 * 1024;
  // Blocks handed back and kept for reuse beyond the one being filled; more are released.
  static constexpr std::size_t kSpareBlocks = 4;

  explicit ReceiveQueue(std::size_t maxBytes)
      : maxBytes_(maxBytes), resumeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), waitFd_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (!Add(resumeFd_, kResumed) && waitFd_ >= 0) {
      ::close(waitFd_);
      waitFd_ = -1;
    }
  }
  ~ReceiveQueue() {
    if (waitFd_ >= 0) ::close(waitFd_);
    if (resumeFd_ >= 0) ::close(resumeFd_);
  }

  // The producer's waits (WaitReady) watch the connection's socket and the resume descriptor
  // together, edge-triggered: each arrival wakes one waiting thread, the one that began waiting
  // last (a waiting pump rather than the receive thread), and not the other. Whoever is woken by
  // the socket reads until it would block or hands back with Resume; a receive thread woken while
  // a pump holds the role wakes the pump with Resume. Called once, before Reading.
  void Watch(int socketFd) {
    socketFd_ = socketFd;
    if (!Add(socketFd, kSocketReady) && waitFd_ >= 0) {
      ::close(waitFd_);
      waitFd_ = -1;  // polls both instead (every arrival wakes both threads then)
    }
  }
  static constexpr int kSocketReady = 1;
  static constexpr int kResumed = 2;
  static constexpr int kSocketEnded = 4;  // with kSocketReady: the peer's end or a failure is there too
  // With the role (or about to take it): waits at most `milliseconds` (-1: no limit) for an event
  // of the socket (kSocketReady: bytes, the end or a failure, and kSocketEnded for the latter
  // two) or a Resume (kResumed); 0 at the time-out, -1 on an error.
  int WaitReady(int milliseconds) {
    for (;;) {
      int ready = 0;
      int n;
      if (waitFd_ >= 0) {
        epoll_event events[2];
        n = ::epoll_wait(waitFd_, events, 2, milliseconds);
        for (int i = 0; i < n; ++i) {
          ready |= static_cast<int>(events[i].data.u32);
          if (events[i].data.u32 == kSocketReady && (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
            ready |= kSocketEnded;
        }
      } else {
        pollfd fds[2] = {{socketFd_, POLLIN, 0}, {resumeFd_, POLLIN, 0}};
        n = ::poll(fds, 2, milliseconds);
        if (n > 0)
          ready = (fds[0].revents ? kSocketReady : 0) | (fds[1].revents ? kResumed : 0) |
                  (fds[0].revents & (POLLHUP | POLLERR) ? kSocketEnded : 0);
      }
      if (n < 0 && errno == EINTR) continue;  // (a time-out restarts: rare, and only ever longer)
      return n < 0 ? -1 : ready;
    }
  }

  // The producer's role: whoever holds it may call the producer members. The receive thread
  // holds it except while it waits for the socket; a consumer that waits for a message may take
  // it then and receive in the receive thread's place (Common::ReadWhileWaiting).
  std::mutex& ProducerRole() { return role_; }
  // With the role: frames may be received from the socket now (the connection's first event is
  // queued and its end is not).
  bool Reading() const { return reading_; }
  void SetReading(bool on) { reading_ = on; }
  // Readable after Resume until TakeResume: a producer that hands the role back with bytes the
  // receive thread must look at (a frame there was no room for, a bad length field, bytes left
  // in the socket) wakes it so, and a receive thread woken while a pump holds the role wakes the
  // pump so.
  int ResumeFd() const { return resumeFd_; }
  void Resume() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(resumeFd_, &one, sizeof(one));
  }
  void TakeResume() {
    std::uint64_t n = 0;
    [[maybe_unused]] ssize_t got = ::read(resumeFd_, &n, sizeof(n));
  }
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
    Slot slot;
    slot.message = std::move(m);
    queue_.Stage(std::move(slot));
    if (wake) Wake();
  }
  // Producer thread: the bytes of staged messages (see Enqueue).
  std::size_t StagedBytes() const { return staged_; }
  // Producer thread: publishes what is staged and wakes a waiting consumer.
  void Wake() {
    ApplyStagedRefs();
    if (staged_ > 0) {
      bytes_.fetch_add(staged_, std::memory_order_acq_rel);
      staged_ = 0;
    }
    queue_.Publish();
    // The flag is read under the lock: the waiter checks for a message and starts waiting under
    // it too, so either it sees the message or it is already waiting and is woken (no fences,
    // which the thread sanitizer cannot follow). The notification itself comes after the lock is
    // released, so the woken waiter does not block again on the lock its waker still holds.
    bool waiting;
    {
      std::lock_guard<std::mutex> lock(mu_);
      waiting = waiting_.load(std::memory_order_relaxed);
    }
    if (waiting) arrived_.notify_one();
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
    Slot slot;
    if (!queue_.TryDequeue(slot)) return false;
    std::size_t cost;
    if (slot.block) {
      m.connectionId = slot.message.connectionId;
      m.eventType = slot.message.eventType;
      const std::uint8_t* p = slot.block->data.get() + slot.offset;
      m.data.assign(p, p + slot.size);
      cost = Cost(slot.size);
      if (slot.block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) returned_.Enqueue(slot.block);
    } else {
      m = std::move(slot.message);
      cost = Cost(m);
    }
    Settle(cost);
    return true;
  }

  // Consumer thread: takes up to `limit` messages in order and calls
  // `take(eventType, payload, size)` for each, with the payload where it lies in its receive
  // block (no copy; valid during the call), until the queue is empty or `take` returns false.
  // Each message is off the queue before `take` runs, so `take` may take more itself. Blocks go
  // back and the budget is credited once at the end (not per message). The messages taken.
  template <class Take>
  std::size_t Drain(std::size_t limit, Take&& take) {
    struct Credit {
      ReceiveQueue& q;
      Block* block = nullptr;  // the last block's frames taken and not yet handed back
      int refs = 0;
      std::size_t cost = 0;
      void Hold(Block* b) {
        if (b != block) {
          Flush();
          block = b;
        }
        ++refs;
      }
      void Flush() {
        if (block && block->refs.fetch_sub(refs, std::memory_order_acq_rel) == refs) q.returned_.Enqueue(block);
        block = nullptr;
        refs = 0;
      }
      ~Credit() {
        Flush();
        if (cost > 0) q.Settle(cost);
      }
    } credit{*this};
    std::size_t taken = 0;
    while (taken < limit) {
      Slot* slot = queue_.Front();
      if (!slot) break;
      ++taken;
      const EventType type = slot->message.eventType;
      bool more;
      if (slot->block) {
        const std::uint8_t* p = slot->block->data.get() + slot->offset;
        const std::size_t size = slot->size;
        credit.Hold(slot->block);  // holds the block until the end
        credit.cost += Cost(size);
        queue_.PopFront();
        more = take(type, p, size);
      } else {
        Message m = std::move(slot->message);
        queue_.PopFront();
        credit.cost += Cost(m);
        more = take(type, m.data.data(), m.data.size());
      }
      if (!more) break;
    }
    return taken;
  }

  // Producer thread: the bytes received and not yet queued as frames (valid until the next
  // call of ReceiveSpace).
  const std::uint8_t* Pending(std::size_t& size) const {
    size = fillEnd_ - parsePos_;
    return fill_ ? fill_->data.get() + parsePos_ : nullptr;
  }
  // Producer thread: stages the `size` pending bytes that follow the next `skip` as one Data
  // message (see Enqueue) and takes all of them off the pending bytes.
  void StageFrame(int connectionId, std::size_t skip, std::size_t size) {
    Slot slot;
    slot.message.connectionId = connectionId;
    slot.message.eventType = EventType::Data;
    slot.block = fill_;
    slot.offset = static_cast<std::uint32_t>(parsePos_ + skip);
    slot.size = static_cast<std::uint32_t>(size);
    parsePos_ += skip + size;
    ++stagedRefs_;  // added to the block's count before it is published (Wake) or let go
    staged_ += Cost(size);
    queue_.Stage(std::move(slot));
  }
  // Producer thread: where to receive next, with room for at least `need` bytes after the pending
  // ones (which move to a fresh block when the present one is too short for them).
  std::uint8_t* ReceiveSpace(std::size_t need, std::size_t& space) {
    ApplyStagedRefs();
    if (fill_ && parsePos_ == fillEnd_ && fill_->refs.load(std::memory_order_acquire) == 1)
      parsePos_ = fillEnd_ = 0;  // every frame in it was taken: receive from its start again
    const std::size_t pending = fillEnd_ - parsePos_;
    if (!fill_ || fill_->capacity - parsePos_ < need || fill_->capacity - fillEnd_ < kMinReceive) {
      Block* next = TakeBlock(std::max(need, kBlockBytes));
      if (pending > 0) std::memcpy(next->data.get(), fill_->data.get() + parsePos_, pending);
      if (fill_) Release(fill_);
      fill_ = next;
      parsePos_ = 0;
      fillEnd_ = pending;
    }
    space = fill_->capacity - fillEnd_;
    return fill_->data.get() + fillEnd_;
  }
  // Producer thread: `n` bytes were received at ReceiveSpace's place.
  void Received(std::size_t n) { fillEnd_ += n; }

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
  // Consumer thread: `cost` of taken messages leaves the budget; wakes a producer waiting for room.
  void Settle(std::size_t cost) {
    const std::size_t before = bytes_.fetch_sub(cost, std::memory_order_acq_rel);
    if (before >= maxBytes_ && before - cost < maxBytes_) {
      // The producer may be waiting: the lock orders this wake-up after its check.
      { std::lock_guard<std::mutex> lock(mu_); }
      room_.notify_one();
    }
  }
  // Producer thread: the frames staged from fill_ join its count (one update per burst).
  void ApplyStagedRefs() {
    if (stagedRefs_ == 0) return;
    fill_->refs.fetch_add(stagedRefs_, std::memory_order_relaxed);  // the producer's own reference keeps it alive
    stagedRefs_ = 0;
  }
  struct Block {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t capacity = 0;
    // The frames queued from it and not yet taken, plus one while the producer fills it.
    std::atomic<int> refs{0};
  };
  struct Slot {
    Message message;        // the event, or a payload of its own (block null)
    Block* block = nullptr;  // else the payload is `size` bytes at `offset` in this block
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };

  // Producer thread: a block of at least `capacity` bytes that nobody uses, the producer holding
  // its reference.
  Block* TakeBlock(std::size_t capacity) {
    Block* b = nullptr;
    while (!b && !own_.empty()) {
      b = own_.back();
      own_.pop_back();
      if (b->capacity < capacity) {
        Delete(b);
        b = nullptr;
      }
    }
    while (!b && returned_.TryDequeue(b)) {
      if (b->capacity < capacity) {
        Delete(b);
        b = nullptr;
      }
    }
    while (returned_.Count() > kSpareBlocks) {
      Block* extra = nullptr;
      if (returned_.TryDequeue(extra)) Delete(extra);
    }
    if (!b) {
      auto made = std::make_unique<Block>();
      made->data.reset(new std::uint8_t[capacity]);
      made->capacity = capacity;
      b = made.get();
      blocks_.push_back(std::move(made));
    }
    b->refs.store(1, std::memory_order_relaxed);
    return b;
  }
  // Producer thread: drops its reference; a block nobody else uses goes back at once.
  void Release(Block* b) {
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (own_.size() < kSpareBlocks)
      own_.push_back(b);
    else
      Delete(b);
  }
  void Delete(Block* b) {
    for (auto& owned : blocks_)
      if (owned.get() == b) {
        owned = std::move(blocks_.back());
        blocks_.pop_back();
        return;
      }
  }

  bool Add(int fd, int tag) {
    if (waitFd_ < 0 || fd < 0) return false;
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    e.data.u32 = static_cast<std::uint32_t>(tag);
    return ::epoll_ctl(waitFd_, EPOLL_CTL_ADD, fd, &e) == 0;
  }

  const std::size_t maxBytes_;
  std::mutex role_;
  bool reading_ = false;  // under role_
  int resumeFd_ = -1;
  int waitFd_ = -1;    // epoll of the socket and resumeFd_ (WaitReady)
  int socketFd_ = -1;  // the connection's socket (Watch)
  SpscQueue<Slot> queue_;
  SpscQueue<Block*, 64> returned_;  // blocks whose frames were all taken: consumer to producer
  std::vector<std::unique_ptr<Block>> blocks_;  // producer: every block that exists
  std::vector<Block*> own_;  // producer: blocks it released last itself, for reuse
  Block* fill_ = nullptr;    // producer: the block being received into
  std::size_t parsePos_ = 0, fillEnd_ = 0;
  std::atomic<std::size_t> bytes_{0};
  std::atomic<bool> closed_{false};
  std::mutex mu_;
  std::condition_variable room_;
  std::condition_variable arrived_;
  std::atomic<bool> waiting_{false};
  std::size_t staged_ = 0;  // producer only
  int stagedRefs_ = 0;      // producer only: frames staged from fill_ not yet in its count
};

}  // namespace Brennic::TCP
