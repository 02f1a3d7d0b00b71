// The web I/O thread: one libcurl multi handle, the transfers' callbacks, lanes, and the end of
// every transfer.
#include <pthread.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/net/WebRequestIo.h"

namespace engine::net::webio {

// Set once the I/O loop is gone at exit; requests dropped after that (by other static objects
// going away) must not reach it. Constant-initialised, so it can be read at any time.
std::atomic<bool> g_ioClosed{false};

IoLoop& IoLoop::Get() {
  static IoLoop loop;
  return loop;
}

void IoLoop::Add(SharedPtr s) {
  {
    std::lock_guard<std::mutex> lock(m_);
    toAdd_.push_back(std::move(s));
  }
  curl_multi_wakeup(multi_);
}

void IoLoop::Abort(SharedPtr s) {
  {
    std::lock_guard<std::mutex> lock(m_);
    toAbort_.push_back(std::move(s));
  }
  curl_multi_wakeup(multi_);
}

void IoLoop::Wake() { curl_multi_wakeup(multi_); }

IoLoop::IoLoop() : writers_(std::make_unique<Writers>()) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "web-io");
    Run();
  });
}

IoLoop::~IoLoop() {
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

void IoLoop::Complete(const SharedPtr& s, CURLcode rc) {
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

// The URL without its query or fragment (they may carry tokens) and without user information.
std::string UrlForLog(const std::string& url) {
  std::string out = url.substr(0, url.find_first_of("?#"));
  auto scheme = out.find("://");
  auto at = out.find('@', scheme == std::string::npos ? 0 : scheme + 3);
  auto slash = out.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (scheme != std::string::npos && at != std::string::npos && (slash == std::string::npos || at < slash))
    out.erase(scheme + 3, at + 1 - (scheme + 3));
  return out;
}

void IoLoop::End(const SharedPtr& s, Outcome o, CURLcode rc) {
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
  if (rc == CURLE_WRITE_ERROR && s->overBound) rc = CURLE_FILESIZE_EXCEEDED;
  if (rc != CURLE_OK) {
    if (rc != CURLE_ABORTED_BY_CALLBACK) {
      // The result code's text is the error; libcurl's detail (which certificate check failed,
      // how slow the transfer was) goes to the log with the URL.
      std::string detail = s->overBound ? "the body passed its bound of " + std::to_string(s->maxBytes) + " bytes"
                           : s->errorText[0]  ? std::string(s->errorText)
                                              : std::string(curl_easy_strerror(rc));
      while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
      Log::Warning("web: " + UrlForLog(o.finalUrl) + ": " + detail);
    }
    o.result = (rc == CURLE_WRITE_ERROR || rc == CURLE_FILESIZE_EXCEEDED) ? WebRequest::Result::DataProcessingError
                                                                            : WebRequest::Result::ConnectionError;
    o.error = curl_easy_strerror(rc);
  } else if (o.result == WebRequest::Result::InProgress) {
    o.result = WebRequest::Result::Success;
  }
  if (s->onEnd) {
    auto hook = std::move(s->onEnd);
    hook(o.result, o.code);
  }
  s->Finish(std::move(o));
  SharedPtr keep = s;
  Player::Post([keep] { keep->Publish(); });
}

void IoLoop::Run() {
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

void IoLoop::Start(const SharedPtr& s) {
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

void IoLoop::StartWaiting() {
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
  // A body without a declared length is bounded here, as it arrives (curl checks only a
  // declared one): past the bound the transfer ends, memory or file alike.
  if (len > s->maxBytes - std::min(s->bodyBytes, s->maxBytes)) {
    s->overBound = true;
    s->io.data.clear();
    return 0;
  }
  s->bodyBytes += len;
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

}  // namespace engine::net::webio
