/*
 * Sends HTTP requests and turns their results into queued outcomes for later delivery. Most entry
 * points build a WebRequest and hand it to Run, which waits for the transfer and picks a text,
 * byte, redirect or error outcome. RunWithCallbacks bypasses the queue and calls the given
 * actions, while HttpPostRequest waits in place. Append writes to the list that
 * m_iCurrentMessageList selects, and releaseMessage switches that number before it drains the
 * list.
 */
#include "client/net/http/KelvoraHttpClient.h"

#include <utility>

#include "client/base/Logger.h"
#include "client/base/TaskRunner.h"

namespace Brennic::Net {

using engine::net::WebRequest;

namespace {

bool HasDispositionHeader(const WebRequest& www) {
  return www.GetResponseHeader("CONTENT-DISPOSITION").has_value();
}

// Any header whose upper-cased name contains CONTENT-DISPOSITION.
bool AnyDispositionHeader(const WebRequest& www) {
  for (auto& [name, value] : www.responseHeaders()) {
    std::string upper = name;
    // Only ASCII letters are raised, so the locale has no influence. The search accepts a longer
    // name too, such as x-content-disposition.
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper.find("CONTENT-DISPOSITION") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

KelvoraHttpClient* KelvoraHttpClient::getInstance() {
  if (!m_pInstance) m_pInstance = std::make_unique<KelvoraHttpClient>();
  return m_pInstance.get();
}

void KelvoraHttpClient::post(const std::string& id, const std::string& url, Bytes data) {
  Start(WebRequest::Post(url, std::move(data)), id, Kind::Bytes);
}

void KelvoraHttpClient::post(const KelvoraHttpArgument& argument) {
  std::vector<engine::net::MultipartSection> sections(1);
  sections[0].data = argument.JoinedArgs();
  Start(WebRequest::PostMultipart(argument.BaseURL(), std::move(sections)), argument.CommandID(), Kind::Text);
}

void KelvoraHttpClient::postChinese(const KelvoraHttpArgument& argument) {
  TaskRunner::AddTask(HttpPostRequest(argument));
}

void KelvoraHttpClient::get(const KelvoraHttpArgument& argument) {
  Start(WebRequest::Get(argument.BaseURL() + "?" + argument.JoinedArgs()), argument.CommandID(), Kind::Text);
}

void KelvoraHttpClient::get(const std::string& cmd, const std::string& url) {
  Start(WebRequest::Get(url), cmd, Kind::Text);
}

void KelvoraHttpClient::getRedirectURL(const std::string& cmd, const std::string& url) {
  auto www = WebRequest::Head(url);
  www->set_redirectLimit(0);
  TaskRunner::AddTask(Run(std::move(www), cmd, Kind::Redirect));
}

void KelvoraHttpClient::request(std::shared_ptr<WebRequest> www, WebRequestAction succAc, WebRequestAction failedAc) {
  if (!www) return;
  TaskRunner::AddTask(RunWithCallbacks(std::move(www), std::move(succAc), std::move(failedAc)));
}

void KelvoraHttpClient::sendTracked(std::shared_ptr<WebRequest> www, const std::string& id) {
  if (!www) return;
  // A positive time-out set by the caller is kept: 5 stays 5, while 0 becomes 30.
  if (www->timeout() <= 0) www->set_timeout(kRequestTimeout);
  TaskRunner::AddTask(Run(std::move(www), id, Kind::Text));
}

void KelvoraHttpClient::Start(std::shared_ptr<WebRequest> www, const std::string& id, Kind kind) {
  www->set_timeout(kRequestTimeout);
  TaskRunner::AddTask(Run(std::move(www), id, kind));
}

// The request and id are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first suspension. It also uses this object after resuming, so
// the client must still exist then.
engine::Task KelvoraHttpClient::Run(std::shared_ptr<WebRequest> www, std::string id, Kind kind) {
  co_await www->Send();
  // Redirect lookups are settled before the general error test, so they do not yield an "error:"
  // outcome. Without a usable Location header the target is the request's own URL.
  if (kind == Kind::Redirect) {
    auto location = www->GetResponseHeader("Location");
    std::string target = location && !location->empty() ? *location : www->url();
    Queue(HttpResponseOwner{"redirect:" + id, std::move(target), std::nullopt}, *www);
    co_return;
  }
  if (www->isNetworkError() || www->isHttpError()) {
    Logger::Warning("HttpClient request error : " + www->error());
    // Append is used directly because Queue drops the outcome of a request that carries an error
    // text, which would lose this report.
    Append(HttpResponseOwner{"error:" + id, "HttpClient error : " + www->error(), std::nullopt});
    co_return;
  }
  // A response with a Content-Disposition header is delivered as bytes even when the request was
  // started as text.
  if (kind == Kind::Bytes || HasDispositionHeader(*www))
    Queue(HttpResponseOwner{id, std::nullopt, www->data()}, *www);
  else
    Queue(HttpResponseOwner{id, www->text(), std::nullopt}, *www);
}

engine::Task KelvoraHttpClient::RunWithCallbacks(std::shared_ptr<WebRequest> www, WebRequestAction succAc,
                                                 WebRequestAction failedAc) {
  // Replaces whatever time-out the prepared request had, unlike sendTracked.
  www->set_timeout(kRequestTimeout);
  co_await www->Send();
  if (www->isNetworkError() || www->isHttpError()) {
    if (failedAc) failedAc(www);
  } else if (succAc) {
    succAc(www);
  }
}

// Everything up to the final co_await runs without suspending, so the thread that runs the task is
// held for the whole transfer. The argument is a copy, which keeps it valid however long the task
// lives.
engine::Task KelvoraHttpClient::HttpPostRequest(KelvoraHttpArgument argument) {
  std::string body;
  const auto& args = argument.Args();
  for (std::size_t i = 0; i < args.size(); ++i) body += (i ? "&" : "") + args[i].first + "=" + args[i].second;
  auto www = WebRequest::Post(argument.BaseURL(), Bytes(body.begin(), body.end()),
                              "application/x-www-form-urlencoded;charset=utf8");
  www->set_timeout(kFormPostTimeout);
  // The transfer ends itself at the time-out; the extra second only covers its own clean-up.
  if (!www->Wait(kFormPostTimeout + 1)) {
    www->Abort();
    www->Wait(1);
  }
  // Failures caught here are only logged; no outcome is queued for them, so the handlers hear
  // nothing.
  if (!www->isDone() || www->isNetworkError() || www->isHttpError() || !www->error().empty()) {
    Logger::Error("HttpPostRequest " + argument.BaseURL() + " : " + (www->isDone() ? www->error() : "no response"));
    co_return;
  }
  Logger::Warning("StatusCode\xEF\xBC\x9A" + std::to_string(www->responseCode()) + "\xEF\xBC\x8C description:" +
                  www->statusDescription());
  // Only status 200 counts as an answer. Another status that passed the test above, say 204,
  // becomes an "error:" outcome, and only while HttpErrorHandler is attached.
  if (www->responseCode() == 200) {
    if (AnyDispositionHeader(*www))
      Append(HttpResponseOwner{argument.CommandID(), std::nullopt, www->data()});
    else
      Append(HttpResponseOwner{argument.CommandID(), www->text(), std::nullopt});
  } else if (HttpErrorHandler) {
    Append(HttpResponseOwner{"error:" + argument.CommandID(), "HttpClient error : " + www->statusDescription(),
                             std::nullopt});
  }
  // Lets go of the request before suspending, so the task does not hold it until the end of the
  // frame.
  www.reset();
  co_await engine::EndOfFrame();
}

void KelvoraHttpClient::Append(HttpResponseOwner outcome) {
  int current = m_iCurrentMessageList.load(std::memory_order_acquire);
  (current == 1 ? m_pMessageList1 : m_pMessageList2).push_back(std::move(outcome));
}

void KelvoraHttpClient::Queue(HttpResponseOwner outcome, const WebRequest& www) {
  if (!www.error().empty()) {
    Logger::Error("requestHandler " + www.error());
    return;
  }
  Append(std::move(outcome));
}

void KelvoraHttpClient::releaseMessage() {
  int current = m_iCurrentMessageList.load(std::memory_order_acquire);
  auto& drained = current == 1 ? m_pMessageList1 : m_pMessageList2;
  // The switch must come before the loop. With 1 current, 2 is stored and list 1 is drained, so a
  // handler that causes a new outcome adds it to list 2 and cannot prolong this loop.
  m_iCurrentMessageList.store(current == 1 ? 2 : 1, std::memory_order_release);
  while (!drained.empty()) {
    // Taken off the list before delivery, so a throwing handler cannot have it delivered twice.
    HttpResponseOwner head = std::move(drained.front());
    drained.pop_front();
    // With no ReceiveHttpHandler attached the outcomes are discarded, not kept for later. This
    // test also covers byte outcomes, so those need both handlers attached.
    if (!ReceiveHttpHandler) continue;
    if (head.Data) {
      if (ReceiveHttpBytesHandler) ReceiveHttpBytesHandler.Invoke(head.CmdId, std::any(std::move(*head.Data)));
    } else {
      ReceiveHttpHandler.Invoke(head.CmdId, std::any(head.Result.value_or(std::string())));
    }
  }
}

}  // namespace Brennic::Net
