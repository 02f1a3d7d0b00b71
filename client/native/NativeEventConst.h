// The native event names: a native event message is the text of a JSON object whose member
// "Method" (EVENT_ID_KEY) names the event; scripts register for these names.
#pragma once

// Holds the texts that native code and scripts must agree on, character for character, since
// events are matched by name. The constants are plain C strings fixed at compile time;
// NativeToolkit puts one into each message it builds and adds that event's own members beside it.
// Changing a value here therefore breaks the scripts registered for the old text, even though the
// C++ still compiles.
struct NativeEventConst {
  static constexpr const char* EVENT_ID_KEY = "Method";
  static constexpr const char* SCREEN_SHOT = "OnScreenShot";
  static constexpr const char* IMAGE_SAVE = "OnImageSave";
  // Carries "error" and is followed by SCREEN_SHOT or IMAGE_SAVE with "res" false, so a failed
  // save gives two events.
  static constexpr const char* IMAGE_SAVE_ERROR = "ImageSaveError";
  // Sent with a texture through SDKMgr instead of as a JSON message.
  static constexpr const char* IMAGE_PICKED = "OnImagePicked";
  // Carries "name", "number" and "email" as strings, "" for one the answer lacks.
  static constexpr const char* PICK_CONTACT = "OnPickContact";
  // "res" is a boolean here, but in RATE_PRESS it is the text of the answer.
  static constexpr const char* DIALOG_PRESS = "OnDialogPress";
  static constexpr const char* RATE_PRESS = "OnRatePress";
  // Carries the contact answer unparsed, as one string.
  static constexpr const char* IOS_CONTACT = "IosContactReply";
  static constexpr const char* FB_INIT = "OnFBInit";
  static constexpr const char* FB_HIDE_VEXMOOR = "OnFBHideVexmoor";
  static constexpr const char* FB_LOGIN = "OnFBLogin";
  static constexpr const char* FB_REFRESH_ACCESS_TOKEN = "OnFBRefreshAccessToken";
  static constexpr const char* FB_POST_TO_WALL = "OnFBPostToWall";
  static constexpr const char* FB_FEED_SHARE = "OnFeedShare";
  static constexpr const char* FB_UPLOAD_IMAGE = "OnFBUploadImage";
  static constexpr const char* FB_SHARE_WITH_FRIENDS = "OnFBShareWithFriends";
  static constexpr const char* FB_GET_PROFILE_PIC = "OnFBGetProfilePic";
  static constexpr const char* FB_GET_USER_DETAILS = "OnFBGetUserDetail";
  static constexpr const char* FB_APP_INVITE = "OnFBAppInvite";
  static constexpr const char* FB_APP_LINK = "OnFBAppLink";
  static constexpr const char* FB_DEFERRED_APP_LINK = "OnFBDeferredAppLink";
  static constexpr const char* FB_DEL_APP_REQUEST = "OnFBDelAppRequest";
  static constexpr const char* FB_AD_DID_LOAD = "FBRAdDidLoad";
  static constexpr const char* FB_AD_COMPLETE = "FBAdComplete";
  static constexpr const char* FB_AD_DID_CLICK = "FBAdDidClick";
  static constexpr const char* FB_AD_DID_CLOSE = "FBAdDidClose";
  static constexpr const char* FB_AD_Did_FAIL_WITH_ERROR = "FBAdDidFailWithError";
  static constexpr const char* Apple_LOGIN = "OnAppleLogin";
  static constexpr const char* RECEIVED_DEEP_LINK = "OnReceivedDeepLink";
  static constexpr const char* CREATE_DEEP_LINK = "OnCreateDeepLink";
  static constexpr const char* ADJUST_RECEIVE_Link = "onAdJustDeepLink";
  static constexpr const char* DOWNLOAD_INIT_FINISH = "DownloadInitFinish";
  static constexpr const char* SHARE_FINISH = "OnShareFinish";
  static constexpr const char* RECEIVE_MESSAGE = "UrlReceiveMessage";
  static constexpr const char* GOOGLESCORE_REPLY = "GoogleScoreReply";
  static constexpr const char* SDK_LOGIN = "OnSdkLogin";
  static constexpr const char* AD_DID_LOAD = "AdDidLoad";
  static constexpr const char* AD_REWARD_START = "AdRewardStart";
  static constexpr const char* AD_COMPLETE = "AdComplete";
  static constexpr const char* BIDDING_AD_FINISH = "BiddingAdFinish";
  static constexpr const char* AD_DID_CLICK = "AdDidClick";
  static constexpr const char* AD_DID_CLOSE = "AdDidClose";
  static constexpr const char* AD_Did_FAIL_WITH_ERROR = "AdDidFailWithError";
};
