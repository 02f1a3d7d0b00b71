// The host's settings, records and helpers in the global table: AppData and its records, the
// file and text helpers, the log, the preference store and the names of content files and keys.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "client/base/AppData.h"
#include "client/base/CommonUtils.h"
#include "client/base/DateUtils.h"
#include "client/base/HotUpdateData.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/base/PokerConst.h"
#include "client/scripthost/LuaBinds.h"

namespace luabind {
namespace {

void RegisterRecords(engine::lua::Binder& b) {
  b.Class<LocalChannelData>("LocalChannelData")
      // LocalChannelData.New()
      .Constructor<>()
      // data.ChannelID, Version, Branch, AppName: text; Svn, LuaSvnVersion, ModuleCtl: number;
      // LuaVersion: number
      .Field("ChannelID", &LocalChannelData::ChannelID)
      .Field("Version", &LocalChannelData::Version)
      .Field("Branch", &LocalChannelData::Branch)
      .Field("Svn", &LocalChannelData::Svn)
      .Field("LuaVersion", &LocalChannelData::LuaVersion)
      .Field("LuaSvnVersion", &LocalChannelData::LuaSvnVersion)
      .Field("ModuleCtl", &LocalChannelData::ModuleCtl)
      .Field("AppName", &LocalChannelData::AppName)
      // data:ToString() -> the record as the JSON object it is read from
      .Method("ToString", [](const LocalChannelData& d) {
        nlohmann::ordered_json j;
        j["ChannelID"] = d.ChannelID;
        j["Version"] = d.Version;
        j["Branch"] = d.Branch;
        j["Svn"] = d.Svn;
        j["LuaVersion"] = d.LuaVersion;
        j["LuaSvnVersion"] = d.LuaSvnVersion;
        j["ModuleCtl"] = d.ModuleCtl;
        j["AppName"] = d.AppName;
        return j.dump();
      });

  b.Class<HotUpdateData>("HotUpdateData")
      // HotUpdateData.New()
      .Constructor<>()
      // rec.MinVersion, Version, DownLoadURL, ServerURL, BDicPath, VDic: text;
      // rec.MinSvnVersion, SvnVersion: number
      .Field("MinVersion", &HotUpdateData::MinVersion)
      .Field("Version", &HotUpdateData::Version)
      .Field("MinSvnVersion", &HotUpdateData::MinSvnVersion)
      .Field("SvnVersion", &HotUpdateData::SvnVersion)
      .Field("DownLoadURL", &HotUpdateData::DownLoadURL)
      .Field("ServerURL", &HotUpdateData::ServerURL)
      .Field("BDicPath", &HotUpdateData::BDicPath)
      .Field("VDic", &HotUpdateData::VDic)
      // rec:ToString(), rec:GetBundlePath(), rec:GetVersionsPath() -> text
      .Method("ToString", &HotUpdateData::ToString)
      .Method("GetBundlePath", &HotUpdateData::GetBundlePath)
      .Method("GetVersionsPath", [](const HotUpdateData& d) { return d.GetVersionsPath(); });

  b.Class<AppData>("AppData")
      // AppData.New()
      .Constructor<>()
      // AppData.HotUpdateData: HotUpdateData or nil
      .StaticField("HotUpdateData", &AppData::HotUpdateData)
      // AppData.ChannelData: LocalChannelData (loaded on first read); nil makes the next read load it
      .StaticProperty(
          "ChannelData", [] { return AppData::ChannelData(); },
          [](const LocalChannelData* d) {
            AppData::SetChannelData(d ? std::make_unique<LocalChannelData>(*d) : nullptr);
          });
}

void RegisterHelpers(engine::lua::Binder& b) {
  b.Class<CommonUtils>("CommonUtils")
      // CommonUtils.New()
      .Constructor<>()
      // CommonUtils.SaveToFile(file, key, val), SaveKeyFile(file, key, val), GetByFile(file, key, default)
      // -> text, DelByFile(file, key): a file holding a JSON object of texts
      .Static("SaveToFile", &CommonUtils::SaveToFile)
      .Static("SaveKeyFile", &CommonUtils::SaveKeyFile)
      .Static("GetByFile", &CommonUtils::GetByFile)
      .Static("DelByFile", &CommonUtils::DelByFile)
      // CommonUtils.SaveFileContent(file, text), GetFileContent(file) -> text
      .Static("SaveFileContent", &CommonUtils::SaveFileContent)
      .Static("GetFileContent", &CommonUtils::GetFileContent)
      // CommonUtils.GetKeyCodeNum(name) -> number (-1: unknown)
      .Static("GetKeyCodeNum", &CommonUtils::GetKeyCodeNum)
      // CommonUtils.TransformNetSpeedStr(bytes, seconds) -> text
      .Static("TransformNetSpeedStr", &CommonUtils::TransformNetSpeedStr)
      // CommonUtils.CompareVersion(a, b) -> 1, 0 or -1
      .Static("CompareVersion", &CommonUtils::CompareVersion)
      // CommonUtils.EscapeURL(text) -> text
      .Static("EscapeURL", &CommonUtils::EscapeURL)
      // CommonUtils.GetPlayerInfo(file, id, key, default) -> text; SavePlayerInfo(file, id, key, value)
      .Static("GetPlayerInfo", &CommonUtils::GetPlayerInfo)
      .Static("SavePlayerInfo", &CommonUtils::SavePlayerInfo)
      // CommonUtils.CreateMD5Hash(text) -> hex
      .Static("CreateMD5Hash", &CommonUtils::CreateMD5Hash)
      // CommonUtils.IsWifiConnect() -> boolean
      .Static("IsWifiConnect", &CommonUtils::IsWifiConnect)
      // CommonUtils.ReportException(name, message, stack)
      .Static("ReportException", &CommonUtils::ReportException);

  b.Class<DateUtils>("DateUtils")
      // DateUtils.New()
      .Constructor<>()
      // DateUtils.TimeStamp2YMD(seconds, withYear, culture), TimeStamp2ShortDate(seconds, culture),
      // GetMonthNames(culture) -> text
      .Static("TimeStamp2YMD", &DateUtils::TimeStamp2YMD)
      .Static("TimeStamp2ShortDate", &DateUtils::TimeStamp2ShortDate)
      .Static("GetMonthNames", &DateUtils::GetMonthNames);

  // LogLevel.DebugLevel .. LogLevel.None
  b.Enum<LogLevel>("LogLevel")
      .Value("DebugLevel", LogLevel::DebugLevel)
      .Value("InformationLevel", LogLevel::InformationLevel)
      .Value("WarningLevel", LogLevel::WarningLevel)
      .Value("ErrorLevel", LogLevel::ErrorLevel)
      .Value("FatalLevel", LogLevel::FatalLevel)
      .Value("None", LogLevel::None);
  b.Class<Logger>("Logger")
      // Logger.New()
      .Constructor<>()
      // Logger.Trace(text), Log, Infor, Warning, Error, Fatal
      .Static("Trace", [](const std::string& m) { Logger::Trace(m); })
      .Static("Log", [](const std::string& m) { Logger::Log(m); })
      .Static("Infor", [](const std::string& m) { Logger::Infor(m); })
      .Static("Warning", [](const std::string& m) { Logger::Warning(m); })
      .Static("Error", [](const std::string& m) { Logger::Error(m); })
      .Static("Fatal", [](const std::string& m) { Logger::Fatal(m); })
      // Logger.Level: LogLevel
      .StaticProperty("Level", [] { return Logger::GetLevel(); }, [](LogLevel l) { Logger::SetLevel(l); });

  using P = PersistentDataMgr;
  b.Class<P>("PersistentDataMgr")
      // PersistentDataMgr.New()
      .Constructor<>()
      // PersistentDataMgr.DeleteAll(), DeleteKey(key), HasKey(key) -> boolean, Save()
      .Static("DeleteAll", &P::DeleteAll)
      .Static("DeleteKey", &P::DeleteKey)
      .Static("HasKey", &P::HasKey)
      .Static("Save", &P::Save)
      // PersistentDataMgr.GetFloat(key[, default]), GetInt(key[, default]), GetString(key[, default])
      .Static("GetFloat", [](const std::string& k, float d) { return P::GetFloat(k, d); })
      .Static("GetFloat", [](const std::string& k) { return P::GetFloat(k); })
      .Static("GetInt", [](const std::string& k, int d) { return P::GetInt(k, d); })
      .Static("GetInt", [](const std::string& k) { return P::GetInt(k); })
      .Static("GetString", [](const std::string& k, const std::string& d) { return P::GetString(k, d); })
      .Static("GetString", [](const std::string& k) { return P::GetString(k); })
      // PersistentDataMgr.SetFloat(key, v), SetInt(key, v), SetString(key, v)
      .Static("SetFloat", &P::SetFloat)
      .Static("SetInt", &P::SetInt)
      .Static("SetString", &P::SetString)
      // PersistentDataMgr.autoTypeKey, accountKey, passwordKey: text
      .StaticField("autoTypeKey", &P::autoTypeKey)
      .StaticField("accountKey", &P::accountKey)
      .StaticField("passwordKey", &P::passwordKey);

  b.Class<PokerConst>("PokerConst")
      // PokerConst.New()
      .Constructor<>()
      // PokerConst.GetServerCode() -> "pt", "es", ...; IsSupportASTC() -> boolean
      .Static("GetServerCode", &PokerConst::GetServerCode)
      .Static("IsSupportASTC", &PokerConst::IsSupportASTC)
      // PokerConst.<name>: text, one per content file, bundle, view template and key name
      .StaticField("SvnVersionKey", &PokerConst::SvnVersionKey)
      .StaticField("HotUpdateInfoFile", &PokerConst::HotUpdateInfoFile)
      .StaticField("ServerInfoBundleName", &PokerConst::ServerInfoBundleName)
      .StaticField("LocalInfoBundleName", &PokerConst::LocalInfoBundleName)
      .StaticField("LocalFileVersionName", &PokerConst::LocalFileVersionName)
      .StaticField("LanguageBundleName", &PokerConst::LanguageBundleName)
      .StaticField("CSLanguageZipName", &PokerConst::CSLanguageZipName)
      .StaticField("SupportLanguage", &PokerConst::SupportLanguage)
      .StaticField("SupportLanguageFileName", &PokerConst::SupportLanguageFileName)
      .StaticField("CSLanguageVersionFileName", &PokerConst::CSLanguageVersionFileName)
      .StaticField("SupportLanguageBundleName", &PokerConst::SupportLanguageBundleName)
      .StaticField("PrefabLabelLanguage", &PokerConst::PrefabLabelLanguage)
      .StaticField("PrefabLabelLanguageBundleName", &PokerConst::PrefabLabelLanguageBundleName)
      .StaticField("DeviceTimeStampKey", &PokerConst::DeviceTimeStampKey)
      .StaticField("RunningKey", &PokerConst::RunningKey)
      .StaticField("LoadingViewPath", &PokerConst::LoadingViewPath)
      .StaticField("TipsViewPath", &PokerConst::TipsViewPath)
      .StaticField("NetDetectionViewPath", &PokerConst::NetDetectionViewPath)
      .StaticField("CSLanguageVersionKey", &PokerConst::CSLanguageVersionKey)
      .StaticField("HotUpdateURLProtocolKey", &PokerConst::HotUpdateURLProtocolKey)
      .StaticField("HotUpdateURLHostKey", &PokerConst::HotUpdateURLHostKey)
      .StaticField("HotUpdateURLPathKey", &PokerConst::HotUpdateURLPathKey)
      .StaticField("HotUpdateURLValidCount", &PokerConst::HotUpdateURLValidCount)
      .StaticField("LocalHotUpdateVersionKey", &PokerConst::LocalHotUpdateVersionKey)
      .StaticField("HotUpdateURLProtocol", &PokerConst::HotUpdateURLProtocol)
      .StaticField("HotUpdateURLHost", &PokerConst::HotUpdateURLHost)
      .StaticField("HotUpdateURLPath", &PokerConst::HotUpdateURLPath)
      .StaticField("CDNHotUpdateURL", &PokerConst::CDNHotUpdateURL);
}

}  // namespace

void RegisterSettings(engine::lua::Binder& b) {
  RegisterRecords(b);
  RegisterHelpers(b);
}

}  // namespace luabind
