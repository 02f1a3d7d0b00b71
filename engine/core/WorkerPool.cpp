#include "engine/core/WorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

struct WorkerPool::Strand::State {
  explicit State(std::shared_ptr<WorkerPool::Core> c) : core(std::move(c)) {}
  std::shared_ptr<WorkerPool::Core> core;
  std::mutex m;
  std::condition_variable idle;  // a job of the strand ended
  std::deque<Job> jobs;
  bool scheduled = false;  // a turn of the strand is queued on the pool or running
  bool running = false;    // one of its jobs runs now
  bool cancelled = false;
};

namespace {

using StrandState = WorkerPool::Strand::State;

// One entry of the pool's queue: a plain job, or a turn of a strand (which runs the strand's
// oldest job and queues the next turn behind whatever else waits, so a busy strand takes no
// thread for itself).
struct PoolEntry {
  WorkerPool::Job job;
  std::shared_ptr<StrandState> strand;
};

void RunGuarded(WorkerPool::Job& job) {
  try {
    job();
  } catch (const std::exception& e) {
    Log::Error(std::string("WorkerPool: a job failed: ") + e.what());
  } catch (...) {
    Log::Error("WorkerPool: a job failed");
  }
}

// Takes a strand's queued jobs out (they are dropped by the caller, outside the strand's lock).
std::deque<WorkerPool::Job> TakeStrandJobs(StrandState& s) {
  std::deque<WorkerPool::Job> out;
  std::lock_guard<std::mutex> lock(s.m);
  out.swap(s.jobs);
  s.scheduled = false;
  return out;
}

}  // namespace

struct WorkerPool::Core {
  std::string name;
  mutable std::mutex m;
  std::condition_variable wake;
  std::deque<PoolEntry> queue;
  bool closing = false;    // new jobs refused
  bool cancelled = false;  // queued jobs dropped; strands queue no further turns
  std::mutex shutdownMutex;  // one Shutdown at a time
  std::vector<std::thread> threads;
  bool joined = false;

  // `internal`: a strand's next turn, queued by a pool thread that goes back to the queue at once
  // (so no other thread is woken for it); still accepted while the pool drains.
  bool Enqueue(PoolEntry e, bool internal) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (cancelled || (closing && !internal)) return false;
      queue.push_back(std::move(e));
    }
    if (!internal) wake.notify_one();
    return true;
  }

  bool Closing() const {
    std::lock_guard<std::mutex> lock(m);
    return closing;
  }

  // Runs the strand's oldest job, then queues its next turn behind the other work (a strand that
  // is fed as fast as it runs shares the threads instead of holding one).
  void RunTurn(const std::shared_ptr<StrandState>& s) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(s->m);
      if (s->cancelled || s->jobs.empty()) {
        s->scheduled = false;
        return;
      }
      job = std::move(s->jobs.front());
      s->jobs.pop_front();
      s->running = true;
    }
    RunGuarded(job);
    job = nullptr;  // what it captured goes before Cancel may return
    bool more;
    {
      std::lock_guard<std::mutex> lock(s->m);
      s->running = false;
      more = !s->cancelled && !s->jobs.empty();
      if (!more) s->scheduled = false;
    }
    s->idle.notify_all();
    if (more && !Enqueue(PoolEntry{{}, s}, true)) TakeStrandJobs(*s);  // the pool was cancelled
  }

  void Run() {
    for (;;) {
      PoolEntry e;
      {
        std::unique_lock<std::mutex> lock(m);
        wake.wait(lock, [this] { return closing || !queue.empty(); });
        if (queue.empty()) return;
        e = std::move(queue.front());
        queue.pop_front();
      }
      if (e.strand)
        RunTurn(e.strand);
      else
        RunGuarded(e.job);
    }
  }
};

WorkerPool::WorkerPool(unsigned threads, std::string name) : core_(std::make_shared<Core>()) {
  core_->name = name.substr(0, 15);  // the kernel's limit for a thread name
  threads = std::max(threads, 1u);
  for (unsigned i = 0; i < threads; ++i) {
    Core* core = core_.get();
    core_->threads.emplace_back([core] {
      pthread_setname_np(pthread_self(), core->name.c_str());
      core->Run();
    });
  }
}

WorkerPool::~WorkerPool() { Shutdown(Stop::Cancel); }

WorkerPool& WorkerPool::Engine() {
  static WorkerPool pool(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 6u), "file-work");
  return pool;
}

bool WorkerPool::Post(Job job) { return core_->Enqueue(PoolEntry{std::move(job), nullptr}, false); }

std::shared_ptr<WorkerPool::Strand> WorkerPool::NewStrand() {
  return std::make_shared<Strand>(std::make_shared<Strand::State>(core_));
}

void WorkerPool::Shutdown(Stop how) {
  std::lock_guard<std::mutex> once(core_->shutdownMutex);
  if (core_->joined) return;
  std::deque<PoolEntry> dropped;
  {
    std::lock_guard<std::mutex> lock(core_->m);
    core_->closing = true;
    if (how == Stop::Cancel) {
      core_->cancelled = true;
      dropped.swap(core_->queue);
    }
  }
  core_->wake.notify_all();
  for (auto& e : dropped)
    if (e.strand) TakeStrandJobs(*e.strand);
  dropped.clear();
  for (auto& t : core_->threads) t.join();
  core_->joined = true;
}

unsigned WorkerPool::threadCount() const { return static_cast<unsigned>(core_->threads.size()); }

std::size_t WorkerPool::queued() const {
  std::lock_guard<std::mutex> lock(core_->m);
  return core_->queue.size();
}

bool WorkerPool::Strand::Post(Job job) {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.m);
  if (s.cancelled) return false;
  if (!s.scheduled) {
    if (!s.core->Enqueue(PoolEntry{{}, state_}, false)) return false;
    s.scheduled = true;
  } else if (s.core->Closing()) {
    return false;
  }
  s.jobs.push_back(std::move(job));
  return true;
}

void WorkerPool::Strand::Cancel() {
  State& s = *state_;
  std::deque<Job> dropped;
  {
    std::unique_lock<std::mutex> lock(s.m);
    s.cancelled = true;
    dropped.swap(s.jobs);
    s.idle.wait(lock, [&s] { return !s.running; });
  }
}

std::size_t WorkerPool::Strand::pending() const {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.m);
  return s.jobs.size() + (s.running ? 1 : 0);
}

}  // namespace engine
