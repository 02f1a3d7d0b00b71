// The scripts' social facade: log-in, sharing, graph reads and app requests, analytics events and
// ads. Every answer becomes a native event message raised through NativeUtils::CallBackToLua,
// carrying the SDK's raw result text in "info". Operations that need a logged-in user log "User
// not logged in!" and raise nothing when there is none; those that need init do nothing before
// the SDK reports itself initialised. Ads: at most one of each kind; a new request disposes the
// old one; each ad's close (by the user, or by its screen going without one) is raised once.
#pragma once
#include <memory>
#include <string>

#include "engine/media/Texture2D.h"
#include "engine/services/SocialSdk.h"

class FBToolKit {
 public:
  static FBToolKit* Instance();
  static inline bool facebookInitint = false;

  static void FacebookInit();
  static void FacebookActivateApp();
  void FacebookLogin(const std::string& json);
  void FacebookRefreshAccessToken();
  void FacebookFeedShare(const std::string& toId, const std::string& link, const std::string& linkName,
                         const std::string& linkCaption, const std::string& linkDescription,
                         const std::string& picture, const std::string& mediaSource);
  void FacebookPostToWall(const std::string& title, const std::string& caption, const std::string& description,
                          const std::string& image, const std::string& link);
  void FacebookUploadImage(std::shared_ptr<engine::Texture2D> image, const std::string& message);
  void FacebookShareWithFriends(const std::string& title, const std::string& message, const std::string& data,
                                const std::string& toListJson, const std::string& filtersStr, int maxRecipients);
  void FacebookGetProfilePic();
  void FacebookGetUserDetails();
  void FacebookLogout();
  void FacebookLogPurchase(double priceCurrencyAmount, const std::string& priceCurrency, const std::string& packageName);
  void FacebookLogAppEvent(double numGold, const std::string& storeItem);
  void FacebookLogAppEvent(const std::string& evtName, double valToSum, const std::string& parameters);
  void LogCompleteRegistrationEvent(const std::string& registrationMethod);
  void FacebookInviteApp(const std::string& applinkurl, const std::string& previewImageUrl);
  void FacebookAppLink();
  void FacebookDeferredAppLinkData();
  void FacebookDelAppRequest(const std::string& requestID);
  static void InitFacebookShare();
  void FacebookImageShare(const std::string& url);
  void FacebookLocalImageShare(const std::string& localUrl);
  void FacebookVideoShare(const std::string& url);
  void FacebookTextShare(const std::string& text, const std::string& url);

  void BannerAd(const std::string& placementID, const std::string& adSize, const std::string& adPos, double xPos,
                double yPos);
  void InterstitialAd(const std::string& placementID);
  void RewardedVideoAd(const std::string& placementID, const std::string& userID, const std::string& rewardID);
  void ShowRewardedVideoAD();

  std::shared_ptr<engine::services::Ad> adView, interstitialAd, rewardedVideoAd;
  bool adDidClose = false;
  bool isLoaded = false;

  // The most recent profile picture (kept alive for the scripts that got it).
  std::shared_ptr<engine::Texture2D> profilePicture;

  static void Reset();  // tests: a fresh facade, init not asked for

 private:
  bool EnsureAds();
};
