// One HTTP(S) or file:// request. Transfers run on the web I/O thread (one libcurl multi handle
// for the whole process); a body that goes to a download file is written by the engine's worker
// pool (engine/core/WorkerPool.h: each download keeps to one strand, so its bytes land in order;
// the I/O thread only receives), and the request ends once its file is complete and closed. What
// they produce becomes visible on the main thread at the start of the frame after they end (or at
// once through Wait). Everything but the progress counters is read and written on the main thread
// only; none of these threads runs callers' code.
//
//   auto req = engine::net::WebRequest::Get("http://127.0.0.1:8080/a.txt");
//   req->set_timeout(30);
//   co_await req->Send();               // inside an engine::Task
//   if (req->result() == engine::net::WebRequest::Result::Success) Use(req->text());
//
// Error texts follow one rule, so callers and tests can match them:
//   - the transfer itself failed (no connection, time-out, a transfer below its low-speed limit,
//     too many redirects, abort, a response over the size bound, a file:// path that cannot be
//     read, a TLS peer that cannot be verified): libcurl's text for its result code, as
//     curl_easy_strerror gives it, e.g. "Couldn't connect to server", "Timeout was reached",
//     "Maximum file size exceeded"; libcurl's detail for it (the certificate's fault, the
//     speed it fell to) is logged as a warning with the URL;
//   - a response with status 400 or above: its status line without the line end, e.g.
//     "HTTP/1.1 404 Not Found" (a response that names no reason gets the standard one);
//   - otherwise the error is empty.
// TLS peers are always verified. file:// reads local files; redirects never lead to file://.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Task.h"

namespace engine::net {

using Bytes = std::vector<std::uint8_t>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body. An empty name writes a part without a name; a file
// name marks the part as a file; an empty content type leaves it to the default (text/plain
// for parts without a file name, application/octet-stream for files).
struct MultipartSection {
  std::string name;
  std::string data;
  std::string fileName;
  std::string contentType;
};

// Requests sent on one lane run at most `limit` at once; the others wait on the I/O thread in the
// order they were sent and start there the moment a running one ends, without a round trip
// through the main thread (so a queue of many small downloads keeps every slot busy whatever the
// frame rate). A request aborted while it waits ends at once with the abort text.
class RequestLane {
 public:
  explicit RequestLane(int limit);
  ~RequestLane();
  RequestLane(const RequestLane&) = delete;
  RequestLane& operator=(const RequestLane&) = delete;
  static std::shared_ptr<RequestLane> Make(int limit) { return std::make_shared<RequestLane>(limit); }

  // A smaller limit lets running requests finish; a larger one starts waiting requests at once.
  void set_limit(int n);
  int limit() const { return limit_.load(); }
  // Requests of the lane running on the I/O thread now (any thread may ask).
  int running() const { return running_.load(); }

  struct Waiting;  // the I/O thread's side

 private:
  friend struct LaneIo;
  std::atomic<int> limit_;
  std::atomic<int> running_{0};
  std::atomic<bool> used_{false};  // a request was sent on it
  std::shared_ptr<Waiting> waiting_;
};

class WebRequest {
 public:
  enum class Result {
    InProgress,           // not sent yet, or still running
    Success,              // a response with a status below 400 (or a file read)
    ConnectionError,      // the transfer failed; error() holds libcurl's text
    ProtocolError,        // status 400 or above; error() holds the status line
    DataProcessingError,  // the response could not be stored (size bound, download file)
  };

  // The default bound on a response body kept in memory.
  static constexpr std::uint64_t kDefaultMaxResponseBytes = 512ull << 20;
  // Redirects followed unless set_redirectLimit says otherwise.
  static constexpr int kDefaultRedirectLimit = 32;

  WebRequest(std::string url, std::string method);
  ~WebRequest();  // a transfer still running is aborted
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);
  // Body sent unchanged.
  static std::shared_ptr<WebRequest> Post(std::string url, Bytes body,
                                          std::string contentType = "application/octet-stream");
  // application/x-www-form-urlencoded body; names and values are escaped as forms do.
  static std::shared_ptr<WebRequest> PostForm(std::string url, const HeaderList& fields);
  // multipart/form-data body with a boundary of the layer's choice.
  static std::shared_ptr<WebRequest> PostMultipart(std::string url, std::vector<MultipartSection> sections);

  // Form escaping: letters, digits and "-._~" stay, a space becomes "+", every other byte %XX.
  static std::string EscapeForm(std::string_view text);

  // ---- set up before Send ----
  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }
  // False (and nothing set) for a name or value that would break the header block.
  bool SetRequestHeader(std::string name, std::string value);
  void SetBody(Bytes body, std::string contentType);
  // Seconds for the whole transfer; 0: no limit.
  void set_timeout(double seconds) { timeout_ = seconds < 0 ? 0 : seconds; }
  double timeout() const { return timeout_; }
  // 0: a redirect answer is the response; otherwise the number of redirects followed at most.
  void set_redirectLimit(int n) { redirectLimit_ = n < 0 ? 0 : n; }
  int redirectLimit() const { return redirectLimit_; }
  // The most body bytes the answer may bring, in memory or to the download file: a declared
  // length above it fails at once, a body without one ends the moment it passes the bound.
  // Either way a DataProcessingError with "Maximum file size exceeded", and nothing kept.
  void set_maxResponseBytes(std::uint64_t n) { maxResponseBytes_ = n; }
  std::uint64_t maxResponseBytes() const { return maxResponseBytes_; }
  // Low-speed rule: a transfer that moves fewer than `bytesPerSecond` on average over `seconds`
  // (whole seconds, at least 1) fails with "Timeout was reached"; 0 bytes: no rule (the default).
  void set_lowSpeedLimit(std::uint64_t bytesPerSecond, double seconds) {
    lowSpeedBytes_ = bytesPerSecond;
    lowSpeedSeconds_ = seconds < 1 ? 1 : seconds;
  }
  // The body goes to this file instead of memory (appended when asked, for resumed downloads);
  // only an answer with a status below 300 is written. A failed write ends the transfer as a
  // DataProcessingError ("Failed writing received data to disk/application"). The bytes reach
  // the file in order while the transfer runs, so its length is always a resume point.
  void set_downloadFile(std::string path, bool append = false) {
    downloadFile_ = std::move(path);
    appendDownload_ = append;
  }
  // Receive buffer of the transfer in bytes (libcurl's bounds apply: 1 KB to 10 MB; 0: its
  // default of 16 KB). Large downloads to disk take fewer reads and writes with a larger one.
  void set_bufferSize(long bytes) { bufferSize_ = bytes; }
  // Runs the request on that lane (see RequestLane); none: it starts as soon as it is sent.
  void set_lane(std::shared_ptr<RequestLane> lane) { lane_ = std::move(lane); }
  // Called with the result and the status once the transfer has ended (its download file
  // complete and closed), on the thread that ended it (the I/O thread or a worker of the
  // engine's pool), before the end can be seen on the main thread; for every end, aborts
  // included. For work that should not wait for a frame, such as checking a download: it must
  // be quick (hand longer work to the pool) and touch nothing the main thread owns.
  using EndHook = std::function<void(Result result, long code)>;
  void set_onEnd(EndHook hook) { onEnd_ = std::move(hook); }
  // Called on the download file's writer (a worker of the engine's pool) after each write with
  // the bytes this request has written to the file so far; for work that follows a growing
  // file (hashing it while it downloads). The same rules as the end hook apply.
  using WriteHook = std::function<void(std::uint64_t written)>;
  void set_onWritten(WriteHook hook) { onWritten_ = std::move(hook); }

  // ---- running ----
  struct Shared;  // the state shared with the I/O thread
  struct Awaiter {
    std::shared_ptr<Shared> shared;
    bool await_ready() const noexcept;
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
  };
  // Starts the transfer (only the first call does); co_await the result to wait for the end.
  Awaiter Send();
  // Ends a running transfer at once: the request is done with libcurl's abort text.
  void Abort();
  // Blocks the calling thread (the main thread) until the transfer ends or maxSeconds have
  // passed; true when it ended. Sends first if needed.
  bool Wait(double maxSeconds);
  bool sent() const { return sent_; }
  // Between the start of the transfer on the I/O thread (for a request on a lane: once the lane
  // let it run) and its end; any thread may ask.
  bool running() const;

  // ---- results (main thread) ----
  bool isDone() const;
  Result result() const;
  bool isNetworkError() const { return result() == Result::ConnectionError; }
  bool isHttpError() const { return result() == Result::ProtocolError; }
  const std::string& error() const;
  long responseCode() const;
  const std::string& statusLine() const;    // "HTTP/1.1 200 OK"; empty for file://
  std::string statusDescription() const;    // the reason phrase of the status line
  // First header of that name (names compared without letter case), or none.
  std::optional<std::string> GetResponseHeader(std::string_view name) const;
  const HeaderList& responseHeaders() const;  // of the final response, in arrival order
  const Bytes& data() const;
  std::string text() const { return std::string(data().begin(), data().end()); }
  const std::string& finalUrl() const;  // after redirects

  // Progress may be read any time from any thread.
  float downloadProgress() const;  // 0..1 (0 while the length is unknown, 1 when done)
  float uploadProgress() const;
  std::uint64_t downloadedBytes() const;
  std::uint64_t uploadedBytes() const;


 private:

  std::string url_, method_;
  HeaderList requestHeaders_;
  Bytes body_;
  std::string contentType_;
  bool hasBody_ = false;
  std::vector<MultipartSection> multipart_;
  bool isMultipart_ = false;
  double timeout_ = 0;
  int redirectLimit_ = kDefaultRedirectLimit;
  std::uint64_t maxResponseBytes_ = kDefaultMaxResponseBytes;
  std::uint64_t lowSpeedBytes_ = 0;
  double lowSpeedSeconds_ = 1;
  std::string downloadFile_;
  bool appendDownload_ = false;
  long bufferSize_ = 0;
  std::shared_ptr<RequestLane> lane_;
  EndHook onEnd_;
  WriteHook onWritten_;
  bool sent_ = false;
  std::shared_ptr<Shared> shared_;
};

// The standard reason phrase of an HTTP status ("Not Found" for 404), or "" for an unknown one.
const char* StatusReason(long code);

}  // namespace engine::net
