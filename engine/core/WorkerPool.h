// A small fixed set of threads for blocking file work (download writers, bundle verification,
// file watching): the main thread and the web I/O thread hand such work off instead of waiting on
// the disk. Jobs run in no particular order across the pool; jobs posted to one Strand run one at a
// time, in the order they were posted (one file's writes stay in order while other files' writes
// run beside them).
//
// A job never calls scripts, components or handlers: it hands what it made back through a queue
// that the frame loop drains (Player::Post, or a queue of the caller's own that a per-frame step
// reads). A job must own, or share ownership of, everything it touches: it may run after the
// code that posted it has moved on.
//
// Shutdown is deterministic: once it starts, new jobs are refused (Post returns false and drops
// the job); jobs already queued either all run (Drain) or are dropped without running (Cancel);
// jobs already running always finish; then the threads are joined. Dropped jobs are destroyed
// before Shutdown returns, so what they captured is released by then. A strand may be cancelled
// on its own in the same way (its queued jobs dropped, its running job waited for).
//
//   auto strand = engine::WorkerPool::Engine().NewStrand();
//   strand->Post([file] { file->Write(); });   // runs after every job posted to it before
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class WorkerPool {
 public:
  using Job = std::function<void()>;
  enum class Stop { Drain, Cancel };

  class Strand;

  // Starts `threads` threads (at least one), named `name` for debuggers and ps.
  explicit WorkerPool(unsigned threads, std::string name = "worker");
  ~WorkerPool();  // Shutdown(Stop::Cancel)
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The engine's pool (made on first use; a few threads, sized by the machine). It is shut down,
  // cancelling what is still queued, when the process exits: a user whose work must finish waits
  // for it before then, and one that must not run after its own static state is gone (the web I/O
  // loop's writers) cancels its strands first. Code that calls Engine() in its own static object's
  // constructor gets the pool destroyed after that object.
  static WorkerPool& Engine();

  // Queues a job; false (the job dropped) once shutdown has begun.
  bool Post(Job job);
  // A new serial queue on this pool. It stays valid after the pool is gone (posts are refused).
  std::shared_ptr<Strand> NewStrand();

  // See the header comment. Returns when every thread has ended; later calls do nothing. Must not
  // be called from one of the pool's own jobs.
  void Shutdown(Stop how);

  unsigned threadCount() const;
  // Jobs queued and not yet started (a strand with waiting jobs counts as one); any thread may ask.
  std::size_t queued() const;

  struct Core;  // shared with the threads and the strands

 private:
  std::shared_ptr<Core> core_;
};

class WorkerPool::Strand {
 public:
  // Queues a job behind this strand's earlier jobs; false (the job dropped) once the strand was
  // cancelled or the pool's shutdown has begun.
  bool Post(Job job);
  // Drops the queued jobs, waits for the one running (if any), refuses later posts. Must not be
  // called from one of this strand's own jobs.
  void Cancel();
  // Jobs posted and not yet finished (queued or running).
  std::size_t pending() const;

  struct State;
  explicit Strand(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<State> state_;
};

}  // namespace engine
