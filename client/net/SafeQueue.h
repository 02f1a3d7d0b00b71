// A first-in-first-out queue guarded by one lock held for each operation. The transport's send
// queue: the main thread enqueues frames, the send thread takes them all at once.
#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace Brennic::TCP {

template <class T>
class SafeQueue {
 public:
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(mu_);
    return items_.size();
  }

  void Enqueue(T item) {
    std::lock_guard<std::mutex> lock(mu_);
    items_.push_back(std::move(item));
  }

  bool TryDequeue(T& item) {
    std::lock_guard<std::mutex> lock(mu_);
    if (items_.empty()) return false;
    item = std::move(items_.front());
    items_.pop_front();
    return true;
  }

  // Moves every item, in order, into `items` (replacing what it held) and empties the queue;
  // true when at least one item was moved.
  bool TryDequeueAll(std::vector<T>& items) {
    items.clear();
    std::lock_guard<std::mutex> lock(mu_);
    if (items_.empty()) return false;
    items.reserve(items_.size());
    for (auto& item : items_) items.push_back(std::move(item));
    items_.clear();
    return true;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    items_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::deque<T> items_;
};

}  // namespace Brennic::TCP
