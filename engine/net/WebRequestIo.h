// What the request object (WebRequest.cpp), the I/O loop (WebRequestLoop.cpp) and the download
// writers (WebRequestWriters.cpp) share. Private to engine/net.
#pragma once
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/WorkerPool.h"
#include "engine/net/WebRequest.h"

namespace engine::net {

namespace webio {

struct Outcome {
  WebRequest::Result result = WebRequest::Result::InProgress;
  long code = 0;
  std::string error, statusLine, finalUrl;
  HeaderList headers;
  Bytes data;
};

constexpr std::size_t kMaxHeaderLines = 1000;

std::string Trim(std::string_view s);
bool SameNoCase(std::string_view a, std::string_view b);
// "HTTP/1.1 404 Not Found" -> "Not Found"; "HTTP/2 404" -> "".
std::string ReasonOf(const std::string& statusLine);
// The error text of a status of 400 or above: the status line, with the standard reason when the
// server sent none.
std::string ErrorLine(const std::string& statusLine, long code);
// A URL as the log shows it: no query, fragment or user information.
std::string UrlForLog(const std::string& url);

}  // namespace webio

struct WebRequest::Shared : std::enable_shared_from_this<WebRequest::Shared> {
  // Made on the main thread before the transfer starts; from then on the I/O thread's alone.
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  Bytes body;
  std::uint64_t maxBytes = kDefaultMaxResponseBytes;
  std::uint64_t bodyBytes = 0;  // I/O thread: body bytes received (memory or file)
  bool overBound = false;       // I/O thread: the body passed maxBytes
  char errorText[CURL_ERROR_SIZE] = {};  // I/O thread: libcurl's detail of a failure
  std::string filePath;
  bool append = false;
  // The download file belongs to the download's writer strand (`writer`, on the engine's worker
  // pool) from the first body byte on; the I/O thread only queues bytes and learns of a failed
  // write through fileFailed.
  std::FILE* file = nullptr;
  std::atomic<bool> fileFailed{false};
  bool fileOpened = false;  // I/O thread: body bytes went to the writer
  std::shared_ptr<WorkerPool::Strand> writer;  // I/O thread: the writers' strand this download keeps to
  std::size_t queuedBytes = 0;  // under the writers' lock: bytes handed over, not yet written
  webio::Outcome io;
  std::shared_ptr<RequestLane> lane;
  WebRequest::EndHook onEnd;  // run once by the thread that ends the transfer
  WebRequest::WriteHook onWritten;  // the writer strand's: after each write
  std::uint64_t written = 0;        // the writer strand's: bytes written to the file
  bool laneRunning = false;  // I/O thread: counted in the lane's running requests

  std::atomic<std::uint64_t> dlNow{0}, dlTotal{0}, ulNow{0}, ulTotal{0};
  std::atomic<bool> abort{false};
  std::atomic<bool> running{false};

  // Hand-off from the I/O thread.
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  webio::Outcome done;

  // Main thread.
  bool published = false;
  webio::Outcome out;

  ~Shared() {
    if (file) std::fclose(file);
    if (easy) curl_easy_cleanup(easy);
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
  }

  void Finish(webio::Outcome o) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (finished) return;
      done = std::move(o);
      finished = true;
    }
    cv.notify_all();
  }

  void Publish() {
    if (published) return;
    std::lock_guard<std::mutex> lock(m);
    if (!finished) return;
    out = std::move(done);
    published = true;
  }
};

namespace webio {
using SharedPtr = std::shared_ptr<WebRequest::Shared>;
}  // namespace webio

// The waiting requests of a lane, in the order they were sent (I/O thread only).
struct RequestLane::Waiting {
  std::deque<webio::SharedPtr> queue;
  bool listed = false;  // among the I/O loop's lanes with waiting requests
};

// The I/O loop's access to a lane's counters.
struct LaneIo {
  static RequestLane::Waiting& WaitingOf(RequestLane& lane) { return *lane.waiting_; }
  static bool HasRoom(const RequestLane& lane) { return lane.running_.load() < lane.limit_.load(); }
  static void Count(RequestLane& lane, int delta) { lane.running_.fetch_add(delta); }
  static void MarkUsed(RequestLane& lane) { lane.used_.store(true); }
};

namespace webio {

// Set once the I/O loop is gone at exit; requests dropped after that (by other static objects
// going away) must not reach it. Constant-initialised, so it can be read at any time.
extern std::atomic<bool> g_ioClosed;

// Writes downloads to their files on the engine's worker pool, so that the I/O thread spends its
// time receiving (a write into the page cache costs more than the receive itself). The writers
// have a few strands on the pool; each download keeps to one of them (taken in turn), so its
// bytes land in order while other downloads' writes run beside them; its end (closing the file, the result, the hand-off to the main thread) is queued on that
// strand behind its last bytes, so a request is never reported done before its file is complete.
// The I/O thread waits when a download has more than kMaxQueued bytes not yet written (a slow
// disk slows the transfer, as a direct write would).
class Writers {
 public:
  static constexpr std::size_t kMaxQueued = 4 << 20;
  // Written buffers kept for the next pieces (each at most a receive buffer).
  static constexpr std::size_t kSpareBuffers = 16;
  // Strands at most (at most one per thread of the pool).
  static constexpr unsigned kStrands = 4;

  Writers();
  // Cancels the writers' strands: what downloads had not yet written is dropped (at exit), a
  // write running now is waited for. The I/O thread has ended by then.
  ~Writers();
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;

  // I/O thread: queues body bytes of a download to its file.
  void Append(const SharedPtr& s, const char* data, std::size_t len);

  // I/O thread: runs `end` on the download's strand once its bytes are written (at once, on this
  // thread, when none were queued).
  void End(const SharedPtr& s, std::function<void()> end);

 private:
  struct State;  // shared with the queued writes, which may outlive a call
  static void Write(WebRequest::Shared& s, const std::vector<char>& bytes);

  std::shared_ptr<State> state_;
  std::vector<std::shared_ptr<WorkerPool::Strand>> strands_;
  std::size_t next_ = 0;  // I/O thread
};

// The web I/O thread: one multi handle, fed through a locked inbox and woken by curl.
class IoLoop {
 public:
  static IoLoop& Get();

  void Add(SharedPtr s);
  void Abort(SharedPtr s);
  void Wake();

  Writers& writers() { return *writers_; }

 private:
  IoLoop();
  ~IoLoop();

  void Complete(const SharedPtr& s, CURLcode rc);
  // The end of a transfer, after its download file (if any) is written.
  static void End(const SharedPtr& s, Outcome o, CURLcode rc);
  void Run();
  void Start(const SharedPtr& s);
  // Starts waiting requests of every lane that has room, oldest first.
  void StartWaiting();

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex m_;
  bool stop_ = false;
  std::vector<SharedPtr> toAdd_, toAbort_;
  std::unordered_map<CURL*, SharedPtr> active_;  // I/O thread only
  std::vector<std::shared_ptr<RequestLane>> lanes_;  // I/O thread only: lanes with waiting requests
  std::unique_ptr<Writers> writers_;
};

// libcurl's callbacks of every transfer (the user pointer is the request's Shared).
size_t OnHeader(char* data, size_t size, size_t n, void* user);
size_t OnBody(char* data, size_t size, size_t n, void* user);
int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);

}  // namespace webio

}  // namespace engine::net
