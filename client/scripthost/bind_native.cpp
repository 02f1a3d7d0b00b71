// The native bridge for scripts: NativeUtils, NativeToolkit, SDKMgr, the channel SDK facade
// SDKUtils, and the social classes FBToolKit, GoogleLoginUtil and AppleToolkit.
#include <any>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "client/native/AppleToolkit.h"
#include "client/native/FBToolKit.h"
#include "client/native/GoogleLoginUtil.h"
#include "client/native/NativeToolkit.h"
#include "client/native/NativeUtils.h"
#include "client/native/SDKBase.h"
#include "client/native/SDKMgr.h"
#include "client/scripthost/LuaBinds.h"

namespace luabind {

namespace {
// A script table of members as an event message: booleans stay booleans, whole numbers
// integers, other numbers doubles, the rest text.
nlohmann::ordered_json EventFromTable(const std::map<std::string, std::any>& table) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  auto method = table.find("Method");
  if (method != table.end())
    if (auto* s = std::any_cast<std::string>(&method->second)) j["Method"] = *s;
  for (const auto& [k, v] : table) {
    if (k == "Method" && j.contains("Method")) continue;
    if (auto* b = std::any_cast<bool>(&v))
      j[k] = *b;
    else if (auto* d = std::any_cast<double>(&v))
      j[k] = (*d == static_cast<double>(static_cast<long long>(*d))) ? nlohmann::ordered_json(static_cast<long long>(*d))
                                                                    : nlohmann::ordered_json(*d);
    else if (auto* s = std::any_cast<std::string>(&v))
      j[k] = *s;
  }
  return j;
}
}  // namespace

void RegisterNative(engine::lua::Binder& b) {
  b.Class<NativeUtils>("NativeUtils")
      // NativeUtils.New()
      .Constructor<>()
      // NativeUtils.InitBattery(), GetBattleVal() -> 100, InitWifi(), GetWifiVal()
      .Static("InitBattery", &NativeUtils::InitBattery)
      .Static("GetBattleVal", &NativeUtils::GetBattleVal)
      .Static("InitWifi", &NativeUtils::InitWifi)
      .Static("GetWifiVal", &NativeUtils::GetWifiVal)
      // NativeUtils.GetContact() -> text; OpenPhoneMessage(number, content)
      .Static("GetContact", &NativeUtils::GetContact)
      .Static("OpenPhoneMessage", &NativeUtils::OpenPhoneMessage)
      // NativeUtils.TakePhoto(), LocalPhoto(): nothing; Vibrate()
      .Static("TakePhoto", &NativeUtils::TakePhoto)
      .Static("LocalPhoto", &NativeUtils::LocalPhoto)
      .Static("Vibrate", &NativeUtils::Vibrate)
      // NativeUtils.GetSystemInfo() -> "model-system", no blanks
      .Static("GetSystemInfo", &NativeUtils::GetSystemInfo)
      // NativeUtils.CopyToClipboard(text), GetTextFromClipboard() -> text
      .Static("CopyToClipboard", &NativeUtils::CopyToClipboard)
      .Static("GetTextFromClipboard", &NativeUtils::GetTextFromClipboard)
      // NativeUtils.IsNotifyEnabled() -> boolean, Jump2Notification()
      .Static("IsNotifyEnabled", &NativeUtils::IsNotifyEnabled)
      .Static("Jump2Notification", &NativeUtils::Jump2Notification)
      // NativeUtils.GetLocation(), GetSysLocation(), IsGpsEnable() -> boolean, OpenGPS()
      .Static("GetLocation", &NativeUtils::GetLocation)
      .Static("GetSysLocation", &NativeUtils::GetSysLocation)
      .Static("IsGpsEnable", &NativeUtils::IsGpsEnable)
      .Static("OpenGPS", &NativeUtils::OpenGPS)
      // NativeUtils.OpenSysSetting(), OpenAppDetailsSetting()
      .Static("OpenSysSetting", &NativeUtils::OpenSysSetting)
      .Static("OpenAppDetailsSetting", &NativeUtils::OpenAppDetailsSetting)
      // NativeUtils.CallBackToLua({Method = name, ...}): raises that native event
      .Static("CallBackToLua",
              [](const std::map<std::string, std::any>& args) { NativeUtils::CallBackToLua(EventFromTable(args)); })
      // NativeUtils.GetIDFA(), GetUUID() -> text; GetFreeDiskSpace() -> bytes
      .Static("GetIDFA", &NativeUtils::GetIDFA)
      .Static("GetUUID", &NativeUtils::GetUUID)
      .Static("GetFreeDiskSpace", [] { return static_cast<double>(NativeUtils::GetFreeDiskSpace()); })
      // NativeUtils.GetOpenNotification() -> boolean, GotoSetting()
      .Static("GetOpenNotification", &NativeUtils::GetOpenNotification)
      .Static("GotoSetting", &NativeUtils::GotoSetting);

  using NT = NativeToolkit;
  b.Class<NT, engine::Behaviour>("NativeToolkit")
      // NativeToolkit.Instance: the component (made on first use)
      .StaticGetter("Instance", [] { return NT::Instance(); })
      // NativeToolkit.OnDownload: handlers of (progress text)
      .StaticField("OnDownload", &NT::OnDownload)
      // NativeToolkit.CreateScreenShotCamera() -> its object
      .Static("CreateScreenShotCamera", &NT::CreateScreenShotCamera)
      // NativeToolkit.ScreenShotCameraSaveImage(fileName, albumName, fileType, rect)
      .Static("ScreenShotCameraSaveImage", &NT::ScreenShotCameraSaveImage)
      // NativeToolkit.SaveScreenshot(fileName, albumName, fileType, rect): at the end of the frame
      .Static("SaveScreenshot", &NT::SaveScreenshot)
      // NativeToolkit.SaveImage(texture, fileName, fileType)
      .Static("SaveImage", &NT::SaveImage)
      // NativeToolkit.PickImage(json), OnPickImage(path), TakeCameraShot(json), OnCameraFinished(path)
      .Static("PickImage", &NT::PickImage)
      .Static("OnPickImage", &NT::OnPickImage)
      .Static("TakeCameraShot", &NT::TakeCameraShot)
      .Static("OnCameraFinished", &NT::OnCameraFinished)
      // NativeToolkit.PickContact(), OnPickContactFinished(json), OnIOSContact(json)
      .Static("PickContact", &NT::PickContact)
      .Static("OnPickContactFinished", &NT::OnPickContactFinished)
      .Static("OnIOSContact", &NT::OnIOSContact)
      // NativeToolkit.SendEmail(subject, body, attachmentPath, to, cc, bcc)
      .Static("SendEmail", &NT::SendEmail)
      // NativeToolkit.ShowConfirm(title, message, callback, yes, no), ShowAlert(title, message, callback, ok),
      // OnDialogPress(result)
      .Static("ShowConfirm", &NT::ShowConfirm)
      .Static("ShowAlert", &NT::ShowAlert)
      .Static("OnDialogPress", &NT::OnDialogPress)
      // NativeToolkit.RateApp(title, message, positive, neutral, negative, appleId, callback), OnRatePress(result)
      .Static("RateApp", &NT::RateApp)
      .Static("OnRatePress", &NT::OnRatePress)
      // NativeToolkit.StartLocation() -> boolean, GetLongitude(), GetLatitude() -> degrees, StopLocation()
      .Static("StartLocation", &NT::StartLocation)
      .Static("GetLongitude", &NT::GetLongitude)
      .Static("GetLatitude", &NT::GetLatitude)
      .Static("StopLocation", &NT::StopLocation)
      // NativeToolkit.GetCountryCode(), GetLanguageCode() -> text
      .Static("GetCountryCode", &NT::GetCountryCode)
      .Static("GetLanguageCode", &NT::GetLanguageCode)
      // toolkit:LineLogin(), toolkit:LineLogout()
      .Method("LineLogin", &NT::LineLogin)
      .Method("LineLogout", &NT::LineLogout)
      // NativeToolkit.ScheduleLocalNotification(title, message, id, minutes, sound, vibrate, small, large)
      .Static("ScheduleLocalNotification", &NT::ScheduleLocalNotification)
      .Static("ClearLocalNotification", &NT::ClearLocalNotification)
      .Static("ClearAllLocalNotifications", &NT::ClearAllLocalNotifications)
      .Static("WasLaunchedFromNotification", &NT::WasLaunchedFromNotification)
      // NativeToolkit.LoadImageFromFile(path) -> Texture2D or nil
      .Static("LoadImageFromFile", &NT::LoadImageFromFile)
      // toolkit:DownloadApp(url, savePath), toolkit:InstallApk(path), toolkit:OnDownloadChange(progress),
      // toolkit:GetAPILevel() -> number
      .Method("DownloadApp", &NT::DownloadApp)
      .Method("InstallApk", &NT::InstallApk)
      .Method("OnDownloadChange", &NT::OnDownloadChange)
      .Method("GetAPILevel", &NT::GetAPILevel)
      // NativeToolkit.FixAndroidOCrash() -> boolean
      .Static("FixAndroidOCrash", &NT::FixAndroidOCrash)
      // toolkit:LoadUrl(url, top, left, bottom, right), NativeToolkit.OpenURL(url)
      .Method("LoadUrl", &NT::LoadUrl)
      .Static("OpenURL", &NT::OpenURL)
      // NativeToolkit.GameInfoInit(userid, username, channel, userType, version)
      .Static("GameInfoInit", &NT::GameInfoInit)
      // NativeToolkit.SendPushTag(tag, value), SendPushTags(json)
      .Static("SendPushTag", &NT::SendPushTag)
      .Static("SendPushTags", &NT::SendPushTags)
      // toolkit:RecordAmplitudeEvent(name), RecordAmplitudeEventTable(name, json), SetUserId(id),
      // logRevenue(productId, quantity, price)
      .Method("RecordAmplitudeEvent", &NT::RecordAmplitudeEvent)
      .Method("RecordAmplitudeEventTable", &NT::RecordAmplitudeEventTable)
      .Method("SetUserId", &NT::SetUserId)
      .Method("logRevenue", &NT::logRevenue);

  b.Class<SDKMgr, engine::Behaviour>("SDKMgr")
      // SDKMgr.Instance: the component (made on first use)
      .StaticGetter("Instance", [] { return SDKMgr::Instance(); })
      // mgr:RegisterOperateType(eventName, luaEvtID), mgr:RemoveOperateType(eventName, luaEvtID)
      .Method("RegisterOperateType", &SDKMgr::RegisterOperateType)
      .Method("RemoveOperateType", &SDKMgr::RemoveOperateType)
      // mgr:AndroidNotifyHandle(json): a native event message
      .Method("AndroidNotifyHandle", &SDKMgr::AndroidNotifyHandle)
      // mgr:TextureNotifyHandle(name, texture)
      .Method("TextureNotifyHandle", &SDKMgr::TextureNotifyHandle)
      // mgr:didReceiveConversionData(text) and the other attribution callbacks: a log line each
      .Method("didReceiveConversionData", &SDKMgr::didReceiveConversionData)
      .Method("didReceiveConversionDataWithError", &SDKMgr::didReceiveConversionDataWithError)
      .Method("onAppOpenAttribution", &SDKMgr::onAppOpenAttribution)
      .Method("onAppOpenAttributionFailure", &SDKMgr::onAppOpenAttributionFailure)
      // mgr:SetDebugLevel(level): nothing
      .Method("SetDebugLevel", &SDKMgr::SetDebugLevel);

  b.Class<SDKUtils>("SDKUtils")
      // SDKUtils.New()
      .Constructor<>()
      // SDKUtils.InitSDK(json) -> number (-1 without a channel SDK, 0 when run on the UI thread)
      .Static("InitSDK", &SDKUtils::InitSDK)
      // SDKUtils.Login(json), Logout(json), SetDebugLevel(level), SubmitExtendData(json),
      // CreateFloatButton(json), DestoryFloatButton(json), ExitGame(json)
      .Static("Login", &SDKUtils::Login)
      .Static("Logout", &SDKUtils::Logout)
      .Static("SetDebugLevel", &SDKUtils::SetDebugLevel)
      .Static("SubmitExtendData", &SDKUtils::SubmitExtendData)
      .Static("CreateFloatButton", &SDKUtils::CreateFloatButton)
      .Static("DestoryFloatButton", &SDKUtils::DestoryFloatButton)
      .Static("ExitGame", &SDKUtils::ExitGame)
      // SDKUtils.ShareBySystem(json), ShareToApp(json), CustomShare(text), Contact(json)
      .Static("ShareBySystem", &SDKUtils::ShareBySystem)
      .Static("ShareToApp", &SDKUtils::ShareToApp)
      .Static("CustomShare", &SDKUtils::CustomShare)
      .Static("Contact", &SDKUtils::Contact)
      // SDKUtils.GotoScorePage(appId)
      .Static("GotoScorePage", &SDKUtils::GotoScorePage)
      // SDKUtils.GetSystemLanguage(), GetDeviceUUID() -> text; IsInstalled(package) -> boolean
      .Static("GetSystemLanguage", &SDKUtils::GetSystemLanguage)
      .Static("GetDeviceUUID", &SDKUtils::GetDeviceUUID)
      .Static("IsInstalled", &SDKUtils::IsInstalled);

  using FB = FBToolKit;
  b.Class<FB>("FBToolKit")
      // FBToolKit.New(), FBToolKit.Instance: the one facade
      .Factory([] { return FB::Instance(); })
      .StaticGetter("Instance", [] { return FB::Instance(); })
      // FBToolKit.FacebookInit(), FacebookActivateApp(), InitFacebookShare()
      .Static("FacebookInit", &FB::FacebookInit)
      .Static("FacebookActivateApp", &FB::FacebookActivateApp)
      .Static("InitFacebookShare", &FB::InitFacebookShare)
      // fb:FacebookLogin(permissionsJsonArray), fb:FacebookRefreshAccessToken()
      .Method("FacebookLogin", &FB::FacebookLogin)
      .Method("FacebookRefreshAccessToken", &FB::FacebookRefreshAccessToken)
      // fb:FacebookFeedShare(toId, link, linkName, linkCaption, linkDescription, picture, mediaSource)
      .Method("FacebookFeedShare", &FB::FacebookFeedShare)
      // fb:FacebookPostToWall(title, caption, description, image, link)
      .Method("FacebookPostToWall", &FB::FacebookPostToWall)
      // fb:FacebookUploadImage(texture, message)
      .Method("FacebookUploadImage", &FB::FacebookUploadImage)
      // fb:FacebookShareWithFriends(title, message, data, toListJson, filters, maxRecipients)
      .Method("FacebookShareWithFriends", &FB::FacebookShareWithFriends)
      // fb:FacebookGetProfilePic(), fb:FacebookGetUserDetails(), fb:FacebookLogout()
      .Method("FacebookGetProfilePic", &FB::FacebookGetProfilePic)
      .Method("FacebookGetUserDetails", &FB::FacebookGetUserDetails)
      .Method("FacebookLogout", &FB::FacebookLogout)
      // fb:FacebookLogPurchase(amount, currency, packageName)
      .Method("FacebookLogPurchase", &FB::FacebookLogPurchase)
      // fb:FacebookLogAppEvent(numGold, storeItem) / fb:FacebookLogAppEvent(name, value, paramsJson)
      .Method("FacebookLogAppEvent", [](FB& fb, double gold, const std::string& item) { fb.FacebookLogAppEvent(gold, item); })
      .Method("FacebookLogAppEvent", [](FB& fb, const std::string& name, double value, const std::string& params) {
        fb.FacebookLogAppEvent(name, value, params);
      })
      // fb:LogCompleteRegistrationEvent(method), fb:FacebookInviteApp(url, previewUrl)
      .Method("LogCompleteRegistrationEvent", &FB::LogCompleteRegistrationEvent)
      .Method("FacebookInviteApp", &FB::FacebookInviteApp)
      // fb:FacebookAppLink(), fb:FacebookDeferredAppLinkData(), fb:FacebookDelAppRequest(requestId)
      .Method("FacebookAppLink", &FB::FacebookAppLink)
      .Method("FacebookDeferredAppLinkData", &FB::FacebookDeferredAppLinkData)
      .Method("FacebookDelAppRequest", &FB::FacebookDelAppRequest)
      // fb:FacebookImageShare(url), FacebookLocalImageShare(path), FacebookVideoShare(url), FacebookTextShare(text, url)
      .Method("FacebookImageShare", &FB::FacebookImageShare)
      .Method("FacebookLocalImageShare", &FB::FacebookLocalImageShare)
      .Method("FacebookVideoShare", &FB::FacebookVideoShare)
      .Method("FacebookTextShare", &FB::FacebookTextShare)
      // fb:BannerAd(placement, size, position, x, y), fb:InterstitialAd(placement),
      // fb:RewardedVideoAd(placement, userId, rewardId), fb:ShowRewardedVideoAD()
      .Method("BannerAd", &FB::BannerAd)
      .Method("InterstitialAd", &FB::InterstitialAd)
      .Method("RewardedVideoAd", &FB::RewardedVideoAd)
      .Method("ShowRewardedVideoAD", &FB::ShowRewardedVideoAD);

  b.Class<GoogleLoginUtil>("GoogleLoginUtil")
      // GoogleLoginUtil.New(), GoogleLogin(), GoogleLogout()
      .Constructor<>()
      .Static("GoogleLogin", &GoogleLoginUtil::GoogleLogin)
      .Static("GoogleLogout", &GoogleLoginUtil::GoogleLogout);

  b.Class<AppleToolkit>("AppleToolkit")
      // AppleToolkit.New(), AppleToolkit.Instance
      .Factory([] { return AppleToolkit::Instance(); })
      .StaticGetter("Instance", [] { return AppleToolkit::Instance(); })
      // AppleToolkit.IsSupportSignIn() -> boolean, AppleToolkit.Login(), kit:ToLogin()
      .Static("IsSupportSignIn", &AppleToolkit::IsSupportSignIn)
      .Static("Login", &AppleToolkit::Login)
      .Method("ToLogin", &AppleToolkit::ToLogin);
}

}  // namespace luabind
