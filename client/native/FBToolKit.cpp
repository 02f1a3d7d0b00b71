/*
 * Turns calls from the game into Facebook SDK, Graph and ad network requests and sends the answers
 * back to Lua as named events. A request that keeps a pending slot passes through Answer, which
 * wraps the raising of its event in an FBWrapper callback; others hand RaiseInfo's text on
 * directly. FacebookInit has to complete before the calls guarded by IsInitialized do anything,
 * and the profile picture and friend requests also need a logged-in user. Ads run separately:
 * EnsureAds comes first, then one ad per kind is held on the single instance, with adDidClose and
 * isLoaded tracking its state.
 */
#include "client/native/FBToolKit.h"

#include <nlohmann/json.hpp>

#include "client/base/Logger.h"
#include "client/native/FBWrapper.h"
#include "client/native/NativeEventConst.h"
#include "client/native/NativeUtils.h"
#include "client/native/SDKMgr.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/native/DesktopPlugins.h"
#include "engine/native/Java.h"
#include "engine/net/WebRequest.h"

namespace {
namespace svc = engine::services;
using Kind = FBWrapper::Kind;

// The function-local static is built on first use, so the order of static initialisation across
// files does not matter. Instance fills the holder and Reset empties it.
std::unique_ptr<FBToolKit>& Kit() {
  static std::unique_ptr<FBToolKit> k;
  return k;
}

// The answer goes out unparsed under "info", so telling a success from an error inside the text is
// left to the receiver.
void RaiseInfo(const char* event, const std::string& raw) {
  auto e = NativeUtils::Event(event);
  e["info"] = raw;
  NativeUtils::CallBackToLua(e);
}

// The callback captures the event as a bare pointer, not a copy, so pass a constant that outlives
// the request, never the c_str() of a temporary.
FBWrapper::Result Answer(Kind kind, const char* event) {
  return FBWrapper::Instance()->Pending(kind, [event](const std::string& raw) { RaiseInfo(event, raw); });
}

// A refusal is only logged: callers return without raising their event, so the script gets no
// answer when nobody is logged in.
bool LoggedIn() {
  if (svc::SocialSdk::IsLoggedIn()) return true;
  Logger::Log("User not logged in!");
  return false;
}

bool FbOnAndroid() { return engine::Application::platform() == engine::RuntimePlatform::Android; }

engine::native::AndroidJavaClass ShareClass() { return engine::native::AndroidJavaClass(engine::native::plugin::kShare); }

// The url is taken by value because the coroutine goes on after its caller has returned; a
// reference to the caller's temporary would dangle after the first suspension.
engine::Task ProfilePicTask(std::string url) {
  auto req = engine::net::WebRequest::Get(url);
  req->set_timeout(30);
  // 16u << 20 is 16 * 1,048,576 = 16,777,216 bytes, the upper limit for the picture's download.
  req->set_maxResponseBytes(16u << 20);
  co_await req->Send();
  if (req->result() != engine::net::WebRequest::Result::Success) {
    Logger::Error("FacebookGetProfilePic: " + req->error());
    co_return;
  }
  std::string error;
  auto image = engine::Texture2D::Decode(std::string_view(reinterpret_cast<const char*>(req->data().data()),
                                                          req->data().size()),
                                         &error);
  if (!image) {
    Logger::Error("FacebookGetProfilePic: " + error);
    co_return;
  }
  // The field is set before the notification, so a handler that reads profilePicture already finds
  // the new image.
  FBToolKit::Instance()->profilePicture = image;
  SDKMgr::Instance()->TextureNotifyHandle(NativeEventConst::FB_GET_PROFILE_PIC, image);
}

}  // namespace

FBToolKit* FBToolKit::Instance() {
  if (!Kit()) Kit().reset(new FBToolKit());
  return Kit().get();
}

// Clearing the flag as well lets FacebookInit start again for the next instance, unless the SDK
// itself already reports that it is initialised.
void FBToolKit::Reset() {
  Kit().reset();
  facebookInitint = false;
}

// Two guards are needed: IsInitialized covers a finished start, the flag one still in flight. The
// flag is set before Init is called, so a second call in between starts nothing.
void FBToolKit::FacebookInit() {
  if (svc::SocialSdk::IsInitialized() || facebookInitint) return;
  facebookInitint = true;
  auto* w = FBWrapper::Instance();
  auto onInit = w->Pending(Kind::Init, [](const std::string&) {
    svc::SocialSdk::ActivateApp();
    NativeUtils::CallBackToLua(NativeUtils::Event(NativeEventConst::FB_INIT));
    InitFacebookShare();
  });
  // The SDK's completion carries no text while the pending callback expects one; the text passed
  // here is a filler that the callback ignores.
  svc::SocialSdk::Init([onInit] { onInit(""); },
                       [](bool isGameShown) {
                         auto e = NativeUtils::Event(NativeEventConst::FB_HIDE_VEXMOOR);
                         e["isShow"] = isGameShown;
                         NativeUtils::CallBackToLua(e);
                       });
}

// Either branch ends in an activation, since the completion of FacebookInit calls ActivateApp
// itself.
void FBToolKit::FacebookActivateApp() {
  if (svc::SocialSdk::IsInitialized())
    svc::SocialSdk::ActivateApp();
  else
    FacebookInit();
}

// Takes the permissions as a JSON array of strings, such as ["email"]. Failures found here raise
// the same FB_LOGIN event as an answer, but with the text under "error" instead of "info", so the
// caller is never left waiting and no exception escapes.
void FBToolKit::FacebookLogin(const std::string& json) {
  auto fail = [](const std::string& why) {
    auto e = NativeUtils::Event(NativeEventConst::FB_LOGIN);
    e["error"] = why;
    NativeUtils::CallBackToLua(e);
  };
  if (!svc::SocialSdk::IsInitialized()) {
    fail("Facebook init faild");
    return;
  }
  try {
    nlohmann::json perms = nlohmann::json::parse(json);
    if (!perms.is_array()) throw std::invalid_argument("the permissions must be a JSON array: " + json);
    std::vector<std::string> names;
    // An element that is not a string throws, which refuses the whole log-in rather than skipping
    // that permission. Answer is reached only after this loop, so a bad list leaves no log-in
    // pending.
    for (const auto& p : perms) names.push_back(p.get<std::string>());
    svc::SocialSdk::LogInWithReadPermissions(names, Answer(Kind::LogIn, NativeEventConst::FB_LOGIN));
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

void FBToolKit::FacebookRefreshAccessToken() {
  svc::SocialSdk::RefreshCurrentAccessToken([](const std::string& raw) {
    RaiseInfo(NativeEventConst::FB_REFRESH_ACCESS_TOKEN, raw);
  });
}

// The link and the picture are left out of the arguments when empty, while the other texts are
// sent even when empty. The last parameter is ignored.
void FBToolKit::FacebookFeedShare(const std::string& toId, const std::string& link, const std::string& linkName,
                                  const std::string& linkCaption, const std::string& linkDescription,
                                  const std::string& picture, const std::string&) {
  std::map<std::string, std::string> args{{"toId", toId},
                                          {"linkName", linkName},
                                          {"linkCaption", linkCaption},
                                          {"linkDescription", linkDescription},
                                          {"mediaSource", ""}};
  if (!link.empty()) args["link"] = link;
  if (!picture.empty()) args["picture"] = picture;
  svc::SocialSdk::FeedShare(args, Answer(Kind::FeedShare, NativeEventConst::FB_FEED_SHARE));
}

// Without an image or a link the description goes to the Graph feed as plain text and the title is
// dropped; with either one the share call is used. Both routes answer with FB_POST_TO_WALL, so the
// caller need not know which was taken.
void FBToolKit::FacebookPostToWall(const std::string& title, const std::string&, const std::string& description,
                                   const std::string& image, const std::string& link) {
  if (image.empty() && link.empty()) {
    svc::SocialSdk::Graph("POST", "me/feed", {{"message", description}},
                          Answer(Kind::TextPost, NativeEventConst::FB_POST_TO_WALL));
    return;
  }
  std::map<std::string, std::string> args{{"mode", "Automatic"}, {"contentTitle", title},
                                          {"contentDescription", description}};
  if (!link.empty()) args["contentURL"] = link;
  if (!image.empty()) args["photoURL"] = image;
  svc::SocialSdk::ShareLink(args, Answer(Kind::LinkPost, NativeEventConst::FB_POST_TO_WALL));
}

void FBToolKit::FacebookUploadImage(std::shared_ptr<engine::Texture2D> image, const std::string& message) {
  if (!image) {
    Logger::Warning("FacebookUploadImage: no image");
    return;
  }
  // The token refresh is started without a callback, and the upload follows at once without
  // waiting for its result.
  svc::SocialSdk::RefreshCurrentAccessToken(nullptr);
  FBWrapper::Instance()->UploadImage(*image, message, [](const std::string& raw) {
    RaiseInfo(NativeEventConst::FB_UPLOAD_IMAGE, raw);
  });
}

// Unlike FacebookLogin, a recipient list that is not a JSON array throws std::invalid_argument to
// the caller. It is checked even when a filter is given and the list would be discarded:
// recipients ["12"] with filter "app_users" send to = [] and filters = ["app_users"].
void FBToolKit::FacebookShareWithFriends(const std::string& title, const std::string& message, const std::string& data,
                                         const std::string& toListJson, const std::string& filtersStr,
                                         int maxRecipients) {
  if (!LoggedIn()) return;
  nlohmann::json to = nlohmann::json::array();
  if (!toListJson.empty()) {
    // The false argument makes a malformed text yield a discarded value instead of throwing, so
    // the is_array test below catches both bad syntax and a wrong type.
    to = nlohmann::json::parse(toListJson, nullptr, false);
    if (!to.is_array()) throw std::invalid_argument("the recipients must be a JSON array: " + toListJson);
  }
  nlohmann::json filters = nlohmann::json::array();
  if (!filtersStr.empty()) {
    filters.push_back(filtersStr);
    to = nlohmann::json::array();  // a filter picks the recipients itself
  }
  std::map<std::string, std::string> args{{"message", message},
                                          {"to", to.dump()},
                                          {"filters", filters.dump()},
                                          {"excludeIds", "[]"},
                                          {"data", data.empty() ? "{}" : data},
                                          {"title", title}};
  // Zero or a negative number means no limit is sent at all.
  if (maxRecipients > 0) args["maxRecipients"] = std::to_string(maxRecipients);
  svc::SocialSdk::AppRequest(args, Answer(Kind::AppRequest, NativeEventConst::FB_SHARE_WITH_FRIENDS));
}

// The log-in check must stay first, because the token is dereferenced below without a test of its
// own.
void FBToolKit::FacebookGetProfilePic() {
  if (!LoggedIn()) return;
  auto token = svc::SocialSdk::CurrentAccessToken();
  FBWrapper::Instance()->StartTask(ProfilePicTask(svc::SocialSdk::GraphUrl(token->userId + "/picture?type=large")));
}

void FBToolKit::FacebookGetUserDetails() {
  if (!LoggedIn()) return;
  svc::SocialSdk::Graph("GET", "/me?fields=id,name,first_name,last_name,email,link,gender,locale", {},
                        Answer(Kind::UserDetails, NativeEventConst::FB_GET_USER_DETAILS));
}

void FBToolKit::FacebookLogout() {
  if (svc::SocialSdk::IsLoggedIn()) svc::SocialSdk::LogOut();
}

void FBToolKit::FacebookLogPurchase(double amount, const std::string& currency, const std::string& packageName) {
  svc::SocialSdk::LogPurchase(amount, currency, {{"mygame_packagename", packageName}});
}

void FBToolKit::FacebookLogAppEvent(double numGold, const std::string& storeItem) {
  if (!svc::SocialSdk::IsInitialized()) return;
  svc::SocialSdk::LogAppEvent("fb_mobile_spent_credits", numGold, {{"mygame_purchased_item", storeItem}});
}

// Flattens the parameters to strings: {"level":3,"name":"a"} becomes level = 3 and name = a. An
// empty text means no parameters; anything else that is not a JSON object throws
// std::invalid_argument. Before initialisation the call returns without even checking the text.
void FBToolKit::FacebookLogAppEvent(const std::string& evtName, double valToSum, const std::string& parameters) {
  if (!svc::SocialSdk::IsInitialized()) return;
  std::map<std::string, std::string> params;
  if (!parameters.empty()) {
    nlohmann::json j = nlohmann::json::parse(parameters, nullptr, false);
    if (!j.is_object()) throw std::invalid_argument("the event's parameters must be a JSON object: " + parameters);
    // Strings are taken out with get because dump would keep their quotes; numbers, booleans and
    // nested values are passed as their JSON text.
    for (const auto& [k, v] : j.items()) params[k] = v.is_string() ? v.get<std::string>() : v.dump();
  }
  svc::SocialSdk::LogAppEvent(evtName, valToSum, params);
}

void FBToolKit::LogCompleteRegistrationEvent(const std::string& registrationMethod) {
  if (!svc::SocialSdk::IsInitialized()) return;
  svc::SocialSdk::LogAppEvent("fb_mobile_complete_registration", 0.0, {{"fb_registration_method", registrationMethod}});
}

// Both arguments are ignored and no event is raised, so a script must not wait for an answer.
void FBToolKit::FacebookInviteApp(const std::string&, const std::string&) {
  if (!svc::SocialSdk::IsInitialized()) return;
  Logger::Warning("facebook 已经移除 App Invite 接口");
}

void FBToolKit::FacebookAppLink() {
  if (!svc::SocialSdk::IsInitialized()) return;
  svc::SocialSdk::GetAppLink([](const std::string& raw) { RaiseInfo(NativeEventConst::FB_APP_LINK, raw); });
}

void FBToolKit::FacebookDeferredAppLinkData() {
  if (!svc::SocialSdk::IsInitialized()) return;
  svc::SocialSdk::FetchDeferredAppLink(
      [](const std::string& raw) { RaiseInfo(NativeEventConst::FB_DEFERRED_APP_LINK, raw); });
}

// Works in two steps, because the object to delete is named by request and user together: request
// 55 for user 7 is deleted as "55_7". The first answer supplies the user's id; without a usable
// one a warning is logged, nothing is deleted and no event is raised.
void FBToolKit::FacebookDelAppRequest(const std::string& requestID) {
  if (!svc::SocialSdk::IsInitialized()) return;
  svc::SocialSdk::Graph("GET", "me?fields=id", {}, [requestID](const std::string& raw) {
    nlohmann::json j = nlohmann::json::parse(raw, nullptr, false);
    auto id = j.is_object() ? j.find("id") : j.end();
    // The order of these tests matters: id may be dereferenced only once the answer is known to be
    // an object that contains the member.
    if (!j.is_object() || id == j.end() || !id->is_string() || id->get<std::string>().empty()) {
      Logger::Warning("FacebookDelAppRequest 找不到自己的Facebook ID info =" + raw);
      return;
    }
    svc::SocialSdk::Graph("DELETE", requestID + "_" + id->get<std::string>(), {}, [](const std::string& answer) {
      RaiseInfo(NativeEventConst::FB_DEL_APP_REQUEST, answer);
    });
  });
}

// This and the four share calls below act on Android only; elsewhere they return without an event
// or a log line.
void FBToolKit::InitFacebookShare() {
  if (FbOnAndroid()) ShareClass().CallStatic<bool>("InitFacebookShare");
}
void FBToolKit::FacebookImageShare(const std::string& url) {
  if (FbOnAndroid()) ShareClass().CallStatic("facebookImageShareUrl", url);
}
void FBToolKit::FacebookLocalImageShare(const std::string& localUrl) {
  if (FbOnAndroid()) ShareClass().CallStatic("facebookImageShareLocal", localUrl);
}
void FBToolKit::FacebookVideoShare(const std::string& url) {
  // The Java method is found by this exact text, so its spelling has to match the Java side.
  if (FbOnAndroid()) ShareClass().CallStatic("fecebookVideoShare", url);
}
void FBToolKit::FacebookTextShare(const std::string& text, const std::string& url) {
  if (FbOnAndroid()) ShareClass().CallStatic("facebookTextShare", text, url);
}

// ---- ads --------------------------------------------------------------------------------------

bool FBToolKit::EnsureAds() {
  // Runs before each ad request. A std::exception from the set-up becomes false, on which the
  // callers give up without raising an ad event.
  try {
    svc::AdNetwork::EnsureInitialized();
    // Looking the object up first keeps repeated requests from creating a second "FB_AD".
    if (!engine::GameObject::Find("FB_AD")) engine::GameObject::Create("FB_AD");
    return true;
  } catch (const std::exception& e) {
    Logger::Error(e.what());
    Logger::Warning("init faild fb ad,skip ad!");
    return false;
  }
}

namespace {
void RaiseAd(const char* event) { NativeUtils::CallBackToLua(NativeUtils::Event(event)); }
void RaiseAdError(const std::string& error) {
  auto e = NativeUtils::Event(NativeEventConst::FB_AD_Did_FAIL_WITH_ERROR);
  e["info"] = error;
  NativeUtils::CallBackToLua(e);
}
int AdSize(const std::string& name) {
  if (name == "BANNER_HEIGHT_90") return 1;
  if (name == "RECTANGLE_HEIGHT_250") return 2;
  return 0;  // BANNER_HEIGHT_50, and every name that matches none
}
// The match is case-sensitive, so "top" gives 0, which makes BannerAd place the banner by its
// coordinates.
int AdPosition(const std::string& name) {
  if (name == "TOP") return 1;
  if (name == "BOTTOM") return 2;
  return 0;  // CUSTOM, and every name that matches none
}

// The close of a full-screen ad, raised once: by the user's close or by its screen going.
void WireClose(FBToolKit* kit, std::shared_ptr<svc::Ad> ad, std::shared_ptr<svc::Ad> FBToolKit::*slot) {
  // The ad stores the callbacks built here; a shared pointer inside them would make the ad own
  // itself and never be freed.
  std::weak_ptr<svc::Ad> weak = ad;
  // The ad's disposed state is the guard that both callbacks share. A user's close disposes the ad
  // and raises the event; when the screen then goes, the second call finds it disposed and
  // returns, so Lua sees one close.
  auto closeOnce = [kit, weak, slot](bool byUser) {
    auto a = weak.lock();
    if (!a || a->disposed()) return;  // closed already (or replaced)
    if (byUser) kit->adDidClose = true;
    a->Dispose();
    // The slot is emptied only if it still holds this ad, so a late close cannot drop a newer ad
    // that has taken its place.
    if (kit->*slot == a) (kit->*slot).reset();
    RaiseAd(NativeEventConst::FB_AD_DID_CLOSE);
  };
  ad->onClose = [closeOnce] { closeOnce(true); };
  ad->onScreenDestroyed = [closeOnce] { closeOnce(false); };
}
}  // namespace

// Only one banner exists at a time: the previous one is disposed before its replacement is
// created. The coordinates count only for position 0; "BOTTOM" gives 2, so Show(2) is called and
// xPos and yPos are ignored. No close event is wired for banners.
void FBToolKit::BannerAd(const std::string& placementID, const std::string& adSize, const std::string& adPos,
                         double xPos, double yPos) {
  if (!EnsureAds()) return;
  if (adView) adView->Dispose();
  adView = svc::AdNetwork::Create(svc::Ad::Kind::Banner, placementID);
  adView->size = AdSize(adSize);
  int position = AdPosition(adPos);
  std::weak_ptr<svc::Ad> weak = adView;
  adView->onLoaded = [weak, position, xPos, yPos] {
    auto ad = weak.lock();
    if (!ad) return;
    if (position == 0)
      ad->Show(xPos, yPos);
    else
      ad->Show(position);
    RaiseAd(NativeEventConst::FB_AD_DID_LOAD);
  };
  adView->onError = [](const std::string& error) { RaiseAdError(error); };
  adView->onClick = [] { RaiseAd(NativeEventConst::FB_AD_DID_CLICK); };
  adView->Load();
}

// The ad shows itself as soon as it has loaded, so no separate show call is needed, unlike the
// rewarded video.
void FBToolKit::InterstitialAd(const std::string& placementID) {
  if (!EnsureAds()) return;
  // Disposing the old ad first also silences it: its close callbacks see the disposed state and
  // raise nothing.
  if (interstitialAd) interstitialAd->Dispose();
  interstitialAd = svc::AdNetwork::Create(svc::Ad::Kind::Interstitial, placementID);
  adDidClose = false;
  std::weak_ptr<svc::Ad> weak = interstitialAd;
  interstitialAd->onLoaded = [this, weak] {
    auto ad = weak.lock();
    if (!ad) return;
    Logger::Log("Interstitial ad loaded.");
    adDidClose = false;
    ad->Show();
    RaiseAd(NativeEventConst::FB_AD_DID_LOAD);
  };
  interstitialAd->onError = [](const std::string& error) {
    Logger::Log("Interstitial ad failed to load with error: " + error);
    RaiseAdError(error);
  };
  interstitialAd->onClick = [] { RaiseAd(NativeEventConst::FB_AD_DID_CLICK); };
  WireClose(this, interstitialAd, &FBToolKit::interstitialAd);
  // Loading comes last so that the handlers are in place however soon the answer arrives.
  interstitialAd->Load();
}

// Only loads the video; showing it waits for ShowRewardedVideoAD, normally after FB_AD_DID_LOAD
// has been raised.
void FBToolKit::RewardedVideoAd(const std::string& placementID, const std::string& userID, const std::string& rewardID) {
  if (!EnsureAds()) return;
  adDidClose = false;
  // Cleared before the old ad is replaced, so a show call cannot start the new one until its own
  // load has finished.
  isLoaded = false;
  if (rewardedVideoAd) rewardedVideoAd->Dispose();
  rewardedVideoAd = svc::AdNetwork::Create(svc::Ad::Kind::RewardedVideo, placementID);
  rewardedVideoAd->rewardUserId = userID;
  rewardedVideoAd->rewardCurrency = rewardID;
  rewardedVideoAd->onLoaded = [this] {
    adDidClose = false;
    isLoaded = true;
    RaiseAd(NativeEventConst::FB_AD_DID_LOAD);
  };
  rewardedVideoAd->onError = [](const std::string& error) { RaiseAdError(error); };
  rewardedVideoAd->onClick = [] { RaiseAd(NativeEventConst::FB_AD_DID_CLICK); };
  // The ids are captured by value, so the completion reports those of the request that loaded this
  // ad, even if a later request used others.
  rewardedVideoAd->onComplete = [userID, rewardID] {
    auto e = NativeUtils::Event(NativeEventConst::FB_AD_COMPLETE);
    e["userID"] = userID;
    e["rewardID"] = rewardID;
    NativeUtils::CallBackToLua(e);
  };
  WireClose(this, rewardedVideoAd, &FBToolKit::rewardedVideoAd);
  rewardedVideoAd->Load();
}

// Each load allows one showing: the flag is cleared here, and a further call returns silently
// until another RewardedVideoAd has loaded. The pointer is tested too, because a close empties the
// slot without touching isLoaded.
void FBToolKit::ShowRewardedVideoAD() {
  if (!isLoaded || !rewardedVideoAd) return;
  rewardedVideoAd->Show();
  isLoaded = false;
}
