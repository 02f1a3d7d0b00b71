// The outside services in the global table: the event collector (SolwenDataTool), the analytics,
// attribution and push wrappers, the log files and their upload (GameLogUtil, ADLocalLog) and the
// web file cache (WWWFileUtil).
#include <ctime>
#include <map>
#include <string>
#include <tuple>

#include "client/scripthost/LuaBinds.h"
#include "client/services/ADLocalLog.h"
#include "client/services/GameLogUtil.h"
#include "client/services/ServiceKits.h"
#include "client/services/SolwenDataTool.h"
#include "client/services/WWWFileUtil.h"
#include "engine/ui/TextureWidget.h"

namespace luabind {

void RegisterServices(engine::lua::Binder& b) {
  b.Class<SolwenDataTool>("SolwenDataTool")
      // SolwenDataTool.GetInstance() -> the one collector
      .Static("GetInstance", &SolwenDataTool::GetInstance)
      // tool:SetPostUrlSuffix(base): events go to base .. "/glean?"
      .Method("SetPostUrlSuffix", &SolwenDataTool::SetPostUrlSuffix)
      // SolwenDataTool.SetBatchCount(n): a post per n cached events
      .Static("SetBatchCount", &SolwenDataTool::SetBatchCount)
      // tool:SetGzipEnabled(on)
      .Method("SetGzipEnabled", &SolwenDataTool::SetGzipEnabled)
      // tool:InitializePlayerInfo(uid, nickname)
      .Method("InitializePlayerInfo", &SolwenDataTool::InitializePlayerInfo)
      // tool:SendData(eventName, paramsJson, value, sendNow)
      .Method("SendData", &SolwenDataTool::SendData)
      // tool:SendNow(): posts the whole cache
      .Method("SendNow", &SolwenDataTool::SendNow)
      // tool:IsInitialized() -> boolean
      .Method("IsInitialized", &SolwenDataTool::IsInitialized)
      // SolwenDataTool.postUrlSuffix: text; SolwenDataTool.batchCount: number
      .StaticField("postUrlSuffix", &SolwenDataTool::postUrlSuffix)
      .StaticField("batchCount", &SolwenDataTool::batchCount);

  b.Class<FirebaseUtils, engine::Behaviour>("FirebaseUtils")
      // FirebaseUtils.Instance (read-only): the component, made on first use
      .StaticGetter("Instance", &FirebaseUtils::Instance)
      // FirebaseUtils.FirebaseLoginEvent(group, value), FirebaseSignUpEvent(group, value)
      .Static("FirebaseLoginEvent", &FirebaseUtils::FirebaseLoginEvent)
      .Static("FirebaseSignUpEvent", &FirebaseUtils::FirebaseSignUpEvent)
      // FirebaseUtils.FirebaseLogEvent(name, group, value: text or number)
      .Static("FirebaseLogEvent", [](const std::string& n, const std::string& g, const std::string& v) {
        FirebaseUtils::FirebaseLogEvent(n, g, v);
      })
      .Static("FirebaseLogEvent", [](const std::string& n, const std::string& g, double v) {
        if (v == static_cast<double>(static_cast<int>(v)))
          FirebaseUtils::FirebaseLogEvent(n, g, static_cast<int>(v));
        else
          FirebaseUtils::FirebaseLogEvent(n, g, static_cast<float>(v));
      })
      // FirebaseUtils.LogEvent(name, paramsJson), FirebaseCharge(price, currency), SetUserId(id),
      // FirebaseSubrise(topic)
      .Static("LogEvent", &FirebaseUtils::LogEvent)
      .Static("FirebaseCharge", &FirebaseUtils::FirebaseCharge)
      .Static("SetUserId", &FirebaseUtils::SetUserId)
      .Static("FirebaseSubrise", &FirebaseUtils::FirebaseSubrise)
      // FirebaseUtils.Instance:CreateDynamicLinkComponents(json) -> the description as a table
      .Method("CreateDynamicLinkComponents", &FirebaseUtils::CreateDynamicLinkComponents)
      // FirebaseUtils.Instance:CreateAndDisplayShortLinkAsync(json): answered as "OnCreateDeepLink"
      .Method("CreateAndDisplayShortLinkAsync", &FirebaseUtils::CreateAndDisplayShortLinkAsync);

  b.Class<AdjustToolKit>("AdjustToolKit")
      // AdjustToolKit.Instance (read-only); kit:Init(); kit:RecordEvent(token, paramsJson)
      .StaticGetter("Instance", &AdjustToolKit::Instance)
      .Method("Init", &AdjustToolKit::Init)
      .Method("RecordEvent", &AdjustToolKit::RecordEvent);

  b.Class<TalkingDataToolKit>("TalkingDataToolKit")
      // TalkingDataToolKit.Instance (read-only) and its operations (nothing before Init)
      .StaticGetter("Instance", &TalkingDataToolKit::Instance)
      .Method("Init", &TalkingDataToolKit::Init)
      .Method("RecordEventEventWithStr", &TalkingDataToolKit::RecordEventEventWithStr)
      .Method("RecordEvent", &TalkingDataToolKit::RecordEvent)
      .Method("OnEnd", &TalkingDataToolKit::OnEnd)
      .Method("OnRegister", &TalkingDataToolKit::OnRegister)
      .Method("OnLogin", &TalkingDataToolKit::OnLogin)
      .Method("OnAccountInfoChange", &TalkingDataToolKit::OnAccountInfoChange)
      .Method("OnLevelChange", &TalkingDataToolKit::OnLevelChange)
      .Method("OnPurchase", &TalkingDataToolKit::OnPurchase);

  b.Class<OnesignalUtil>("OnesignalUtil")
      // OnesignalUtil.Init(), SetExternalUserId(id), SendTag(tag, value), SendTags({tag = value})
      .Static("Init", &OnesignalUtil::Init)
      .Static("SetExternalUserId", &OnesignalUtil::SetExternalUserId)
      .Static("SendTag", &OnesignalUtil::SendTag)
      .Static("SendTags", &OnesignalUtil::SendTags);

  b.Class<UmengToolKit>("UmengToolKit")
      // UmengToolKit.Instance and its operations, which do nothing
      .StaticGetter("Instance", &UmengToolKit::Instance)
      .Method("Init", &UmengToolKit::Init)
      .Method("RecordEvent", &UmengToolKit::RecordEvent)
      .Method("RecordPurchaseEvent", [](UmengToolKit& k, double a, const std::string& c, int n) { k.RecordPurchaseEvent(a, c, n); })
      .Method("RecordPurchaseEvent",
              [](UmengToolKit& k, double a, const std::string& c, int n, double v) { k.RecordPurchaseEvent(a, c, n, v); })
      .Method("SetUserInfo", &UmengToolKit::SetUserInfo);

  b.Class<TopOnToolKit>("TopOnToolKit")
      // TopOnToolKit: ads that never load (HasAdReady false, CheckAdStatus "")
      .Static("Init", &TopOnToolKit::Init)
      .Static("InitRewardVideoCallBack", &TopOnToolKit::InitRewardVideoCallBack)
      .Static("LoadRewardedVideo", &TopOnToolKit::LoadRewardedVideo)
      .Static("ShowRewardedVideo", &TopOnToolKit::ShowRewardedVideo)
      .Static("HasAdReady", &TopOnToolKit::HasAdReady)
      .Static("CheckAdStatus", &TopOnToolKit::CheckAdStatus);

  b.Class<GameLogUtil>("GameLogUtil")
      // GameLogUtil.RootPath (write-only): the prefix of every file name
      .StaticSetter("RootPath", &GameLogUtil::set_RootPath)
      // GameLogUtil.Write(file, line), CloseLogFile(), GetFileLength(file) -> number
      .Static("Write", &GameLogUtil::Write)
      .Static("CloseLogFile", &GameLogUtil::CloseLogFile)
      .Static("GetFileLength", &GameLogUtil::GetFileLength)
      // GameLogUtil.SendFileToServer(id, url, account, path, field, start, end) -> boolean
      .Static("SendFileToServer", &GameLogUtil::SendFileToServer)
      // GameLogUtil.SendFileSegmentToServer(id, url, path, start, end, field) -> boolean
      .Static("SendFileSegmentToServer", &GameLogUtil::SendFileSegmentToServer)
      // plain file and folder operations
      .Static("FileMove", &GameLogUtil::FileMove)
      .Static("FileDelete", &GameLogUtil::FileDelete)
      .Static("FileExists", &GameLogUtil::FileExists)
      .Static("DirectoryCreate", &GameLogUtil::DirectoryCreate)
      .Static("DirectoryDelete", &GameLogUtil::DirectoryDelete)
      .Static("DirectoryExist", &GameLogUtil::DirectoryExist)
      .Static("DirectorySize", &GameLogUtil::DirectorySize);

  b.Class<ADLocalLog, engine::Behaviour>("ADLocalLog")
      // log:GetTimeInterval(day, year, month, day, hour, minute) -> found, startPos, endPos
      .Method("GetTimeInterval",
              [](ADLocalLog& log, const std::string& day, int y, int mo, int d, int h, int mi) {
                std::tm t{};
                t.tm_year = y - 1900;
                t.tm_mon = mo - 1;
                t.tm_mday = d;
                t.tm_hour = h;
                t.tm_min = mi;
                std::int64_t start = 0, end = 0;
                bool found = log.GetTimeInterval(day, t, start, end);
                return std::make_tuple(found, start, end);
              })
      // ADLocalLog.IsCanLog(), AddLog(line), GetFileLength(file)
      .Static("IsCanLog", &ADLocalLog::IsCanLog)
      .Static("AddLog", &ADLocalLog::AddLog)
      .Static("GetFileLength", &ADLocalLog::GetFileLength)
      // ADLocalLog.SendFileToServer(id, url, path, field), SendFileSegmentToServer(id, url, path, start, end, field)
      .Static("SendFileToServer", &ADLocalLog::SendFileToServer)
      .Static("SendFileSegmentToServer", &ADLocalLog::SendFileSegmentToServer)
      // ADLocalLog.SendSegmentLogFile(uid, unixSeconds)
      .Static("SendSegmentLogFile", &ADLocalLog::SendSegmentLogFile)
      // ADLocalLog.Instance, isEnable, logUrl
      .StaticProperty("Instance", [] { return ADLocalLog::Instance; }, [](ADLocalLog* l) { ADLocalLog::Instance = l; })
      .StaticField("isEnable", &ADLocalLog::isEnable)
      .StaticField("logUrl", &ADLocalLog::logUrl);

  b.Class<WWWFileUtil>("WWWFileUtil")
      // WWWFileUtil.Instance (read-only)
      .StaticGetter("Instance", &WWWFileUtil::Instance)
      // WWWFileUtil.DownloadText(url), DownloadTexture(url[, cachePath]), DownloadMP4(url, path)
      .Static("DownloadText", &WWWFileUtil::DownloadText)
      .Static("DownloadTexture", [](const std::string& url, const std::string& path) { WWWFileUtil::DownloadTexture(url, path); })
      .Static("DownloadTexture", [](const std::string& url) { WWWFileUtil::DownloadTexture(url, ""); })
      .Static("DownloadMP4", &WWWFileUtil::DownloadMP4)
      // WWWFileUtil.SetTextureFromCache(uiTexture, cachePath) -> boolean
      .Static("SetTextureFromCache", &WWWFileUtil::SetTextureFromCache)
      // util:RemoveDownloadCoroutine(url, stop): forgets (and stops) the download of url
      .Method("RemoveDownloadCoroutine", &WWWFileUtil::RemoveDownloadCoroutine)
      // util:IsTracked(url) -> boolean
      .Method("IsTracked", &WWWFileUtil::IsTracked);
  // WWWFileUtil.WWWRequestResult.NoStart (0), Downloading (1), Success (2), Error (3)
  b.BeginNamespace("WWWFileUtil");
  b.Enum<WWWFileUtil::WWWRequestResult>("WWWRequestResult")
      .Value("NoStart", WWWFileUtil::WWWRequestResult::NoStart)
      .Value("Downloading", WWWFileUtil::WWWRequestResult::Downloading)
      .Value("Success", WWWFileUtil::WWWRequestResult::Success)
      .Value("Error", WWWFileUtil::WWWRequestResult::Error);
  b.EndNamespace();
}

}  // namespace luabind
