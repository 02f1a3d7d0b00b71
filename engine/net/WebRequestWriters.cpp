// The download writers: body bytes of downloads to their files, on the engine's worker pool.
#include <algorithm>

#include "engine/net/WebRequestIo.h"

namespace engine::net::webio {

struct Writers::State {
  std::mutex m;
  std::condition_variable drained;         // a download's queued bytes went down
  std::vector<std::vector<char>> spare;    // written buffers, kept for the next pieces
  bool stopped = false;
};

Writers::Writers() : state_(std::make_shared<State>()) {
  WorkerPool& pool = WorkerPool::Engine();
  for (unsigned i = 0; i < std::clamp(pool.threadCount(), 1u, kStrands); ++i) strands_.push_back(pool.NewStrand());
}

Writers::~Writers() {
  {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->stopped = true;
  }
  state_->drained.notify_all();
  for (auto& strand : strands_) strand->Cancel();
}

void Writers::Append(const SharedPtr& s, const char* data, std::size_t len) {
  State& st = *state_;
  if (!s->writer) s->writer = strands_[next_++ % strands_.size()];  // the download's first bytes
  std::vector<char> bytes;
  {
    std::unique_lock<std::mutex> lock(st.m);
    st.drained.wait(lock, [&] { return s->queuedBytes < kMaxQueued || st.stopped; });
    if (!st.spare.empty()) {  // buffers are reused: no fresh pages to fault in for every chunk
      bytes = std::move(st.spare.back());
      st.spare.pop_back();
    }
    s->queuedBytes += len;
  }
  bytes.assign(data, data + len);
  auto state = state_;
  bool queued = s->writer->Post([state, s, bytes = std::move(bytes)]() mutable {
    Write(*s, bytes);
    {
      std::lock_guard<std::mutex> lock(state->m);
      s->queuedBytes -= bytes.size();
      if (state->spare.size() < kSpareBuffers) state->spare.push_back(std::move(bytes));
    }
    state->drained.notify_all();
  });
  if (!queued) {  // the pool is shutting down (exit): the download cannot be written
    std::lock_guard<std::mutex> lock(st.m);
    s->queuedBytes -= len;
    s->fileFailed.store(true);
  }
}

void Writers::End(const SharedPtr& s, std::function<void()> end) {
  if (!s->writer) {
    end();
    return;
  }
  // Refused only while the process exits: the download is dropped, as its unwritten bytes are.
  s->writer->Post(std::move(end));
}

void Writers::Write(WebRequest::Shared& s, const std::vector<char>& bytes) {
  if (s.fileFailed.load()) return;
  if (!s.file) s.file = std::fopen(s.filePath.c_str(), s.append ? "ab" : "wb");
  if (!s.file || std::fwrite(bytes.data(), 1, bytes.size(), s.file) != bytes.size()) {
    s.fileFailed.store(true);
    return;
  }
  s.written += bytes.size();
  if (s.onWritten) s.onWritten(s.written);
}

}  // namespace engine::net::webio
