/*
 * Keeps one list of started coroutines and carries each from one suspension to the next. Starting
 * a task adds its state to the list and runs it at once; a wait stores a condition, a phase and
 * the frame number in that state, and Run later resumes the tasks whose wait is over. A task
 * awaiting another is linked to it both ways, through child and waiter. Ended tasks are marked
 * done and freed first, and leave the list only at the end of Run or StopAll. Nothing here locks,
 * so calls belong on one thread.
 */
#include "engine/core/Task.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

struct Scheduler {
  std::vector<std::shared_ptr<TaskState>> tasks;
  std::vector<TaskState*> running;  // stack of tasks being resumed
};

Scheduler& Sch() {
  static Scheduler s;
  return s;
}

void Finish(const std::shared_ptr<TaskState>& s);

void Free(TaskState& s) {
  if (s.handle) {
    // Cleared before destroy(), because destructors of the coroutine's locals may come back here
    // and must not find the handle again.
    auto h = s.handle;
    s.handle = {};
    h.destroy();
  }
}

void StopState(const std::shared_ptr<TaskState>& s) {
  if (!s || s->done) return;
  // The child goes first, with its link back cut, so that its end cannot resume the task being
  // stopped.
  if (s->child) {
    auto c = s->child;
    s->child.reset();
    c->waiter.reset();
    StopState(c);
  }
  // A coroutine may be destroyed only while suspended, so a running one is just marked and Resume
  // completes the stop.
  if (s->running) {
    s->stopRequested = true;  // freed as soon as it suspends
    return;
  }
  s->done = true;
  Free(*s);
  // The waiter is not resumed from here: its condition (child done) now holds, so Run picks it up
  // at its next Update check.
  if (s->waiter) {
    auto w = s->waiter;
    s->waiter.reset();
    w->child.reset();
  }
}

void Resume(const std::shared_ptr<TaskState>& s) {
  if (s->done || !s->handle) return;
  // Back to the defaults, since awaiting another task sets no phase and relies on Update being in
  // place.
  s->ready = nullptr;
  s->phase = WaitPhase::Update;
  s->running = true;
  Sch().running.push_back(s.get());
  s->handle.resume();
  Sch().running.pop_back();
  s->running = false;
  if (s->handle.done() || s->error) {
    Finish(s);
  } else if (s->stopRequested) {
    s->stopRequested = false;
    StopState(s);
  }
}

void Finish(const std::shared_ptr<TaskState>& s) {
  s->done = true;
  if (s->error) {
    try {
      std::rethrow_exception(s->error);
    } catch (const std::exception& e) {
      Log::Error("Task" + (s->name.empty() ? std::string() : " '" + s->name + "'") + " failed: " + e.what());
    } catch (...) {
      Log::Error("Task" + (s->name.empty() ? std::string() : " '" + s->name + "'") + " failed: unknown exception");
    }
  }
  // Freed before the waiter resumes, so the ended task's locals are gone by the time the waiter
  // goes on.
  Free(*s);
  if (auto w = s->waiter) {
    s->waiter.reset();
    w->child.reset();
    // The waiting task goes on at once, unless it is itself being resumed further up the stack.
    if (!w->done && !w->running) Resume(w);
  }
}

// hasOwner tells a task started without an owner, which is never gone, from one whose owner no
// longer exists.
bool OwnerGone(const TaskState& s) { return s.hasOwner && (!s.owner || !s.owner->object); }

std::shared_ptr<TaskState> Launch(Task::Handle h, std::shared_ptr<ObjectLife> owner, bool hasOwner,
                                  std::string name) {
  auto s = h.promise().state;
  s->handle = h;
  s->owner = std::move(owner);
  s->hasOwner = hasOwner;
  s->name = std::move(name);
  Sch().tasks.push_back(s);
  Resume(s);
  return s;
}

}  // namespace

Task Task::promise_type::get_return_object() {
  state = std::make_shared<TaskState>();
  return Task(Handle::from_promise(*this));
}

void Task::promise_type::unhandled_exception() noexcept { state->error = std::current_exception(); }

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    if (h_) h_.destroy();
    h_ = other.h_;
    other.h_ = {};
  }
  return *this;
}

Task::~Task() {
  if (h_) h_.destroy();
}

Task::Awaiter Task::operator co_await() && { return Awaiter{std::move(*this), nullptr}; }

// The child runs inside this call, up to its first wait. If it ends there, the parent continues
// without suspending; otherwise the links are set and Finish resumes the parent, possibly within
// the same frame.
bool Task::Awaiter::await_suspend(Task::Handle parent) {
  auto ps = parent.promise().state;
  auto child = Launch(task.Release(), ps->owner, ps->hasOwner, ps->name);
  if (child->done) return false;
  ps->child = child;
  child->waiter = ps;
  ps->ready = [child] { return child->done; };
  ps->suspendFrame = Time::frameCount();
  return true;
}

void TaskHandle::Stop() { StopState(s_); }

TaskHandle Tasks::Start(Task task, Object* owner, std::string name) {
  if (!task.valid()) return {};
  auto h = task.Release();
  return TaskHandle(Launch(h, owner ? owner->life() : nullptr, owner != nullptr, std::move(name)));
}

void Tasks::StopAllOf(const Object* owner) {
  if (!owner) return;
  auto life = owner->life();
  // A copy, because freeing a coroutine runs destructors that may start tasks and so change the
  // list.
  auto copy = Sch().tasks;
  for (auto& s : copy)
    if (!s->done && s->owner == life) StopState(s);
}

void Tasks::StopAll() {
  auto copy = Sch().tasks;
  for (auto& s : copy) StopState(s);
  auto& t = Sch().tasks;
  t.erase(std::remove_if(t.begin(), t.end(), [](auto& s) { return s->done; }), t.end());
}

void Tasks::Run(WaitPhase phase) {
  auto& sch = Sch();
  size_t n = sch.tasks.size();
  int frame = Time::frameCount();
  // Tasks started during this pass lie beyond n and wait for the next one; the second bound covers
  // a resumed task calling StopAll, which shortens the list.
  for (size_t i = 0; i < n && i < sch.tasks.size(); ++i) {
    auto s = sch.tasks[i];
    if (s->done || s->running) continue;
    if (OwnerGone(*s)) {
      StopState(s);
      continue;
    }
    if (s->child) continue;  // resumed when the child ends
    if (s->phase != phase) continue;
    // A wait begun in frame 10 is first checked in frame 11; EndOfFrame waits skip this test and
    // can end in the frame they began.
    if (phase == WaitPhase::Update && s->suspendFrame >= frame) continue;
    if (s->ready && !s->ready()) continue;
    Resume(s);
  }
  auto& t = sch.tasks;
  t.erase(std::remove_if(t.begin(), t.end(), [](auto& s) { return s->done; }), t.end());
}

int Tasks::Count() {
  int n = 0;
  for (auto& s : Sch().tasks)
    if (!s->done) ++n;
  return n;
}

TaskState* Tasks::Current() { return Sch().running.empty() ? nullptr : Sch().running.back(); }

void detail::WaitBase::Suspend(Task::Handle h, std::function<bool()> ready, WaitPhase phase) const {
  auto& s = *h.promise().state;
  s.ready = std::move(ready);
  s.phase = phase;
  s.suspendFrame = Time::frameCount();
}

void WaitForSeconds::await_suspend(Task::Handle h) const {
  double until = Time::timeAsDouble() + seconds;
  // The tolerance absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999, which would
  // otherwise make a one-second wait last a frame longer.
  Suspend(h, [until] { return Time::timeAsDouble() >= until - 1e-9; });
}

void WaitForSecondsRealtime::await_suspend(Task::Handle h) const {
  double until = Time::realtimeSinceStartup() + seconds;
  Suspend(h, [until] { return Time::realtimeSinceStartup() >= until - 1e-9; });
}

}  // namespace engine
