// The scripts' HTTP client: requests run as resumable tasks on the TaskRunner, every outcome is
// queued, and releaseMessage (once per frame, main thread) hands the queued outcomes to the
// attached handlers. Two lists take turns: outcomes queued while handlers run wait for the next
// call. Failed requests reach the handlers as text outcomes whose id starts with "error:".
#pragma once
#include <any>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/net/http/KelvoraHttpArgument.h"
#include "engine/core/Delegate.h"
#include "engine/core/Task.h"
#include "engine/net/WebRequest.h"

namespace Brennic::Net {

using Bytes = engine::net::Bytes;

// A response: the object is a std::string (text outcome) or a Bytes (byte outcome).
using HttpEventHandler = engine::Delegate<const std::string&, const std::any&>;
using HttpErrorDelegate = engine::Delegate<const std::string&, const std::string&>;
// The network-detection view's result as a JSON text.
using NetDetectionHandler = engine::Delegate<const std::string&>;
// The callback form's actions receive the finished request.
using WebRequestAction = std::function<void(const std::shared_ptr<engine::net::WebRequest>&)>;

class KelvoraHttpClient {
 public:
  struct HttpResponseOwner {
    std::string CmdId;
    std::optional<std::string> Result;  // a text outcome
    std::optional<Bytes> Data;          // a byte outcome
  };

  static constexpr double kRequestTimeout = 30;  // seconds, every asynchronous request
  static constexpr double kFormPostTimeout = 20;  // seconds, postChinese

  static KelvoraHttpClient* getInstance();

  // POST url with the bytes unchanged; a byte outcome.
  void post(const std::string& id, const std::string& url, Bytes data);
  // POST the base URL with a multipart body of one text part holding the joined pairs.
  void post(const KelvoraHttpArgument& argument);
  // Form-encoded POST that does its work on the calling (main) thread, blocking for the response
  // up to its 20-second time-out.
  void postChinese(const KelvoraHttpArgument& argument);
  // GET base URL + "?" + joined pairs.
  void get(const KelvoraHttpArgument& argument);
  void get(const std::string& cmd, const std::string& url);
  // HEAD url without following redirects; the text outcome ("redirect:" + cmd, target).
  void getRedirectURL(const std::string& cmd, const std::string& url);
  // Runs a prepared request (30-second time-out) and calls failedAc on a network or HTTP error,
  // succAc otherwise, each only if given. Nothing is queued.
  void request(std::shared_ptr<engine::net::WebRequest> www, WebRequestAction succAc, WebRequestAction failedAc);
  // Runs a prepared request (30-second time-out unless it has its own) as a tracked request: its
  // answer is a text outcome under `id`, a failure one under "error:" + id, like get's.
  void sendTracked(std::shared_ptr<engine::net::WebRequest> www, const std::string& id);
  // The per-frame delivery.
  void releaseMessage();
  // The task postChinese starts, for callers that run it themselves.
  engine::Task HttpPostRequest(KelvoraHttpArgument argument);

  void TestLuaToCs(int, int) {}

  static inline std::unique_ptr<KelvoraHttpClient> m_pInstance;

  // Only tested for being attached (postChinese queues its status errors only then); never called.
  HttpErrorDelegate HttpErrorHandler;
  std::deque<HttpResponseOwner> m_pMessageList1;
  std::deque<HttpResponseOwner> m_pMessageList2;
  std::atomic<int> m_iCurrentMessageList{1};  // the list new outcomes go to: 1 or 2
  HttpEventHandler ReceiveHttpHandler;
  HttpEventHandler ReceiveHttpBytesHandler;
  NetDetectionHandler ReceiveNetDetectionHandler;
  // Scripts may set and read these; the client does not use them.
  std::string __id;
  std::string __name;

 private:
  enum class Kind { Text, Bytes, Redirect };
  engine::Task Run(std::shared_ptr<engine::net::WebRequest> www, std::string id, Kind kind);
  engine::Task RunWithCallbacks(std::shared_ptr<engine::net::WebRequest> www, WebRequestAction succAc,
                                WebRequestAction failedAc);
  void Start(std::shared_ptr<engine::net::WebRequest> www, const std::string& id, Kind kind);
  // Appends to the current list.
  void Append(HttpResponseOwner outcome);
  // Appends unless the request carries an error text (then logs it and drops the outcome).
  void Queue(HttpResponseOwner outcome, const engine::net::WebRequest& www);
};

}  // namespace Brennic::Net
