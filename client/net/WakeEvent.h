// Manual-reset event with an interrupt: Set wakes the waiter and stays set until Reset;
// Interrupt ends every present and future Wait (Reset does not undo it). The transport's
// "send pending" signal from the main thread to the send thread.
#pragma once
#include <condition_variable>
#include <mutex>

namespace Brennic::TCP {

class WakeEvent {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (set_) return;
      set_ = true;
    }
    cv_.notify_one();
  }

  void Reset() {
    std::lock_guard<std::mutex> lock(mu_);
    set_ = false;
  }

  void Interrupt() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      interrupted_ = true;
    }
    cv_.notify_all();
  }

  // Blocks until set (true) or interrupted (false).
  bool Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return set_ || interrupted_; });
    return !interrupted_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool set_ = false;
  bool interrupted_ = false;
};

}  // namespace Brennic::TCP
