// The download writers: body bytes of downloads to their files, off the I/O thread.
#include <pthread.h>

#include <algorithm>

#include "engine/net/WebRequestIo.h"

namespace engine::net::webio {

Writers::~Writers() {
  for (auto& worker : workers_) {
    {
      std::lock_guard<std::mutex> lock(worker.m);
      worker.stop = true;
    }
    worker.cv.notify_all();
  }
  for (auto& worker : workers_) worker.thread.join();
}

void Writers::Append(const SharedPtr& s, const char* data, std::size_t len) {
  if (workers_.empty()) {  // the threads start with the first download to a file
    unsigned n = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
    workers_ = std::vector<Worker>(n);
    for (auto& worker : workers_)
      worker.thread = std::thread([this, &worker] {
        pthread_setname_np(pthread_self(), "web-write");
        Run(worker);
      });
  }
  if (s->writer < 0) s->writer = static_cast<int>(next_++ % workers_.size());
  Worker& worker = workers_[static_cast<std::size_t>(s->writer)];
  std::vector<char> bytes;
  {
    std::unique_lock<std::mutex> lock(worker.m);
    worker.drained.wait(lock, [&] { return s->queuedBytes < kMaxQueued || worker.stop; });
    if (!worker.spare.empty()) {  // buffers are reused: no fresh pages to fault in for every chunk
      bytes = std::move(worker.spare.back());
      worker.spare.pop_back();
    }
  }
  bytes.assign(data, data + len);
  std::lock_guard<std::mutex> lock(worker.m);
  s->queuedBytes += len;
  worker.items.push_back(Item{s, std::move(bytes), {}});
  worker.cv.notify_one();
}

void Writers::End(const SharedPtr& s, std::function<void()> end) {
  if (s->writer < 0) {
    end();
    return;
  }
  Worker& worker = workers_[static_cast<std::size_t>(s->writer)];
  std::lock_guard<std::mutex> lock(worker.m);
  worker.items.push_back(Item{s, {}, std::move(end)});
  worker.cv.notify_one();
}

void Writers::Write(WebRequest::Shared& s, const std::vector<char>& bytes) {
  if (s.fileFailed.load()) return;
  if (!s.file) s.file = std::fopen(s.filePath.c_str(), s.append ? "ab" : "wb");
  if (!s.file || std::fwrite(bytes.data(), 1, bytes.size(), s.file) != bytes.size()) s.fileFailed.store(true);
}

void Writers::Run(Worker& worker) {
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(worker.m);
      worker.cv.wait(lock, [&] { return worker.stop || !worker.items.empty(); });
      if (worker.stop) return;
      item = std::move(worker.items.front());
      worker.items.pop_front();
    }
    if (item.end) {
      item.end();
      continue;
    }
    Write(*item.s, item.bytes);
    {
      std::lock_guard<std::mutex> lock(worker.m);
      item.s->queuedBytes -= item.bytes.size();
      if (worker.spare.size() < kSpareBuffers) worker.spare.push_back(std::move(item.bytes));
    }
    worker.drained.notify_all();
  }
}

}  // namespace engine::net::webio
