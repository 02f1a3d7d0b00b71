#include "engine/net/WebRequest.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/core/Player.h"

namespace engine::net {

namespace {

struct Outcome {
  WebRequest::Result result = WebRequest::Result::InProgress;
  long code = 0;
  std::string error, statusLine, finalUrl;
  HeaderList headers;
  Bytes data;
};

constexpr std::size_t kMaxHeaderLines = 1000;

std::string Trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "HTTP/1.1 404 Not Found" -> "Not Found"; "HTTP/2 404" -> "".
std::string ReasonOf(const std::string& statusLine) {
  auto sp = statusLine.find(' ');
  if (sp == std::string::npos) return {};
  auto sp2 = statusLine.find(' ', sp + 1);
  if (sp2 == std::string::npos) return {};
  return Trim(std::string_view(statusLine).substr(sp2 + 1));
}

// The error text of a status of 400 or above: the status line, with the standard reason when the
// server sent none.
std::string ErrorLine(const std::string& statusLine, long code) {
  if (!ReasonOf(statusLine).empty()) return statusLine;
  std::string version = "HTTP/1.1";
  if (auto sp = statusLine.find(' '); sp != std::string::npos) version = statusLine.substr(0, sp);
  return Trim(version + " " + std::to_string(code) + " " + StatusReason(code));
}

}  // namespace

struct WebRequest::Shared : std::enable_shared_from_this<WebRequest::Shared> {
  // Made on the main thread before the transfer starts; from then on the I/O thread's alone.
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  Bytes body;
  std::uint64_t maxBytes = kDefaultMaxResponseBytes;
  std::string filePath;
  bool append = false;
  // The download file belongs to the writer thread (`writer`) from the first body byte on; the
  // I/O thread only queues bytes and learns of a failed write through fileFailed.
  std::FILE* file = nullptr;
  std::atomic<bool> fileFailed{false};
  bool fileOpened = false;  // I/O thread: body bytes went to the writer
  int writer = -1;          // I/O thread: the writer thread of this download
  std::size_t queuedBytes = 0;  // under that writer's lock: bytes handed over, not yet written
  Outcome io;
  std::shared_ptr<RequestLane> lane;
  bool laneRunning = false;  // I/O thread: counted in the lane's running requests

  std::atomic<std::uint64_t> dlNow{0}, dlTotal{0}, ulNow{0}, ulTotal{0};
  std::atomic<bool> abort{false};
  std::atomic<bool> running{false};

  // Hand-off from the I/O thread.
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  Outcome done;

  // Main thread.
  bool published = false;
  Outcome out;

  ~Shared() {
    if (file) std::fclose(file);
    if (easy) curl_easy_cleanup(easy);
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
  }

  void Finish(Outcome o) {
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

namespace {
using SharedPtr = std::shared_ptr<WebRequest::Shared>;
}  // namespace

// The waiting requests of a lane, in the order they were sent (I/O thread only).
struct RequestLane::Waiting {
  std::deque<SharedPtr> queue;
  bool listed = false;  // among the I/O loop's lanes with waiting requests
};

// The I/O loop's access to a lane's counters.
struct LaneIo {
  static RequestLane::Waiting& WaitingOf(RequestLane& lane) { return *lane.waiting_; }
  static bool HasRoom(const RequestLane& lane) { return lane.running_.load() < lane.limit_.load(); }
  static void Count(RequestLane& lane, int delta) { lane.running_.fetch_add(delta); }
  static void MarkUsed(RequestLane& lane) { lane.used_.store(true); }
};

namespace {

// Set once the I/O loop is gone at exit; requests dropped after that (by other static objects
// going away) must not reach it. Constant-initialised, so it can be read at any time.
std::atomic<bool> g_ioClosed{false};

// Writes downloads to their files on a few threads of their own, so that the I/O thread spends
// its time receiving (a write into the page cache costs more than the receive itself). Each
// download keeps to one writer thread, so its bytes land in order; its end (closing the file,
// the result, the hand-off to the main thread) is queued behind its last bytes, so a request is
// never reported done before its file is complete. The I/O thread waits when a download has
// more than kMaxQueued bytes not yet written (a slow disk slows the transfer, as a direct write
// would).
class Writers {
 public:
  static constexpr std::size_t kMaxQueued = 4 << 20;
  // Written buffers kept per writer thread for the next pieces (each at most a receive buffer).
  static constexpr std::size_t kSpareBuffers = 4;

  Writers() = default;
  ~Writers() {
    for (auto& worker : workers_) {
      {
        std::lock_guard<std::mutex> lock(worker.m);
        worker.stop = true;
      }
      worker.cv.notify_all();
    }
    for (auto& worker : workers_) worker.thread.join();
  }
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;

  // I/O thread: queues body bytes of a download to its file.
  void Append(const SharedPtr& s, const char* data, std::size_t len) {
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

  // I/O thread: runs `end` on the download's writer thread once its bytes are written (at once,
  // on this thread, when none were queued).
  void End(const SharedPtr& s, std::function<void()> end) {
    if (s->writer < 0) {
      end();
      return;
    }
    Worker& worker = workers_[static_cast<std::size_t>(s->writer)];
    std::lock_guard<std::mutex> lock(worker.m);
    worker.items.push_back(Item{s, {}, std::move(end)});
    worker.cv.notify_one();
  }

 private:
  struct Item {
    SharedPtr s;
    std::vector<char> bytes;
    std::function<void()> end;  // set: the download's end
  };
  struct Worker {
    std::mutex m;
    std::condition_variable cv, drained;
    std::deque<Item> items;
    std::vector<std::vector<char>> spare;  // written buffers, kept for the next pieces
    bool stop = false;
    std::thread thread;
  };

  static void Write(WebRequest::Shared& s, const std::vector<char>& bytes) {
    if (s.fileFailed.load()) return;
    if (!s.file) s.file = std::fopen(s.filePath.c_str(), s.append ? "ab" : "wb");
    if (!s.file || std::fwrite(bytes.data(), 1, bytes.size(), s.file) != bytes.size()) s.fileFailed.store(true);
  }

  void Run(Worker& worker) {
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

  std::vector<Worker> workers_;
  std::size_t next_ = 0;  // I/O thread
};

// The web I/O thread: one multi handle, fed through a locked inbox and woken by curl.
class IoLoop {
 public:
  static IoLoop& Get() {
    static IoLoop loop;
    return loop;
  }

  void Add(SharedPtr s) {
    {
      std::lock_guard<std::mutex> lock(m_);
      toAdd_.push_back(std::move(s));
    }
    curl_multi_wakeup(multi_);
  }

  void Abort(SharedPtr s) {
    {
      std::lock_guard<std::mutex> lock(m_);
      toAbort_.push_back(std::move(s));
    }
    curl_multi_wakeup(multi_);
  }

  void Wake() { curl_multi_wakeup(multi_); }

  Writers& writers() { return *writers_; }

 private:
  IoLoop() : writers_(std::make_unique<Writers>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "web-io");
      Run();
    });
  }

  ~IoLoop() {
    g_ioClosed.store(true);
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    writers_.reset();  // downloads still being written at exit are dropped
    for (auto& [easy, s] : active_) curl_multi_remove_handle(multi_, easy);
    active_.clear();
    for (auto& lane : lanes_) LaneIo::WaitingOf(*lane).queue.clear();
    lanes_.clear();
    curl_multi_cleanup(multi_);
  }

  void Complete(const SharedPtr& s, CURLcode rc) {
    if (s->laneRunning) {
      s->laneRunning = false;
      LaneIo::Count(*s->lane, -1);
    }
    s->running.store(false);
    Outcome o = std::move(s->io);
    curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &o.code);
    char* eff = nullptr;
    if (curl_easy_getinfo(s->easy, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff) o.finalUrl = eff;
    auto shared = s;
    auto outcome = std::make_shared<Outcome>(std::move(o));
    writers_->End(s, [shared, outcome, rc] { End(shared, std::move(*outcome), rc); });
  }

  // The end of a transfer, after its download file (if any) is written.
  static void End(const SharedPtr& s, Outcome o, CURLcode rc) {
    if (s->file) {
      if (std::fclose(s->file) != 0) s->fileFailed.store(true);
      s->file = nullptr;
    }
    if (rc == CURLE_OK && o.code >= 400) {
      o.result = WebRequest::Result::ProtocolError;
      o.error = ErrorLine(o.statusLine, o.code);
    } else if (rc == CURLE_OK && !s->filePath.empty() && o.code < 300) {
      // A successful answer without a body still leaves (or truncates) the file.
      if (!s->fileFailed.load() && !s->fileOpened) {
        if (std::FILE* f = std::fopen(s->filePath.c_str(), s->append ? "ab" : "wb")) {
          if (std::fclose(f) != 0) s->fileFailed.store(true);
        } else {
          s->fileFailed.store(true);
        }
      }
      if (s->fileFailed.load()) rc = CURLE_WRITE_ERROR;
    }
    if (rc != CURLE_OK) {
      o.result = (rc == CURLE_WRITE_ERROR || rc == CURLE_FILESIZE_EXCEEDED) ? WebRequest::Result::DataProcessingError
                                                                              : WebRequest::Result::ConnectionError;
      o.error = curl_easy_strerror(rc);
    } else if (o.result == WebRequest::Result::InProgress) {
      o.result = WebRequest::Result::Success;
    }
    s->Finish(std::move(o));
    SharedPtr keep = s;
    Player::Post([keep] { keep->Publish(); });
  }

  void Run() {
    for (;;) {
      std::vector<SharedPtr> adds, aborts;
      {
        std::lock_guard<std::mutex> lock(m_);
        if (stop_) return;
        adds.swap(toAdd_);
        aborts.swap(toAbort_);
      }
      for (auto& s : aborts) {  // a transfer that already ended is left as it is
        auto it = std::find(adds.begin(), adds.end(), s);
        bool pending = it != adds.end();
        if (pending) adds.erase(it);
        bool running = active_.erase(s->easy) > 0;
        if (running) curl_multi_remove_handle(multi_, s->easy);
        if (!pending && !running && s->lane) {
          auto& queue = LaneIo::WaitingOf(*s->lane).queue;
          auto w = std::find(queue.begin(), queue.end(), s);
          if (w != queue.end()) {
            queue.erase(w);
            pending = true;
          }
        }
        if (pending || running) Complete(s, CURLE_ABORTED_BY_CALLBACK);
      }
      for (auto& s : adds) {
        if (s->abort.load()) {
          Complete(s, CURLE_ABORTED_BY_CALLBACK);
          continue;
        }
        if (s->lane) {
          auto& waiting = LaneIo::WaitingOf(*s->lane);
          waiting.queue.push_back(s);
          if (!waiting.listed) {
            waiting.listed = true;
            lanes_.push_back(s->lane);
          }
          continue;
        }
        Start(s);
      }
      StartWaiting();
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active_.find(msg->easy_handle);
        if (it == active_.end()) continue;
        SharedPtr s = it->second;
        CURLcode rc = msg->data.result;
        active_.erase(it);
        curl_multi_remove_handle(multi_, s->easy);
        Complete(s, rc);
      }
      // Ended requests made room on their lanes: the next ones start now (a new handle makes the
      // poll below return at once).
      StartWaiting();
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  void Start(const SharedPtr& s) {
    if (curl_multi_add_handle(multi_, s->easy) != CURLM_OK) {
      Complete(s, CURLE_FAILED_INIT);
      return;
    }
    active_[s->easy] = s;
    s->running.store(true);
    if (s->lane) {
      s->laneRunning = true;
      LaneIo::Count(*s->lane, 1);
    }
  }

  // Starts waiting requests of every lane that has room, oldest first.
  void StartWaiting() {
    for (std::size_t i = 0; i < lanes_.size();) {
      auto& lane = *lanes_[i];
      auto& waiting = LaneIo::WaitingOf(lane);
      while (!waiting.queue.empty() && LaneIo::HasRoom(lane)) {
        SharedPtr s = std::move(waiting.queue.front());
        waiting.queue.pop_front();
        Start(s);
      }
      if (waiting.queue.empty()) {
        waiting.listed = false;
        lanes_[i] = std::move(lanes_.back());
        lanes_.pop_back();
      } else {
        ++i;
      }
    }
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex m_;
  bool stop_ = false;
  std::vector<SharedPtr> toAdd_, toAbort_;
  std::unordered_map<CURL*, SharedPtr> active_;  // I/O thread only
  std::vector<std::shared_ptr<RequestLane>> lanes_;  // I/O thread only: lanes with waiting requests
  std::unique_ptr<Writers> writers_;
};

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<WebRequest::Shared*>(user);
  std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {  // a new response begins (redirects, 100 Continue)
    s->io.headers.clear();
    s->io.statusLine = Trim(line);
    return size * n;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return size * n;  // blank line, folding
  if (s->io.headers.size() >= kMaxHeaderLines) return 0;
  s->io.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  return size * n;
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<WebRequest::Shared*>(user);
  size_t len = size * n;
  if (!s->filePath.empty()) {
    long code = 0;
    curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 300) {
      if (s->fileFailed.load()) return 0;  // an earlier write failed: curl ends with its write error
      s->fileOpened = true;
      IoLoop::Get().writers().Append(s->shared_from_this(), data, len);
      s->io.data.clear();
      return len;
    }
  }
  if (s->io.data.size() + len > s->maxBytes) return 0;
  s->io.data.insert(s->io.data.end(), data, data + len);
  return len;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* s = static_cast<WebRequest::Shared*>(user);
  s->dlTotal.store(static_cast<std::uint64_t>(dltotal < 0 ? 0 : dltotal));
  s->dlNow.store(static_cast<std::uint64_t>(dlnow < 0 ? 0 : dlnow));
  s->ulTotal.store(static_cast<std::uint64_t>(ultotal < 0 ? 0 : ultotal));
  s->ulNow.store(static_cast<std::uint64_t>(ulnow < 0 ? 0 : ulnow));
  return s->abort.load() ? 1 : 0;
}

bool IsToken(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 || std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

}  // namespace

WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)), shared_(std::make_shared<Shared>()) {}

WebRequest::~WebRequest() { Abort(); }

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), "GET");
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), "HEAD");
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, Bytes body, std::string contentType) {
  auto r = std::make_shared<WebRequest>(std::move(url), "POST");
  r->SetBody(std::move(body), std::move(contentType));
  return r;
}

std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url, const HeaderList& fields) {
  std::string body;
  for (auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += EscapeForm(name) + "=" + EscapeForm(value);
  }
  return Post(std::move(url), Bytes(body.begin(), body.end()), "application/x-www-form-urlencoded");
}

std::shared_ptr<WebRequest> WebRequest::PostMultipart(std::string url, std::vector<MultipartSection> sections) {
  auto r = std::make_shared<WebRequest>(std::move(url), "POST");
  r->multipart_ = std::move(sections);
  r->isMultipart_ = true;
  return r;
}

std::string WebRequest::EscapeForm(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

bool WebRequest::SetRequestHeader(std::string name, std::string value) {
  if (!IsToken(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  for (auto& h : requestHeaders_) {
    if (SameNoCase(h.first, name)) {
      h.second = std::move(value);
      return true;
    }
  }
  requestHeaders_.emplace_back(std::move(name), std::move(value));
  return true;
}

void WebRequest::SetBody(Bytes body, std::string contentType) {
  body_ = std::move(body);
  contentType_ = std::move(contentType);
  hasBody_ = true;
}

WebRequest::Awaiter WebRequest::Send() {
  if (sent_) return Awaiter{shared_};
  sent_ = true;
  Shared& s = *shared_;
  s.maxBytes = maxResponseBytes_;
  s.filePath = downloadFile_;
  s.append = appendDownload_;
  s.lane = lane_;
  if (lane_) LaneIo::MarkUsed(*lane_);
  // Without a transfer (no handle, or the process is past the I/O loop's end) the request ends
  // at once with curl's start-up failure.
  auto failAtOnce = [this] {
    Outcome o;
    o.result = Result::ConnectionError;
    o.error = curl_easy_strerror(CURLE_FAILED_INIT);
    shared_->Finish(std::move(o));
    auto keep = shared_;
    if (!g_ioClosed.load()) Player::Post([keep] { keep->Publish(); });
    return Awaiter{shared_};
  };
  s.easy = curl_easy_init();
  if (!s.easy) return failAtOnce();
  CURL* e = s.easy;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, redirectLimit_ > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(redirectLimit_));
  if (timeout_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ * 1000 + 0.5));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxResponseBytes_));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
  if (bufferSize_ > 0) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, bufferSize_);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);

  if (method_ == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method_ == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
  } else if (method_ != "GET" || hasBody_ || isMultipart_) {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }
  bool userType = false;
  for (auto& [name, value] : requestHeaders_) {
    userType = userType || SameNoCase(name, "Content-Type");
    s.headers = curl_slist_append(s.headers, (name + ": " + value).c_str());
  }
  if (isMultipart_) {
    s.mime = curl_mime_init(e);
    for (auto& sec : multipart_) {
      curl_mimepart* part = curl_mime_addpart(s.mime);
      if (!sec.name.empty()) curl_mime_name(part, sec.name.c_str());
      curl_mime_data(part, sec.data.data(), sec.data.size());
      if (!sec.fileName.empty()) curl_mime_filename(part, sec.fileName.c_str());
      if (!sec.contentType.empty()) curl_mime_type(part, sec.contentType.c_str());
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, s.mime);
  } else if (hasBody_ || method_ == "POST") {
    s.body = std::move(body_);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.empty() ? "" : reinterpret_cast<const char*>(s.body.data()));
    if (!userType && !contentType_.empty())
      s.headers = curl_slist_append(s.headers, ("Content-Type: " + contentType_).c_str());
  }
  s.headers = curl_slist_append(s.headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
  if (g_ioClosed.load()) return failAtOnce();
  IoLoop::Get().Add(shared_);
  return Awaiter{shared_};
}

void WebRequest::Abort() {
  if (!sent_ || !shared_) return;
  {
    std::lock_guard<std::mutex> lock(shared_->m);
    if (shared_->finished) return;
  }
  shared_->abort.store(true);
  if (!g_ioClosed.load()) IoLoop::Get().Abort(shared_);
}

bool WebRequest::Wait(double maxSeconds) {
  if (!sent_) Send();
  if (shared_->published) return true;
  {
    std::unique_lock<std::mutex> lock(shared_->m);
    auto bound = std::chrono::duration<double>(maxSeconds < 0 ? 0 : maxSeconds);
    if (!shared_->cv.wait_for(lock, bound, [this] { return shared_->finished; })) return false;
  }
  shared_->Publish();
  return true;
}

bool WebRequest::Awaiter::await_ready() const noexcept { return !shared || shared->published; }

void WebRequest::Awaiter::await_suspend(Task::Handle h) const {
  auto s = shared;
  detail::WaitBase{}.Suspend(h, [s] { return s->published; });
}

bool WebRequest::isDone() const { return shared_->published; }
bool WebRequest::running() const { return shared_->running.load(); }
WebRequest::Result WebRequest::result() const { return shared_->out.result; }
const std::string& WebRequest::error() const { return shared_->out.error; }
long WebRequest::responseCode() const { return shared_->out.code; }
const std::string& WebRequest::statusLine() const { return shared_->out.statusLine; }
const HeaderList& WebRequest::responseHeaders() const { return shared_->out.headers; }
const Bytes& WebRequest::data() const { return shared_->out.data; }
const std::string& WebRequest::finalUrl() const { return shared_->out.finalUrl; }

std::string WebRequest::statusDescription() const {
  std::string reason = ReasonOf(shared_->out.statusLine);
  return reason.empty() ? StatusReason(shared_->out.code) : reason;
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
  for (auto& [n, v] : shared_->out.headers)
    if (SameNoCase(n, name)) return v;
  return std::nullopt;
}

float WebRequest::downloadProgress() const {
  if (shared_->published && shared_->out.result == Result::Success) return 1.0f;
  auto total = shared_->dlTotal.load();
  if (total == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(shared_->dlNow.load()) / static_cast<double>(total)));
}

float WebRequest::uploadProgress() const {
  if (shared_->published && shared_->out.result == Result::Success) return 1.0f;
  auto total = shared_->ulTotal.load();
  if (total == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(shared_->ulNow.load()) / static_cast<double>(total)));
}

std::uint64_t WebRequest::downloadedBytes() const { return shared_->dlNow.load(); }
std::uint64_t WebRequest::uploadedBytes() const { return shared_->ulNow.load(); }

RequestLane::RequestLane(int limit) : limit_(limit < 1 ? 1 : limit), waiting_(std::make_shared<Waiting>()) {}

RequestLane::~RequestLane() = default;

void RequestLane::set_limit(int n) {
  limit_.store(n < 1 ? 1 : n);
  if (used_.load() && !g_ioClosed.load()) IoLoop::Get().Wake();
}

const char* StatusReason(long code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

}  // namespace engine::net
