// Resumable tasks on C++20 coroutines. A task is a function returning engine::Task that
// co_awaits the waits below. Started on an owner (usually a Behaviour), it runs at once up to its
// first wait and is then resumed by the frame loop; it stops when its owner is destroyed or
// deactivated, when stopped through its handle, or with all tasks of the owner. An exception that
// escapes a task ends that task and is logged; it never reaches the frame loop.
//
//   engine::Task Blink(Widget* w) {
//     for (int i = 0; i < 3; ++i) { w->Toggle(); co_await engine::WaitForSeconds(0.5f); }
//   }
//   behaviour->StartTask(Blink(w));
//
// Waits (other than EndOfFrame and waiting on another task) are checked from the frame after the
// one in which the task suspended, after every Update has run.
#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

enum class WaitPhase { Update, EndOfFrame };

struct TaskState;

class Task {
 public:
  struct promise_type {
    std::shared_ptr<TaskState> state;
    Task get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task(Task&& other) noexcept : h_(other.h_) { other.h_ = {}; }
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  ~Task();

  // Gives up the coroutine to a runner; the Task is empty afterwards.
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(h_); }

  // co_await on another task starts it on the same owner and waits for it to end.
  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

struct TaskState {
  Task::Handle handle;
  std::shared_ptr<ObjectLife> owner;  // none: an engine-wide task
  bool hasOwner = false;
  std::function<bool()> ready;        // the current wait; none: resume at the next check
  WaitPhase phase = WaitPhase::Update;
  int suspendFrame = 0;
  bool done = false;
  bool running = false;
  bool stopRequested = false;
  std::exception_ptr error;
  std::shared_ptr<TaskState> waiter;  // the task waiting for this one to end
  std::shared_ptr<TaskState> child;   // the task this one waits for
  std::string name;
};

class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<TaskState> s) : s_(std::move(s)) {}
  bool done() const { return !s_ || s_->done; }
  bool running() const { return s_ && !s_->done; }
  bool failed() const { return s_ && s_->error != nullptr; }
  void Stop();
  explicit operator bool() const { return s_ != nullptr; }
  const std::shared_ptr<TaskState>& state() const { return s_; }
  bool operator==(const TaskHandle& o) const { return s_ == o.s_; }

 private:
  std::shared_ptr<TaskState> s_;
};

class Tasks {
 public:
  // Starts a task; owner may be none (an engine-wide task that only stops itself or by StopAll()).
  static TaskHandle Start(Task task, Object* owner, std::string name = {});
  static void StopAllOf(const Object* owner);
  static void StopAll();
  // The frame loop's steps.
  static void Run(WaitPhase phase);
  static int Count();  // tasks not yet ended
  static TaskState* Current();
};

// ---- waits ----

namespace detail {
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
  void Suspend(Task::Handle h, std::function<bool()> ready, WaitPhase phase = WaitPhase::Update) const;
};
}  // namespace detail

struct NextFrame : detail::WaitBase {
  void await_suspend(Task::Handle h) const { Suspend(h, nullptr); }
};

struct EndOfFrame : detail::WaitBase {
  void await_suspend(Task::Handle h) const { Suspend(h, nullptr, WaitPhase::EndOfFrame); }
};

// Seconds of game time (scaled; a time scale of 0 holds it).
struct WaitForSeconds : detail::WaitBase {
  explicit WaitForSeconds(double s) : seconds(s) {}
  void await_suspend(Task::Handle h) const;
  double seconds;
};

// Seconds of the real clock, whatever the time scale.
struct WaitForSecondsRealtime : detail::WaitBase {
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  void await_suspend(Task::Handle h) const;
  double seconds;
};

struct WaitUntil : detail::WaitBase {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  void await_suspend(Task::Handle h) const { Suspend(h, predicate); }
  std::function<bool()> predicate;
};

struct WaitWhile : detail::WaitBase {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  void await_suspend(Task::Handle h) const {
    auto p = predicate;
    Suspend(h, [p] { return !p(); });
  }
  std::function<bool()> predicate;
};

// Waits for a task started elsewhere to end (done, stopped or failed).
struct WaitForTask : detail::WaitBase {
  explicit WaitForTask(TaskHandle t) : task(std::move(t)) {}
  bool await_ready() const noexcept { return task.done(); }
  void await_suspend(Task::Handle h) const {
    auto s = task.state();
    Suspend(h, [s] { return !s || s->done; });
  }
  TaskHandle task;
};

struct Task::Awaiter {
  Task task;
  std::shared_ptr<TaskState> started;
  bool await_ready() const noexcept { return !task.valid(); }
  bool await_suspend(Task::Handle parent);  // false: the child ended at once, go on
  void await_resume() const noexcept {}
};

}  // namespace engine
