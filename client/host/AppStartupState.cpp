/*
 * Decides at launch whether the app's writable storage must be prepared again, does so when
 * needed, and passes control to the next state. OnEnter queues one of two tasks; both read the
 * package's time stamp into appTimeStamp first, because the comparison with the stored stamp and
 * the record written later depend on it. In StartCheck the keep-or-clear decision is taken before
 * the preferences are wiped and travels to RecoverAppFile in keepDownloadedContent_. The new stamp
 * is recorded at the end, so a preparation cut short after a build change is repeated.
 */
#include "client/host/AppStartupState.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/content/VersionManager.h"
#include "client/base/AppConst.h"
#include "client/base/AppData.h"
#include "client/base/BuildSettings.h"
#include "client/base/CommonUtils.h"
#include "client/base/DateUtils.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/host/PokerClient.h"
#include "client/base/PokerConst.h"
#include "client/base/TaskRunner.h"
#include "client/base/Util.h"
#include "client/localization/Localizable.h"
#include "client/localization/MultiLanguageUtil.h"
#include "client/ui/PanelManager.h"
#include "client/ui/TipsManager.h"
#include "engine/core/Application.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Services.h"

namespace fs = std::filesystem;
using engine::Application;
using engine::RuntimePlatform;

namespace Brennic {

namespace {

bool OnAndroid() { return Application::platform() == RuntimePlatform::Android; }

// The package's built-in asset folder is read through a web GET on Android; our package is a plain
// folder, so its paths become file:// addresses there.
std::string AssetUrl(const std::string& path) {
  if (path.find("://") != std::string::npos) return path;
  return "file://" + path;
}

std::string Upper(std::string s) {
  // toupper is defined only for unsigned char values and EOF, so a negative char has to be cast
  // first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Replaces the first occurrence of each placeholder. {1} is searched for after a has been
// inserted, so a must not itself contain "{1}".
std::string Format(const std::string& pattern, const std::string& a, const std::string& b) {
  std::string out = pattern;
  auto put = [&](const std::string& key, const std::string& v) {
    if (auto at = out.find(key); at != std::string::npos) out.replace(at, key.size(), v);
  };
  put("{0}", a);
  put("{1}", b);
  return out;
}

void Quit() { PokerClient::QuitApplication(); }

void ReportStartupFailure(const std::string& what) {
  std::string text = "StartUp:" + DateUtils::NowText() + what;
  CommonUtils::ReportException("InitFaild", text, "AppStartupState");
  Logger::Error(what);
}

}  // namespace

AppStartupState::AppStartupState()
    : KelvoraFSMState(static_cast<uint32_t>(GameStateType::AppStartup), "AppStartup") {}

AppStartupState::~AppStartupState() { running_.Stop(); }

void AppStartupState::OnEnter(KelvoraFSMState*) {
  try {
    VersionManager::SetDownloadURL(BuildSettings::Current().bundlePlaceholderUrl + "Bundles/");
    PanelManager::getInstance().CreatePanel(PokerConst::LoadingViewPath, "Loading", false);
    // StartTest runs only when DebugMode is on and isLocalHotfix is off; the other combinations
    // take the full check.
    if (!Orrinet::AppConst::DebugMode || LocalHotfix::isLocalHotfix)
      running_ = TaskRunner::AddTask(StartCheck());
    else
      running_ = TaskRunner::AddTask(StartTest());
  } catch (const std::exception& e) {
    std::string text = "StartUp:" + DateUtils::NowText() + e.what();
    HostServices::StartFailed();
    TipsManager::Instance()->Push("InitFaild", text, Quit, Quit, "", "");
    CommonUtils::ReportException("InitFaild", text, "AppStartupState.OnEnter");
    Logger::Error(e.what());
  }
}

engine::Task AppStartupState::StartCheck() {
  co_await GetAppTimeStamp();
  int stored = PersistentDataMgr::GetInt(PokerConst::DeviceTimeStampKey, -1);
  // Preparation is skipped only when both tests pass. With a matching stamp but no language folder
  // the stamp key exists, so the downloaded content is cleared just as for a new build.
  if (!(stored == appTimeStamp && IsLanguageFolderComplete())) {
    // A new build (another stamp, or -1 after an interrupted preparation) starts from empty
    // content. A store without any stamp says nothing about the content: it may have been lost
    // or damaged under content that is still whole, which is then kept.
    keepDownloadedContent_ =
        !PersistentDataMgr::HasKey(PokerConst::DeviceTimeStampKey) && VersionManager::DownloadedContentVerifies();
    if (keepDownloadedContent_)
      Logger::Warning("AppStartupState: the preferences hold no build record, but the downloaded content checks out; "
                      "it is kept");
    engine::services::Social::LogAppEvent("qz_unzip_start");
    co_await CopyLanguageFile();
    // Must follow the keep decision above: this call deletes the stamp key and writes it again,
    // after which HasKey could no longer tell a lost store from a new build.
    co_await RecoverAppFile();
    engine::services::Social::LogAppEvent("qz_unzip_end");
  }
  PokerConst::EnsureConfigured();  // the region of this install, kept from now on
  PokerClient::Instance()->ChangeState(static_cast<uint32_t>(GameStateType::AppUpdate));
}

engine::Task AppStartupState::StartTest() {
  co_await GetAppTimeStamp();
  int stored = PersistentDataMgr::GetInt(PokerConst::DeviceTimeStampKey, -1);
  if (stored != appTimeStamp || !IsLanguageFolderComplete()) {
    co_await CopyLanguageFile();
    PokerClient::UpdateProgress(Localizable::GetGameStateStr(0), -1);
    PersistentDataMgr::SetInt(PokerConst::DeviceTimeStampKey, appTimeStamp);
  }
  PokerConst::EnsureConfigured();  // the region of this install, kept from now on
  // This path goes to AppRun without passing through AppUpdate, so the version manager is
  // initialised here; without an instance the step is skipped.
  if (auto* vm = VersionManager::Instance()) co_await vm->Init();
  PokerClient::Instance()->ChangeState(static_cast<uint32_t>(GameStateType::AppRun));
}

engine::Task AppStartupState::GetAppTimeStamp() {
  std::string path = Application::streamingAssetsPath() + "/AppVersion.txt";
  std::string content;
  if (OnAndroid()) {
    auto www = engine::net::WebRequest::Get(AssetUrl(path));
    co_await www->Send();
    // On a network error content stays empty, which the parser below rejects, so the fallback
    // stamp is used.
    if (!www->isNetworkError()) content = www->text();
  } else if (fs::exists(path)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    content = ss.str();
  }
  try {
    auto doc = nlohmann::json::parse(content);
    if (!doc.is_object()) throw std::runtime_error("AppVersion.txt is not a JSON object");
    if (auto it = doc.find("timestamp"); it != doc.end()) {
      if (!it->is_string()) throw std::runtime_error("AppVersion.txt: timestamp is not a text");
      const std::string text = it->get<std::string>();
      std::size_t used = 0;
      long long v = std::stoll(text, &used, 10);
      // stoll stops at the first character that is no digit: "123abc" gives used = 3 against a
      // size of 6 and is refused. 3000000000 parses as long long but exceeds INT32_MAX, so it is
      // refused too.
      if (used != text.size() || v < INT32_MIN || v > INT32_MAX)
        throw std::runtime_error("AppVersion.txt: timestamp is not a 32-bit decimal integer: " + text);
      appTimeStamp = static_cast<int32_t>(v);
    }
  } catch (const std::exception& e) {
    std::random_device rd;
    // The mask clears the sign bit, so the fallback lies in 0 to 2147483647 and cannot be -1, the
    // mark for no finished preparation. It will hardly ever equal the stored stamp, so the storage
    // is prepared again.
    appTimeStamp = static_cast<int32_t>(rd() & 0x7fffffffu);
    ReportStartupFailure(e.what());
  }
  co_await engine::NextFrame();
}

engine::Task AppStartupState::CopyLanguageFile() {
  const std::string raw = Application::streamingAssetsPath() + "/CSLanguage/";
  const std::string dir = Orrinet::Util::LanguageDirectory();
  co_await CopyRawAssetToPath(raw + PokerConst::SupportLanguageFileName, dir + PokerConst::SupportLanguageFileName);
  auto codes = MultiLanguageUtil::GetSupportLanguage();
  for (const auto& code : codes) {
    // Only the file name uses the upper-case code: "en" gives CSLocalizable_EN.txt in both
    // folders.
    const std::string up = Upper(code);
    co_await CopyRawAssetToPath(Format("{0}CSLocalizable_{1}.txt", raw, up), Format("{0}CSLocalizable_{1}.txt", dir, up));
  }
}

// The paths are taken by value so that the coroutine frame owns them across its suspensions.
// Failures are logged but not returned, so callers carry on with the next file.
engine::Task AppStartupState::CopyRawAssetToPath(std::string sourcePath, std::string desPath) {
  std::error_code ec;
  fs::path dest(desPath);
  if (dest.has_parent_path()) fs::create_directories(dest.parent_path(), ec);
  // Removing the old file first means that a failed copy leaves no file behind instead of a
  // previous build's text.
  fs::remove(dest, ec);
  if (OnAndroid()) {
    auto www = engine::net::WebRequest::Get(AssetUrl(sourcePath));
    co_await www->Send();
    // HTTP errors count as well as network errors; otherwise the body of an error reply would be
    // written as the language file.
    if (www->isNetworkError() || www->isHttpError()) {
      Logger::Log("ReleaseResources  file is wrong ::" + www->error());
      co_return;
    }
    const auto& bytes = www->data();
    std::ofstream out(desPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) Logger::Error("ReleaseResources  file is wrong ::" + desPath + ": write failed");
    co_await engine::NextFrame();
    co_return;
  }
  if (fs::exists(sourcePath)) {
    fs::copy_file(sourcePath, desPath, fs::copy_options::overwrite_existing, ec);
    if (ec) Logger::Error("[CopyRawAssetToPath] " + sourcePath + ": " + ec.message());
  } else {
    Logger::Warning("[CopyRawAssetToPath] \xE6\x89\xBE\xE4\xB8\x8D\xE5\x88\xB0\xE5\xBD\x93\xE5\x89\x8D\xE6\xBA\x90\xE6\x96\x87\xE4\xBB\xB6(" +
                    sourcePath + ")\xEF\xBC\x8C\xE5\xA4\x8D\xE5\x88\xB6\xE5\xA4\xB1\xE8\xB4\xA5");
  }
  co_await engine::EndOfFrame();
}

// True as soon as the folder exists; the files in it are not examined.
bool AppStartupState::IsLanguageFolderComplete() { return fs::exists(Orrinet::Util::LanguageDirectory()); }

engine::Task AppStartupState::RecoverAppFile() {
  // The saved login is held in locals across DeleteAll. Without an account key nothing is
  // restored, not even a telCode stored on its own.
  bool keep = PersistentDataMgr::HasKey(PersistentDataMgr::accountKey);
  std::string account, password, type, tel;
  if (keep) {
    account = PersistentDataMgr::GetString(PersistentDataMgr::accountKey);
    password = PersistentDataMgr::GetString(PersistentDataMgr::passwordKey);
    type = PersistentDataMgr::GetString(PersistentDataMgr::autoTypeKey);
    tel = PersistentDataMgr::GetString("telCode");
  }
  PersistentDataMgr::DeleteAll();
  if (keep) {
    PersistentDataMgr::SetString(PersistentDataMgr::accountKey, account);
    PersistentDataMgr::SetString(PersistentDataMgr::passwordKey, password);
    PersistentDataMgr::SetString(PersistentDataMgr::autoTypeKey, type);
    PersistentDataMgr::SetString("telCode", tel);
  }
  // The -1 is saved before any content is removed. If the app ends during the clearing, the next
  // launch finds a key that is present but does not match, so it prepares again and does not keep
  // the half-cleared content.
  PersistentDataMgr::SetInt(PokerConst::DeviceTimeStampKey, -1);
  PersistentDataMgr::Save();
  if (!keepDownloadedContent_) VersionManager::ClearDownloadData();
  co_await SaveAppVersionRecord();
}

engine::Task AppStartupState::SaveAppVersionRecord() {
  // Replaces the -1 and so marks the preparation as finished.
  PersistentDataMgr::SetInt(PokerConst::DeviceTimeStampKey, appTimeStamp);
  auto* channel = AppData::ChannelData();
  // AppUpdateState::OnEnter reads this revision back into the channel data; 0 stands for no
  // channel.
  PersistentDataMgr::SetInt(PokerConst::SvnVersionKey, channel ? channel->Svn : 0);
  PersistentDataMgr::Save();
  co_await engine::NextFrame();
}

}  // namespace Brennic
