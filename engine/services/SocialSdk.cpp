/*
 * Keeps the desktop's social, ad and sign-in services in three function-local state objects and
 * journals requests as they are made. Social answers are JSON strings built inside a callback
 * posted through Later, so they reflect the state at delivery rather than at the call. Graph
 * requests differ: their URL and token are fixed at the call, and a task sends them and hands back
 * the body. Ads must come from AdNetwork::Create before Load can find them, while sign-in requests
 * wait in a queue until CompleteNext. The state has no lock, so use it from the main thread.
 */
#include "engine/services/SocialSdk.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Task.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Services.h"

namespace engine::services {

namespace {

struct SocialState {
  std::string base;
  bool initAsked = false, initialized = false;
  std::optional<AccessToken> account;  // the desktop user's
  // A copy of account made at log-in, so a later SetAccount does not change the session.
  std::optional<AccessToken> current;  // logged in
  // Serves each dialog until it is replaced; empty means cancelled.
  std::string dialogAnswer;
  std::string appLink;
  // Last id handed out. It is incremented before use, so the first answer carries "1".
  int callbackId = 0;
};
SocialState& S() {
  static SocialState s;
  return s;
}

void Record(const std::string& service, const std::string& method, std::map<std::string, std::string> args = {}) {
  ServiceJournal::Record({service, method, std::move(args)});
}

// Uses up one callback id per call. As the first answer it gives
// {"cancelled":true,"callback_id":"1"}; ordered_json keeps the keys in this order.
std::string Cancelled() {
  nlohmann::ordered_json j;
  j["cancelled"] = true;
  j["callback_id"] = std::to_string(++S().callbackId);
  return j.dump();
}

// Defers an answer so that a caller never gets its callback while still inside the request.
// Lambdas passed here read S() when they run, so changes made in between count.
void Later(std::function<void()> f) { engine::Player::Post(std::move(f)); }

// Both parameters are taken by value: the coroutine frame then owns the request and the callback
// across the co_await.
engine::Task RunGraph(std::shared_ptr<engine::net::WebRequest> req, SocialSdk::Result done) {
  req->set_timeout(30);
  // 16u << 20 is 16777216 bytes, or 16 MiB.
  req->set_maxResponseBytes(16u << 20);
  co_await req->Send();
  std::string answer;
  // A failed request that still brought a body passes that body on, so the caller sees the
  // server's own error JSON. A success with an empty body answers with an empty string, not an
  // error.
  if (req->result() == engine::net::WebRequest::Result::Success || !req->data().empty()) {
    answer = req->text();
  } else {
    nlohmann::ordered_json j;
    j["error"] = req->error();
    answer = j.dump();
  }
  if (done) done(answer);
}

// Picks the separator by looking for a query: "me" gets "?access_token=", "me?fields=id" gets
// "&access_token=". Without a log-in the URL goes out with no token.
std::string WithToken(const std::string& path) {
  std::string url = SocialSdk::GraphUrl(path);
  if (!S().current) return url;
  url += url.find('?') == std::string::npos ? "?" : "&";
  return url + "access_token=" + engine::net::WebRequest::EscapeForm(S().current->tokenString);
}

}  // namespace

void SocialSdk::set_graphBaseUrl(std::string url) {
  // An empty base stays empty. Any other ends in "/", which GraphUrl relies on when it joins the
  // path.
  if (!url.empty() && url.back() != '/') url += '/';
  S().base = std::move(url);
}
const std::string& SocialSdk::graphBaseUrl() { return S().base; }

std::string SocialSdk::GraphUrl(const std::string& path) {
  // Leading slashes are dropped because the base already ends in one: "host/" and "//me" give
  // "host/me".
  std::size_t skip = 0;
  while (skip < path.size() && path[skip] == '/') ++skip;
  return S().base + path.substr(skip);
}

void SocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
  (void)onHideGame;  // the desktop shows no screens of the SDK over the game
  Social::Init();
  S().initAsked = true;
  Later([done = std::move(onInitComplete)] {
    // Set before the callback runs, so onInitComplete already sees IsInitialized() as true.
    S().initialized = true;
    if (done) done();
  });
}
bool SocialSdk::IsInitialized() { return S().initialized; }
void SocialSdk::ActivateApp() { Social::ActivateApp(); }

void SocialSdk::SetAccount(std::string userId, std::string token) {
  S().account = AccessToken{std::move(token), std::move(userId), {}};
}

void SocialSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions, Result done) {
  std::string joined;
  // Joins with commas and no trailing one: "email" and "friends" become "email,friends".
  for (const auto& p : permissions) joined += (joined.empty() ? "" : ",") + p;
  Record("social", "LogIn", {{"permissions", joined}});
  Later([permissions, done = std::move(done)] {
    if (!S().account) {
      if (done) done(Cancelled());
      return;
    }
    AccessToken t = *S().account;
    // The desktop grants exactly what was asked for; the stored account itself keeps an empty
    // list.
    t.permissions = permissions;
    // The session is stored before done is called, so the callback can already use
    // CurrentAccessToken or send a Graph request with the token.
    S().current = t;
    nlohmann::ordered_json j;
    j["access_token"] = t.tokenString;
    j["user_id"] = t.userId;
    j["granted_permissions"] = permissions;
    j["callback_id"] = std::to_string(++S().callbackId);
    if (done) done(j.dump());
  });
}

bool SocialSdk::IsLoggedIn() { return S().current.has_value(); }
std::optional<AccessToken> SocialSdk::CurrentAccessToken() { return S().current; }

// Issues no new token: it repeats the current one. A LogOut made before the answer is delivered
// turns it into the error.
void SocialSdk::RefreshCurrentAccessToken(Result done) {
  Record("social", "RefreshAccessToken");
  Later([done = std::move(done)] {
    nlohmann::ordered_json j;
    if (S().current) {
      j["access_token"] = S().current->tokenString;
      j["user_id"] = S().current->userId;
    } else {
      j["error"] = "No current access token";
    }
    j["callback_id"] = std::to_string(++S().callbackId);
    if (done) done(j.dump());
  });
}

void SocialSdk::LogOut() {
  Record("social", "LogOut");
  // Only the session ends. The account stays, so the next log-in succeeds again.
  S().current.reset();
}

// The journal gets the path without the token. The token is added here, at the call, so logging
// out afterwards does not alter a request already started. fields are sent for POST only; GET and
// DELETE need their parameters in the path. Another method throws after being recorded, and done
// is then never called.
void SocialSdk::Graph(const std::string& method, const std::string& path, const Fields& fields, Result done) {
  Record("social", "Graph", {{"method", method}, {"path", path}});
  std::string url = WithToken(path);
  std::shared_ptr<engine::net::WebRequest> req;
  if (method == "POST")
    req = engine::net::WebRequest::PostForm(url, fields);
  else if (method == "GET" || method == "DELETE")
    req = std::make_shared<engine::net::WebRequest>(url, method);
  else
    throw std::invalid_argument("graph requests are GET, POST or DELETE, not " + method);
  engine::Tasks::Start(RunGraph(std::move(req), std::move(done)), nullptr, "graph " + path);
}

void SocialSdk::GraphUpload(const std::string& path, const std::string& fileField, const std::string& fileName,
                            std::string bytes, const Fields& fields, Result done) {
  Record("social", "GraphUpload", {{"path", path}, {"file", fileName}});
  std::vector<engine::net::MultipartSection> parts;
  // The file part comes first and is declared as image/png whatever the bytes hold. The fields
  // follow with an empty file name and content type.
  parts.push_back({fileField, std::move(bytes), fileName, "image/png"});
  for (const auto& [k, v] : fields) parts.push_back({k, v, "", ""});
  auto req = engine::net::WebRequest::PostMultipart(WithToken(path), std::move(parts));
  engine::Tasks::Start(RunGraph(std::move(req), std::move(done)), nullptr, "graph upload " + path);
}

void SocialSdk::SetDialogAnswer(std::string rawResult) { S().dialogAnswer = std::move(rawResult); }

namespace {
// Shared by the three dialogs. The answer is read at delivery, and only a cancelled one takes a
// callback id; a set answer is passed on unchanged.
void Dialog(const char* name, const std::map<std::string, std::string>& args, SocialSdk::Result done) {
  Record("social", name, args);
  Later([done = std::move(done)] {
    if (done) done(S().dialogAnswer.empty() ? Cancelled() : S().dialogAnswer);
  });
}
}  // namespace

void SocialSdk::FeedShare(const std::map<std::string, std::string>& args, Result done) {
  Dialog("FeedShare", args, std::move(done));
}
void SocialSdk::ShareLink(const std::map<std::string, std::string>& args, Result done) {
  Dialog("ShareLink", args, std::move(done));
}
void SocialSdk::AppRequest(const std::map<std::string, std::string>& args, Result done) {
  Dialog("AppRequest", args, std::move(done));
}

void SocialSdk::SetAppLink(std::string url) { S().appLink = std::move(url); }

namespace {
// Both link queries answer alike; with no link set, url is an empty string.
void AppLinkAnswer(const char* name, SocialSdk::Result done) {
  Record("social", name);
  Later([done = std::move(done)] {
    nlohmann::ordered_json j;
    j["url"] = S().appLink;
    j["callback_id"] = std::to_string(++S().callbackId);
    if (done) done(j.dump());
  });
}
}  // namespace

void SocialSdk::GetAppLink(Result done) { AppLinkAnswer("GetAppLink", std::move(done)); }
void SocialSdk::FetchDeferredAppLink(Result done) { AppLinkAnswer("FetchDeferredAppLink", std::move(done)); }

void SocialSdk::LogAppEvent(const std::string& name, std::optional<double> value,
                            const std::map<std::string, std::string>& params) {
  auto args = params;
  // Written after the copy, so the event name wins over a parameter also called "name".
  args["name"] = name;
  // The JSON dump gives a short text that reads back as the same double: 2 becomes "2.0", 4.99
  // stays "4.99".
  if (value) args["value"] = nlohmann::json(*value).dump();
  Record("social", "LogAppEvent", std::move(args));
}

void SocialSdk::LogPurchase(double amount, const std::string& currency,
                            const std::map<std::string, std::string>& params) {
  auto args = params;
  args["amount"] = nlohmann::json(amount).dump();
  args["currency"] = currency;
  Record("social", "LogPurchase", std::move(args));
}

void SocialSdk::Reset() {
  // The base is copied out first, because the assignment below wipes the whole state and this
  // build setting must survive it.
  std::string base = S().base;
  S() = SocialState{};
  S().base = std::move(base);
}

// ---- ads ------------------------------------------------------------------------------------------

namespace {
struct AdState {
  std::string initFailure;
  std::map<std::string, std::string> loadFailures;
  // Shared ownership: ads stay alive and listed, even when disposed, until Reset.
  std::vector<std::shared_ptr<Ad>> created;
};
AdState& AS() {
  static AdState s;
  return s;
}
const char* KindName(Ad::Kind k) {
  switch (k) {
    case Ad::Kind::Banner: return "Banner";
    case Ad::Kind::Interstitial: return "Interstitial";
    case Ad::Kind::RewardedVideo: return "RewardedVideo";
  }
  return "";
}
}  // namespace

void AdNetwork::EnsureInitialized() {
  // The failure is not used up: each call throws until the reason is set to empty or Reset runs.
  if (!AS().initFailure.empty()) throw std::runtime_error(AS().initFailure);
}
void AdNetwork::SetInitFailure(std::string why) { AS().initFailure = std::move(why); }
void AdNetwork::SetLoadFailure(const std::string& placementId, std::string error) {
  // The entry itself marks the placement as failing, even with empty error text; Reset removes it.
  AS().loadFailures[placementId] = std::move(error);
}
std::shared_ptr<Ad> AdNetwork::Create(Ad::Kind kind, const std::string& placementId) {
  Record("ads", "Create", {{"kind", KindName(kind)}, {"placement", placementId}});
  auto ad = std::make_shared<Ad>(kind, placementId);
  AS().created.push_back(ad);
  return ad;
}
std::vector<std::shared_ptr<Ad>> AdNetwork::Created() { return AS().created; }
void AdNetwork::Reset() { AS() = AdState{}; }

// Finds its own shared pointer in the created list and keeps only a weak one, so a queued load
// does not prolong the ad's life. An ad missing from that list gets no callback. Disposal and load
// failures are checked at delivery, so both may still change after the call.
void Ad::Load() {
  Record("ads", "Load", {{"placement", placementId}});
  std::weak_ptr<Ad> self;
  for (const auto& a : AS().created)
    if (a.get() == this) self = a;
  Later([self] {
    auto ad = self.lock();
    if (!ad || ad->disposed_) return;
    auto fail = AS().loadFailures.find(ad->placementId);
    if (fail != AS().loadFailures.end()) {
      if (ad->onError) ad->onError(fail->second);
      return;
    }
    ad->loaded_ = true;
    if (ad->onLoaded) ad->onLoaded();
  });
}
void Ad::Show() {
  // Showing too early or after Dispose is ignored: no count and no journal entry. loaded_ stays
  // set, so an ad can be shown repeatedly.
  if (disposed_ || !loaded_) return;
  ++shown_;
  Record("ads", "Show", {{"placement", placementId}});
}
void Ad::Show(int position) {
  if (disposed_ || !loaded_) return;
  ++shown_;
  Record("ads", "Show", {{"placement", placementId}, {"position", std::to_string(position)}});
}
void Ad::Show(double x, double y) {
  if (disposed_ || !loaded_) return;
  ++shown_;
  Record("ads", "Show", {{"placement", placementId}, {"x", nlohmann::json(x).dump()}, {"y", nlohmann::json(y).dump()}});
}
void Ad::Dispose() {
  // A second Dispose does nothing, so the journal holds one entry per ad.
  if (disposed_) return;
  disposed_ = true;
  Record("ads", "Dispose", {{"placement", placementId}});
}
void Ad::Click() {
  if (!disposed_ && onClick) onClick();
}
void Ad::Close() {
  if (!disposed_ && onClose) onClose();
}
void Ad::Complete() {
  if (!disposed_ && onComplete) onComplete();
}
// Delivered after Dispose as well, unlike Click, Close and Complete.
void Ad::DestroyScreen() {
  if (onScreenDestroyed) onScreenDestroyed();
}

// ---- platform sign-in ---------------------------------------------------------------------------

namespace {
struct SignInState {
  bool available = false;
  // One queue for log-in and credential requests, so answers must be given in the order the
  // requests were made.
  std::deque<PlatformSignIn::Completion> pending;
};
SignInState& SI() {
  static SignInState s;
  return s;
}
}  // namespace

bool PlatformSignIn::available() { return SI().available; }
void PlatformSignIn::set_available(bool on) { SI().available = on; }
void PlatformSignIn::RequestLogin(Completion done) {
  Record("signin", "Login");
  // While the service is unavailable the request is only recorded; its completion is dropped and
  // never called.
  if (SI().available) SI().pending.push_back(std::move(done));
}
void PlatformSignIn::RequestCredentialState(const std::string& userId, Completion done) {
  Record("signin", "CredentialState", {{"userId", userId}});
  if (SI().available) SI().pending.push_back(std::move(done));
}
bool PlatformSignIn::CompleteNext(int result, const std::string& info) {
  if (SI().pending.empty()) return false;
  auto done = std::move(SI().pending.front());
  // Removed before the call, so a completion may queue a new request or answer the next one. An
  // empty completion still uses up its turn.
  SI().pending.pop_front();
  if (done) done(result, info);
  return true;
}
void PlatformSignIn::Reset() { SI() = SignInState{}; }

}  // namespace engine::services
