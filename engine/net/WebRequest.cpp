/*
 * Builds HTTP requests on libcurl and gives callers their state and results. The factories and
 * setters fill plain members; the first Send moves or copies them into a Shared state, sets up a
 * curl handle whose callbacks point at that state, and hands it to the I/O loop. Completion has
 * two steps: finished, guarded by the mutex, wakes Wait, while published is what isDone and the
 * awaiter look at. Calls into the loop are made only while g_ioClosed is unset, so requests can
 * outlive it.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>

#include "engine/core/Player.h"
#include "engine/net/WebRequestIo.h"

namespace engine::net {

namespace webio {

// Returns an owned copy, empty when the text is all white space. For " a b " the ends are found at
// 1 and 3, so three characters are kept.
std::string Trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Folds ASCII letters only and ignores the locale, which suits header names; other bytes must
// match exactly.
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
  // Keeps the version the server used: "HTTP/2 404" becomes "HTTP/2 404 Not Found". For a code
  // without a standard reason, the Trim below removes the space left at the end.
  if (auto sp = statusLine.find(' '); sp != std::string::npos) version = statusLine.substr(0, sp);
  return Trim(version + " " + std::to_string(code) + " " + StatusReason(code));
}

}  // namespace webio

namespace {

// Accepts only printable ASCII without separators. A colon in a header name would move the border
// between name and value.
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

// Dropping the request cancels a transfer still under way. Awaiters hold their own reference to
// the Shared state, so it stays valid for them.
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

// Fields keep their order: ("a b", "1&2") and ("c", "") give "a+b=1%262&c=". After one field the
// body holds at least its "=", so the separator is right even if the first name is empty.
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
  // A flag of its own, so that an empty list of sections still makes a multipart request.
  r->isMultipart_ = true;
  return r;
}

std::string WebRequest::EscapeForm(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Made unsigned because a negative char would index outside the digit table. The two UTF-8
    // bytes C3 A9 become "%C3%A9".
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
  // A line break in the value would start another header line. The view needs its explicit length
  // because the set itself contains a zero byte.
  if (!IsToken(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  // Setting a name again replaces the value but keeps the first spelling and position, so a name
  // is sent once.
  for (auto& h : requestHeaders_) {
    if (webio::SameNoCase(h.first, name)) {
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
  // Separate from the bytes, so an empty body still counts as one.
  hasBody_ = true;
}

// A second call only returns another awaiter on the same transfer; settings changed after the
// first call have no effect on it.
WebRequest::Awaiter WebRequest::Send() {
  if (sent_) return Awaiter{shared_};
  sent_ = true;
  Shared& s = *shared_;
  s.maxBytes = maxResponseBytes_;
  s.filePath = downloadFile_;
  s.append = appendDownload_;
  s.lane = lane_;
  s.onEnd = std::move(onEnd_);
  s.onWritten = std::move(onWritten_);
  if (lane_) LaneIo::MarkUsed(*lane_);
  // Without a transfer (no handle, or the process is past the I/O loop's end) the request ends
  // at once with curl's start-up failure.
  auto failAtOnce = [this] {
    webio::Outcome o;
    o.result = Result::ConnectionError;
    o.error = curl_easy_strerror(CURLE_FAILED_INIT);
    // The hook runs on the thread that called Send, before the outcome is passed to Finish.
    if (auto hook = std::move(shared_->onEnd)) hook(o.result, o.code);
    shared_->Finish(std::move(o));
    // The closure holds its own reference, since the WebRequest may be destroyed before the player
    // runs it.
    auto keep = shared_;
    if (!webio::g_ioClosed.load()) Player::Post([keep] { keep->Publish(); });
    return Awaiter{shared_};
  };
  s.easy = curl_easy_init();
  if (!s.easy) return failAtOnce();
  CURL* e = s.easy;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  // Keeps curl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // Narrower than the list above: a file address may be requested directly, but a redirect cannot
  // lead to one.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // With a limit of 0 the redirect response itself is the result, instead of a too-many-redirects
  // error.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, redirectLimit_ > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(redirectLimit_));
  // Adding 0.5 rounds to the nearest millisecond: 12.3456 s gives 12346. Zero or less sets no time
  // limit.
  if (timeout_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ * 1000 + 0.5));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxResponseBytes_));
  if (lowSpeedBytes_ > 0) {
    // The option takes a long, which is 32 bits on some platforms, so larger values are capped.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::min<std::uint64_t>(lowSpeedBytes_, LONG_MAX)));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(lowSpeedSeconds_ + 0.5));
  }
  // Cleared first, so a failure for which curl writes no text leaves an empty string and not stray
  // bytes.
  s.errorText[0] = '\0';
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errorText);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, webio::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
  if (bufferSize_ > 0) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, bufferSize_);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, webio::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
  // curl calls the progress callback only when this option is switched off.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, webio::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);

  // HEAD needs NOBODY, because with only the verb replaced curl would wait for a body that never
  // comes. POST uses curl's own mode, and a plain GET is the default. Other verbs, and a GET with
  // a body, name the verb explicitly, since setting a body would otherwise turn the request into a
  // POST.
  if (method_ == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method_ == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
  } else if (method_ != "GET" || hasBody_ || isMultipart_) {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }
  bool userType = false;
  for (auto& [name, value] : requestHeaders_) {
    userType = userType || webio::SameNoCase(name, "Content-Type");
    // curl copies the string into the list, so the temporary may go at once.
    s.headers = curl_slist_append(s.headers, (name + ": " + value).c_str());
  }
  if (isMultipart_) {
    s.mime = curl_mime_init(e);
    for (auto& sec : multipart_) {
      curl_mimepart* part = curl_mime_addpart(s.mime);
      if (!sec.name.empty()) curl_mime_name(part, sec.name.c_str());
      // curl copies the data, and the explicit length lets it contain zero bytes.
      curl_mime_data(part, sec.data.data(), sec.data.size());
      if (!sec.fileName.empty()) curl_mime_filename(part, sec.fileName.c_str());
      if (!sec.contentType.empty()) curl_mime_type(part, sec.contentType.c_str());
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, s.mime);
  } else if (hasBody_ || method_ == "POST") {
    // curl does not copy POSTFIELDS, so the bytes must live in the Shared state for as long as the
    // transfer runs.
    s.body = std::move(body_);
    // Given explicitly because curl would otherwise measure the body as a C string and stop at the
    // first zero byte.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.empty() ? "" : reinterpret_cast<const char*>(s.body.data()));
    // A Content-Type set through SetRequestHeader wins over the one passed with the body.
    if (!userType && !contentType_.empty())
      s.headers = curl_slist_append(s.headers, ("Content-Type: " + contentType_).c_str());
  }
  // A name without a value removes the header. curl would otherwise add "Expect: 100-continue" to
  // larger uploads and pause for the server's go-ahead.
  s.headers = curl_slist_append(s.headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
  if (webio::g_ioClosed.load()) return failAtOnce();
  webio::IoLoop::Get().Add(shared_);
  return Awaiter{shared_};
}

// Does nothing before Send or after the transfer has finished. The lock is released before the
// loop is called, and the flag is set first so that it is already visible when the loop gets the
// call.
void WebRequest::Abort() {
  if (!sent_ || !shared_) return;
  {
    std::lock_guard<std::mutex> lock(shared_->m);
    if (shared_->finished) return;
  }
  shared_->abort.store(true);
  if (!webio::g_ioClosed.load()) webio::IoLoop::Get().Abort(shared_);
}

// Sends the request if need be, then blocks for at most maxSeconds; a negative bound only checks.
// A false result leaves the transfer running, so Wait can be called again.
bool WebRequest::Wait(double maxSeconds) {
  if (!sent_) Send();
  if (shared_->published) return true;
  {
    std::unique_lock<std::mutex> lock(shared_->m);
    auto bound = std::chrono::duration<double>(maxSeconds < 0 ? 0 : maxSeconds);
    // The predicate covers a transfer that finished before the wait began as well as wake-ups
    // without cause.
    if (!shared_->cv.wait_for(lock, bound, [this] { return shared_->finished; })) return false;
  }
  // Publishes here instead of leaving it to the frame loop, which cannot run while its thread is
  // blocked in Wait.
  shared_->Publish();
  return true;
}

// An awaiter without a state is ready at once, so awaiting it does not suspend.
bool WebRequest::Awaiter::await_ready() const noexcept { return !shared || shared->published; }

void WebRequest::Awaiter::await_suspend(Task::Handle h) const {
  // The polling closure gets its own reference, because the awaiter and the request may be gone
  // while the task sleeps.
  auto s = shared;
  detail::WaitBase{}.Suspend(h, [s] { return s->published; });
}

bool WebRequest::isDone() const { return shared_->published; }
bool WebRequest::running() const { return shared_->running.load(); }
WebRequest::Result WebRequest::result() const { return shared_->out.result; }
// This and the other reference getters point into the Shared state, so copy the value if it must
// outlive the request.
const std::string& WebRequest::error() const { return shared_->out.error; }
long WebRequest::responseCode() const { return shared_->out.code; }
const std::string& WebRequest::statusLine() const { return shared_->out.statusLine; }
const HeaderList& WebRequest::responseHeaders() const { return shared_->out.headers; }
const Bytes& WebRequest::data() const { return shared_->out.data; }
const std::string& WebRequest::finalUrl() const { return shared_->out.finalUrl; }

// Prefers the server's own words; HTTP/2 sends no reason, so there the standard text is used.
std::string WebRequest::statusDescription() const {
  std::string reason = webio::ReasonOf(shared_->out.statusLine);
  return reason.empty() ? StatusReason(shared_->out.code) : reason;
}

// Returns a copy of the first match when a header occurs more than once.
std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
  for (auto& [n, v] : shared_->out.headers)
    if (webio::SameNoCase(n, name)) return v;
  return std::nullopt;
}

// A published success reads 1 even if the total size was never known. An unknown total otherwise
// reads 0, and a failed request keeps the share it had reached.
float WebRequest::downloadProgress() const {
  if (shared_->published && shared_->out.result == Result::Success) return 1.0f;
  auto total = shared_->dlTotal.load();
  if (total == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(shared_->dlNow.load()) / static_cast<double>(total)));
}

// Same rule as for downloads, so a successful request that had no body to send also reads 1.
float WebRequest::uploadProgress() const {
  if (shared_->published && shared_->out.result == Result::Success) return 1.0f;
  auto total = shared_->ulTotal.load();
  if (total == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(shared_->ulNow.load()) / static_cast<double>(total)));
}

std::uint64_t WebRequest::downloadedBytes() const { return shared_->dlNow.load(); }
std::uint64_t WebRequest::uploadedBytes() const { return shared_->ulNow.load(); }

// A limit below 1 is raised to 1, since a lane that admits nothing would hold its requests
// forever.
RequestLane::RequestLane(int limit) : limit_(limit < 1 ? 1 : limit), waiting_(std::make_shared<Waiting>()) {}

RequestLane::~RequestLane() = default;

void RequestLane::set_limit(int n) {
  limit_.store(n < 1 ? 1 : n);
  // The new limit is stored before the wake-up, so the loop finds it when it looks again. A lane
  // not yet used leaves the loop alone.
  if (used_.load() && !webio::g_ioClosed.load()) webio::IoLoop::Get().Wake();
}

// Returns string literals, never null, so callers can append the result directly; a code not
// listed, such as 418, gives an empty text.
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
