/*
 * Serves files from a folder over HTTP, unless a queued fault matches the request path. Tests
 * queue faults from their own thread while Handle consumes them on server threads, so the fault
 * list, the path log and the generation counter are shared under one mutex. Each request is
 * logged, takes at most one fault, and otherwise falls through to the file lookup.
 */
#include "tests/support/FaultyFileServer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>

namespace testsupport {

FaultyFileServer::FaultyFileServer(std::string root) : root_(std::move(root)) {}

FaultyFileServer::~FaultyFileServer() {
  // Clear comes first because Stop joins the server, which waits for running handlers; a stalled
  // one would hold it up to 60 s. Requests arriving after Clear find no fault to stall on.
  Clear();
  http_.Stop();
}

bool FaultyFileServer::Start() {
  http_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
  return http_.Start();
}

void FaultyFileServer::Fail(const std::string& fragment, int status, int times) {
  std::lock_guard<std::mutex> lock(m_);
  Fault f;
  f.status = status;
  f.times = times;
  faults_.emplace_back(fragment, std::move(f));
}

void FaultyFileServer::Answer(const std::string& fragment, std::string body, int times) {
  std::lock_guard<std::mutex> lock(m_);
  Fault f;
  f.body = std::move(body);
  f.replaceBody = true;
  f.times = times;
  faults_.emplace_back(fragment, std::move(f));
}

void FaultyFileServer::Huge(const std::string& fragment, std::size_t bytes) {
  std::lock_guard<std::mutex> lock(m_);
  Fault f;
  f.hugeBytes = bytes;
  faults_.emplace_back(fragment, std::move(f));
}

void FaultyFileServer::Stall(const std::string& fragment, int times) {
  std::lock_guard<std::mutex> lock(m_);
  Fault f;
  f.stall = true;
  f.times = times;
  faults_.emplace_back(fragment, std::move(f));
}

void FaultyFileServer::Clear() {
  {
    std::lock_guard<std::mutex> lock(m_);
    faults_.clear();
    // Changed under the mutex, so a handler about to wait cannot miss it.
    ++generation_;
  }
  released_.notify_all();
}

int FaultyFileServer::Requests(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(m_);
  // Failed and stalled requests count too, since Handle logs the path before choosing a fault.
  // Clear leaves this log alone.
  return static_cast<int>(std::count_if(paths_.begin(), paths_.end(),
                                        [&](const std::string& p) { return p.find(fragment) != std::string::npos; }));
}

void FaultyFileServer::Handle(const httplib::Request& req, httplib::Response& res) {
  std::optional<Fault> fault;
  {
    std::unique_lock<std::mutex> lock(m_);
    paths_.push_back(req.path);
    // The first match in insertion order wins, so a lasting fault hides later ones with an
    // overlapping fragment.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (req.path.find(it->first) == std::string::npos) continue;
      fault = it->second;
      // With times 2, the first match leaves 1, the second reaches 0 and erases the entry, and the
      // third request gets past it. The fault was copied above because erasing destroys it.
      if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
      break;
    }
    if (fault && fault->stall) {
      int generation = generation_;
      // The wait releases the mutex, so other requests and Clear can proceed meanwhile.
      released_.wait_for(lock, std::chrono::seconds(60), [&] { return generation_ != generation; });
      res.status = 503;
      return;
    }
  }
  if (fault && fault->status != 200) {
    res.status = fault->status;
    res.set_content("injected failure", "text/plain");
    return;
  }
  if (fault && fault->replaceBody) {
    res.set_content(fault->body, "application/octet-stream");
    return;
  }
  if (fault && fault->hugeBytes > 0) {
    res.set_content_provider(fault->hugeBytes, "application/json",
                             [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               static const std::string chunk(64 * 1024, ' ');
                               (void)offset;
                               // Called again until the full size is sent: for 100000 bytes it
                               // writes 65536, then 34464. The body never sits in memory whole.
                               return sink.write(chunk.data(), std::min(length, chunk.size()));
                             });
    return;
  }
  if (req.path.find("..") != std::string::npos) {
    res.status = 403;
    return;
  }
  std::ifstream in(root_ + req.path, std::ios::binary);
  if (!in) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  res.set_content(bytes, "application/octet-stream");
}

}  // namespace testsupport
