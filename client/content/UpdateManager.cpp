/*
 * Runs the start-up update: it fetches the update record, compares versions, and then offers a new
 * app, downloads content or goes straight on. HotUpdateHandle is the entry; its result goes
 * through AppVersionStateHandle, which either calls updateFinish or starts AskHotUpdate,
 * CheckResInfo, CheckDownload and DownLoadRes in that order. Dialog buttons and tasks carry the
 * flow from step to step, so what must last between them sits in members such as updateFinish,
 * mustUpdate and downloadTotalSize. A new content version has to be committed before UpdateRecord
 * stores its revision; skipping it reverts the library instead.
 */
#include "client/content/UpdateManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "client/content/VersionManager.h"
#include "client/base/AppConst.h"
#include "client/base/AppData.h"
#include "client/base/CommonUtils.h"
#include "client/base/DateUtils.h"
#include "client/base/Logger.h"
#include "client/base/PersistentDataMgr.h"
#include "client/base/HostServices.h"
#include "client/base/PokerConst.h"
#include "client/base/TaskRunner.h"
#include "client/base/Util.h"
#include "client/localization/Localizable.h"
#include "client/net/http/KelvoraHttpClient.h"
#include "client/net/http/NetWorkUtils.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Services.h"

namespace fs = std::filesystem;

namespace {

using engine::Application;
using engine::NetworkReachability;

// Creates the manager on first need, on an object that outlives scene changes, so the steps below
// can call this without depending on who came first.
VersionManager* EnsureVersionManager() {
  if (auto* vm = VersionManager::Instance()) return vm;
  engine::GameObject* go = engine::GameObject::Create("VersionManager");
  engine::DontDestroyOnLoad(go);
  return go->AddComponent<VersionManager>();
}

void Quit() { Brennic::HostServices::QuitApplication(); }

std::string TwoDecimals(float v) {
  // Large enough for any finite float: the largest has 39 digits before the point, which makes 44
  // characters with sign, point, two decimals and the terminator.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

// Fetches the record through the HTTP client and waits for the request to end either way.
engine::Task FetchRecord(std::function<void(const std::shared_ptr<engine::net::WebRequest>&)> onSuccess) {
  // Cleared before the request so that a null afterwards means this fetch failed or its text could
  // not be read, not that an older record is still around.
  AppData::HotUpdateData = nullptr;
  Brennic::HostServices::UpdateProgress(Localizable::GetVersionCheckStr(1), -1);
  engine::services::Analytics::LogEvent("umeng", "qz_request_hot_update_info");
  auto www = engine::net::WebRequest::Get(Orrinet::Util::HotUpdateInfoUrl());
  www->set_maxResponseBytes(UpdateManager::kHotUpdateRecordLimit);  // a small record; a longer body is refused
  // Shared with both callbacks, so the flag stays valid for them even if this coroutine is
  // destroyed before the request ends.
  auto ended = std::make_shared<bool>(false);
  Brennic::Net::KelvoraHttpClient::getInstance()->request(
      www,
      [onSuccess, ended](const std::shared_ptr<engine::net::WebRequest>& w) {
        *ended = true;
        onSuccess(w);
      },
      [ended](const std::shared_ptr<engine::net::WebRequest>&) { *ended = true; });
  engine::WaitUntil wait([ended] { return *ended; });
  co_await wait;
}

}  // namespace

UpdateManager& UpdateManager::getInstance() {
  if (!instance_) instance_ = std::make_unique<UpdateManager>();
  return *instance_;
}

void UpdateManager::Reset() {
  instance_.reset();
  openURL = nullptr;
  installApk = nullptr;
  openNetworkDetection = nullptr;
}

void UpdateManager::Step(int n) { Brennic::HostServices::UpdateProgress(Localizable::GetVersionCheckStr(n), -1); }

void UpdateManager::RecordEvent(const std::string& name) { engine::services::Analytics::LogEvent("umeng", name); }

void UpdateManager::OpenURL(const std::string& url) {
  if (openURL) {
    openURL(url);
    return;
  }
  Logger::Log("OpenURL " + url);
  engine::services::ServiceJournal::Record({"system", "OpenURL", {{"url", url}}});
}

// ---------------------------------------------------------------- the record

engine::Task UpdateManager::RequestHotUpdateData() {
  engine::Task fetch = FetchRecord([this](const auto& w) { OnFinishHotUpdateInfo(w); });
  co_await std::move(fetch);
}

engine::Task UpdateManager::RequestHotUpdateDataStatic() {
  engine::Task fetch = FetchRecord([](const auto& w) { OnFinishHotUpdateInfoStatic(w); });
  co_await std::move(fetch);
}

// Parses the record and, during a local hotfix, applies one of two overrides: replaceVDic swaps
// only the download address, useLocalRecord swaps the whole record for a stored one. Exceptions
// are reported and not passed on, so callers must look at AppData::HotUpdateData for the outcome.
void UpdateManager::ReadRecord(const std::string& text, bool replaceVDic, bool useLocalRecord) {
  Step(4);
  try {
    AppData::HotUpdateData = std::make_shared<HotUpdateData>(HotUpdateData::FromJson(text));
    if (replaceVDic && LocalHotfix::isLocalHotfix) {
      std::string url = LocalHotfix::HotUpdateUrl();
      std::string escaped;
      // Only spaces are escaped: "a b" becomes "a%20b", and other characters go through as they
      // are.
      for (char c : url) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
      AppData::HotUpdateData->VDic = escaped;
    }
    if (useLocalRecord && LocalHotfix::isLocalHotfix) {
      std::string local = PersistentDataMgr::GetString(PokerConst::LocalHotUpdateVersionKey, "");
      // If the stored text does not parse, the exception comes before the assignment and the
      // record just fetched stays in place.
      if (!local.empty()) AppData::HotUpdateData = std::make_shared<HotUpdateData>(HotUpdateData::FromJson(local));
    }
    Logger::Log("AppData.HotUpdateData.CDir = " + AppData::HotUpdateData->VDic);
  } catch (const std::exception& e) {
    CommonUtils::ReportException("InitFaild", "OnFinishHotUpdateInfo='" + text + "', " + e.what(), "");
    Logger::Error(e.what());
  }
}

void UpdateManager::OnFinishHotUpdateInfo(const std::shared_ptr<engine::net::WebRequest>& callBackWWW) {
  ReadRecord(callBackWWW->text(), true, false);
}

void UpdateManager::OnFinishHotUpdateInfoStatic(const std::shared_ptr<engine::net::WebRequest>& callBackWWW) {
  ReadRecord(callBackWWW->text(), false, true);
}

// ---------------------------------------------------------------- the flow

void UpdateManager::ShowNetError() {
  Brennic::HostServices::StartFailed();
  Brennic::HostServices::ShowTips(
      "netError", Localizable::NetWorkError(),
      [] {
        // The instance is looked up when the button is pressed, not captured when the dialog
        // opens. Retry starts the whole flow again with the finish callback stored from the first
        // try.
        auto& self = getInstance();
        Brennic::TaskRunner::AddTask(self.HotUpdateHandle(self.updateFinish));
      },
      [] {
        if (openNetworkDetection) {
          openNetworkDetection(true);
        } else {
          Brennic::Net::NetWorkUtils::OpenNetworkDetection(true);
        }
      },
      Localizable::Retry(), Localizable::NetworkDetection);
}

engine::Task UpdateManager::HotUpdateHandle(std::function<void()> finishFunc) {
  // Stored because the flow ends in other tasks and dialog buttons, long after this coroutine may
  // have returned. The parameter is by value, so ShowNetError can pass this same member back in.
  updateFinish = std::move(finishFunc);
  co_await RequestHotUpdateData();
  if (!AppData::HotUpdateData) {
    ShowNetError();
    co_return;
  }
  VersionManager::SetDownloadURL(AppData::HotUpdateData->VDic);
  VersionManager* vm = EnsureVersionManager();
  co_await vm->Init();
  AppVersionState state;
  try {
    state = CheckGameVersion();
  } catch (const std::exception& e) {
    // A version text that is not a list of integers: the record is unusable, as if none came.
    Logger::Error(std::string("CheckGameVersion: ") + e.what());
    CommonUtils::ReportException("InitFaild", "Update:" + DateUtils::NowText() + e.what(), "");
    ShowNetError();
    co_return;
  }
  AppVersionStateHandle(state);
}

// The app version is judged before the content revision: below the minimum forces a new app, below
// the current one offers it, and above it ends the update. Only an equal version goes on to
// CheckDataVersion. Needs a record, which HotUpdateHandle has checked.
AppVersionState UpdateManager::CheckGameVersion() {
  Step(6);
  if (LocalHotfix::isLocalHotfix) return AppVersionState::MustHotUpdateData;
  const auto& record = *AppData::HotUpdateData;
  LocalChannelData* ch = AppData::ChannelData();
  std::string app = ch ? ch->Version : std::string();
  if (CommonUtils::CompareVersion(app, record.MinVersion) == -1) return AppVersionState::MustUpdateAPP;
  int cmp = CommonUtils::CompareVersion(app, record.Version);
  if (cmp == -1) return AppVersionState::HaveNewerApp;
  if (cmp == 1) return AppVersionState::NotHotUpdate;
  return CheckDataVersion();
}

namespace {

// With newest 100 and lowest 90, a local 100 needs nothing, 80 must update and 95 may update. A
// local 120 must update as well: a revision ahead of the server's is brought to the server's
// content. Equality is tested first, so it wins even if lowest is above newest.
AppVersionState DataRules(int local, int newest, int lowest) {
  if (local == newest) return AppVersionState::NotHotUpdate;
  if (local < lowest) return AppVersionState::MustHotUpdateData;
  if (local < newest) return AppVersionState::HaveNewerData;
  return AppVersionState::MustHotUpdateData;
}

int LocalRevision() {
  LocalChannelData* ch = AppData::ChannelData();
  // Without a channel record the revision is 0, which is below any positive minimum and so forces
  // an update.
  return ch ? ch->Svn : 0;
}

}  // namespace

AppVersionState UpdateManager::CheckDataVersion() {
  if (LocalHotfix::isLocalHotfix) return AppVersionState::MustHotUpdateData;
  if (!AppData::HotUpdateData) return AppVersionState::NotHotUpdate;
  return DataRules(LocalRevision(), AppData::HotUpdateData->SvnVersion, AppData::HotUpdateData->MinSvnVersion);
}

// Differs from CheckDataVersion in a local hotfix: there only the minimum counts, so with lowest
// 90 a local 80 must update and 95 needs nothing. A missing record is also tested before the
// hotfix, not after it.
AppVersionState UpdateManager::CheckDataVersionStatic() {
  if (!AppData::HotUpdateData) return AppVersionState::NotHotUpdate;
  const auto& r = *AppData::HotUpdateData;
  if (LocalHotfix::isLocalHotfix)
    return LocalRevision() < r.MinSvnVersion ? AppVersionState::MustHotUpdateData : AppVersionState::NotHotUpdate;
  return DataRules(LocalRevision(), r.SvnVersion, r.MinSvnVersion);
}

void UpdateManager::AppVersionStateHandle(AppVersionState versionState) {
  Step(7);
  switch (versionState) {
    case AppVersionState::MustUpdateAPP:
      AskDownloadNewApp(true, Quit);
      break;
    case AppVersionState::HaveNewerApp:
      // Declining the optional app does not end the update: the content rules are applied next and
      // their result comes back through this method.
      AskDownloadNewApp(false, [this] { AppVersionStateHandle(CheckDataVersion()); });
      break;
    case AppVersionState::MustHotUpdateData:
      Brennic::TaskRunner::AddTask(AskHotUpdate(true));
      break;
    case AppVersionState::HaveNewerData:
      Brennic::TaskRunner::AddTask(AskHotUpdate(false));
      break;
    case AppVersionState::NotHotUpdate:
      if (updateFinish) updateFinish();
      break;
  }
}

// ---------------------------------------------------------------- a new app

void UpdateManager::AskDownloadNewApp(bool mustUpdate, std::function<void()> cancelEvent) {
  auto confirm = [this, mustUpdate] {
    // Read when the button is pressed, so it is the record of that moment; without one the address
    // is empty.
    std::string url = AppData::HotUpdateData ? AppData::HotUpdateData->DownLoadURL : std::string();
    switch (Application::platform()) {
      case engine::RuntimePlatform::IPhonePlayer:
        OpenURL(url);
        Quit();
        break;
      case engine::RuntimePlatform::Android:
        if (Application::internetReachability() != NetworkReachability::ReachableViaCarrierDataNetwork) {
          DownloadApk();
        } else {
          Brennic::HostServices::ShowTips(
              "update", Localizable::DownLoadTips(), [this] { DownloadApk(); },
              [this, mustUpdate] {
                if (mustUpdate) {
                  Quit();
                } else {
                  DownloadApk();
                }
              },
              Localizable::UseFlow(), "");
        }
        break;
      case engine::RuntimePlatform::WindowsPlayer: {
        // One answer only: whichever button is taken opens the address and quits.
        auto go = [url] {
          OpenURL(url);
          Quit();
        };
        // One button (no confirm action): it opens the address and quits.
        Brennic::HostServices::ShowTips("PCUpdate", Localizable::PCConnectAdministrator(), nullptr, go, "", "");
        break;
      }
      default:
        break;
    }
  };
  Brennic::HostServices::ShowTips("UpdateApp", Localizable::NewVersionApp(), confirm, std::move(cancelEvent),
                                Localizable::GoDownLoad(), mustUpdate ? Localizable::ExitGame() : Localizable::Skip());
}

void UpdateManager::DownloadApk() {
  std::string url = AppData::HotUpdateData ? AppData::HotUpdateData->DownLoadURL : std::string();
  const std::string ext = ".apk";
  // The length test comes first because the subtraction would wrap around for a text shorter than
  // ".apk". The comparison is exact: an address ending in ".APK" or ".apk?x=1" is opened outside
  // the app instead.
  if (url.size() >= ext.size() && url.compare(url.size() - ext.size(), ext.size(), ext) == 0) {
    DownloadApp(url);
  } else {
    OpenURL(url);
    Quit();
  }
}

// Asks for the headers first because the progress display needs the total size before the download
// starts. A failure up to that point, including an unreadable length, throws into the one dialog
// below, whose Retry calls this method again.
void UpdateManager::DownloadApp(const std::string& url) {
  Brennic::HostServices::UpdateProgress("", -1);
  try {
    auto head = engine::net::WebRequest::Head(url);
    head->set_timeout(Brennic::Net::KelvoraHttpClient::kRequestTimeout);
    // Blocks until the answer is in. The wait is one longer than the request's own timeout, so the
    // request can end first and report its own error.
    if (!head->Wait(Brennic::Net::KelvoraHttpClient::kRequestTimeout + 1))
      throw std::runtime_error("no answer from " + url);
    if (head->result() != engine::net::WebRequest::Result::Success) throw std::runtime_error(head->error());
    auto length = head->GetResponseHeader("Content-Length");
    if (!length) throw std::runtime_error("no Content-Length from " + url);
    // 31457280 bytes give 30 MB. stoull throws when the header does not start with a number.
    float size = LoadManager::ToMB(static_cast<double>(std::stoull(*length)));
    Brennic::TaskRunner::AddTask(LoadManager::getInstance().ReLoadRes(
        url, nullptr, [this](const auto& www, const auto& args) { OnFinishApk(www, args); }, nullptr, size, size,
        false));
  } catch (const std::exception& e) {
    Brennic::HostServices::StartFailed();
    Brennic::HostServices::ShowTips(
        "loadError", e.what(), [this, url] { DownloadApp(url); }, Quit, Localizable::Retry(), "");
  }
}

void UpdateManager::OnFinishApk(const std::shared_ptr<engine::net::WebRequest>& www, const LoadManager::Args&) {
  std::string url = www->url();
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole text becomes the name.
  std::string name = url.substr(url.rfind('/') + 1);
  // The name comes from the server's address: one plain file name inside the apk folder.
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) name = "update.apk";
  fs::path dir = fs::path(Application::persistentDataPath()) / "apk";
  std::error_code ec;
  // The error is not examined here: if the folder is missing, the write below fails and is logged.
  fs::create_directories(dir, ec);
  std::string path = (dir / name).string();
  {
    // The inner block closes the file before its path is handed on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto& data = www->data();
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) {
      Logger::Error("OnFinishApk: cannot write " + path);
      return;
    }
  }
  Quit();
  if (installApk) {
    installApk(path);
  } else {
    engine::services::ServiceJournal::Record({"native", "InstallApk", {{"path", path}}});
  }
}

// ---------------------------------------------------------------- content

engine::Task UpdateManager::AskHotUpdate(bool _mustUpdate) {
  Step(8);
  // Kept for the later dialogs, where it decides between quitting and skipping, and for
  // RetryAfter, which passes it back in.
  mustUpdate = _mustUpdate;
  VersionManager* vm = EnsureVersionManager();
  co_await vm->CheckUpdateVersionWithProgress();
  // A list that failed fails the update when there is an installed version to fall back on; a
  // first install without any group configuration ends in the fatal dialog below instead.
  if (!VersionManager::lastCheckError.empty() &&
      bundlekit::Library::Get().Contains(VersionManager::GroupConfigPath)) {
    UpdateFailed(VersionManager::lastCheckError);
    co_return;
  }
  co_await vm->CheckUpdateGroupConfig();
  // Done after the group configuration has been checked and before the size is asked for, so the
  // download status is that of the version just listed.
  VersionManager::InitDownloadStatusAndCallBack();
  co_await CheckResInfo();
}

engine::Task UpdateManager::CheckResInfo() {
  Step(10);
  VersionManager* vm = EnsureVersionManager();
  engine::WaitForTask wait(VersionManager::GetPreloadResDownloadSize());
  co_await wait;
  try {
    // Thrown to reach the catch below, which also takes exceptions from CheckDownload; both end in
    // the abort dialog instead of escaping from the task.
    if (!vm->preloadResDownloadSize) throw std::runtime_error("no preload size: the group configuration is missing");
    downloadTotalSize = LoadManager::ToMB(static_cast<double>(vm->preloadResDownloadSize->bytesToDownload));
    CheckDownload();
  } catch (const std::exception& e) {
    Brennic::HostServices::AbortErrorHandler(Localizable::InitFaild + "9");
    CommonUtils::ReportException("InitFaild", "Update:" + DateUtils::NowText() + e.what(), "");
    Logger::Error(e.what());
  }
}

void UpdateManager::CheckDownload() {
  Step(11);
  if (downloadTotalSize > 0) {
    bool lan = Application::internetReachability() == NetworkReachability::ReachableViaLocalAreaNetwork;
    // On a local network any size starts without a question. Otherwise 4.9 MB starts at once and 5
    // MB asks first; having no network at all falls under the asking case too.
    if (lan || downloadTotalSize < 5) {
      Brennic::TaskRunner::AddTask(HotUpdateDownLoad());
    } else {
      Brennic::HostServices::ShowTips(
          "update", Localizable::GetHotUpgradeTips(TwoDecimals(downloadTotalSize)),
          [this] { Brennic::TaskRunner::AddTask(HotUpdateDownLoad()); },
          [this] {
            if (mustUpdate) {
              Quit();
            } else {
              SkipToInstalled();
            }
          },
          Localizable::Update(), mustUpdate ? Localizable::ExitGame() : Localizable::Skip());
    }
    return;
  }
  // Nothing has to be fetched, so the new version is complete already. The commit comes first
  // because UpdateRecord refuses to store a revision while the library's version is pending.
  bundlekit::Library::Get().CommitVersion();
  UpdateRecord();
  AppVersionStateHandle(AppVersionState::NotHotUpdate);
}

void UpdateManager::SkipToInstalled() {
  // Reverting comes before the status is set up again, so that the status describes the installed
  // content and not the list that was declined.
  bundlekit::Library::Get().RevertVersion();
  VersionManager::InitDownloadStatusAndCallBack();
  if (updateFinish) updateFinish();
}

// The common end of a failed version list and a failed transfer. It counts the failure for the
// pause in RetryUpdate; DownLoadRes sets the count back to 0 on success.
void UpdateManager::UpdateFailed(const std::string& reason) {
  ++failuresInARow;
  Logger::Error("UpdateManager: the content update failed: " + reason);
  Brennic::HostServices::StartFailed();
  Brennic::HostServices::ShowTips(
      "loadError", Localizable::UpgradeError(), [] { getInstance().RetryUpdate(); },
      [] {
        auto& self = getInstance();
        if (self.mustUpdate) {
          Quit();
        } else {
          self.SkipToInstalled();
        }
      },
      Localizable::Retry(), mustUpdate ? Localizable::ExitGame() : Localizable::Skip());
}

void UpdateManager::RetryUpdate() {
  double pause = kFirstRetryPause;
  // Doubles once for each failure after the first: the third in a row waits four times
  // kFirstRetryPause. The loop stops at the limit, and the min below cuts off what the last
  // doubling overshot.
  for (int i = 1; i < failuresInARow && pause < kMaxRetryPause; ++i) pause *= 2;
  pause = std::min(pause, kMaxRetryPause);
  lastRetryPause = pause;
  Logger::Log("UpdateManager: the update starts again from the version list in " + TwoDecimals(static_cast<float>(pause)) +
              " s (failure " + std::to_string(failuresInARow) + " in a row)");
  Brennic::TaskRunner::AddTask(RetryAfter(pause));
}

engine::Task UpdateManager::RetryAfter(double seconds) {
  // The end is fixed as a point in engine time, so the retry starts on the first check at or after
  // it.
  double until = engine::Time::timeAsDouble() + seconds;
  engine::WaitUntil wait([until] { return engine::Time::timeAsDouble() >= until; });
  co_await wait;
  ++retriesStarted;
  lastRetryStartedAt = engine::Time::timeAsDouble();
  // Starts again at the version list and not at the record, with the same demand as before; the
  // update record in AppData is not fetched anew.
  co_await AskHotUpdate(mustUpdate);
}

// Every failed file with its reason; a 404 for a file that the version list just fetched still
// names means the server lacks part of its own current version.
void UpdateManager::ReportFailedFiles() {
  // Must be read before a retry starts, since the next bundle task puts its own transfer here.
  auto transfer = LoadManager::getInstance().lastBundleTransfer;
  if (!transfer) return;
  auto& lib = bundlekit::Library::Get();
  bool listsCurrent = VersionManager::lastCheckError.empty();
  for (const auto& [name, why] : transfer->failures()) {
    const bundlekit::BundleEntry* b = lib.content().Bundle(name);
    // The space in front keeps a longer number such as "1404" from matching. After a failed list
    // check nothing is known about the current version, so the file gets the plain message.
    if (listsCurrent && b && why.find(" 404") != std::string::npos) {
      Logger::Error("UpdateManager: the content server answers 404 for " + name + "@" + b->md5 +
                    ", which its current version list (version " + std::to_string(lib.version()) + ") names");
    } else {
      Logger::Error("UpdateManager: " + name + ": " + why);
    }
  }
}

engine::Task UpdateManager::HotUpdateDownLoad() {
  Brennic::HostServices::UpdateProgress(Localizable::GetUpdateCheckStr(1), 0);
  co_await DownLoadRes(false);
}

engine::Task UpdateManager::DownLoadRes(bool isRetry) {
  VersionManager* vm = EnsureVersionManager();
  // Without a known size this is an empty list, so the trace loop below does nothing.
  bundlekit::DownloadSize size = vm->preloadResDownloadSize.value_or(bundlekit::DownloadSize{});
  for (const auto& item : size.items)
    Logger::Trace(item.name + " " + TwoDecimals(static_cast<float>(item.size / 1024.0)) + "KB");
  // Set by whichever task brings the transfer to success: this one, a retry after a failure, or
  // the fresh transfer the no-network dialog's Retry starts. Until then nothing is recorded.
  auto complete = std::make_shared<bool>(false);
  // Both flags are shared with the callbacks, which may run from another task, so they do not
  // depend on this coroutine's frame.
  auto failed = std::make_shared<bool>(false);
  LoadManager::BundleFinish onFinish = [this, complete](const LoadManager::Args& args) {
    FinishOneRes(args);
    *complete = true;
  };
  // A failed transfer ends this try: the update's own dialog offers the retry, which reads the
  // version list again (the files it names may have changed meanwhile).
  LoadManager::ErrorEvent onError = [failed] { *failed = true; };
  // A total of 0.05 MB or less is passed as -1, so 0.04 shows no size text and 0.06 does.
  engine::TaskHandle transfer = Brennic::TaskRunner::AddTask(LoadManager::getInstance().BundleReLoadRes(
      bundlekit::Library::Get().downloadDataPath(), size, nullptr, onFinish, onError,
      downloadTotalSize > 0.05f ? downloadTotalSize : -1, isRetry, nullptr));
  // Waits on the flags and not on the task, because a bundle task whose transfer failed does not
  // end by itself.
  engine::WaitUntil wait([complete, failed] { return *complete || *failed; });
  co_await wait;
  if (!*complete) {
    // Stopped so that it does not go on waiting for a success beside the new transfer that a retry
    // from UpdateFailed will start.
    transfer.Stop();
    auto t = LoadManager::getInstance().lastBundleTransfer;
    ReportFailedFiles();
    UpdateFailed("content files: " + (t ? t->error() : std::string("the transfer failed")));
    co_return;
  }
  failuresInARow = 0;
  // The order matters: the commit makes the version current, the status is then built from it, and
  // only then may UpdateRecord store the revision. updateFinish comes last so that the game starts
  // on the finished state.
  bundlekit::Library::Get().CommitVersion();
  VersionManager::InitDownloadStatusAndCallBack();
  UpdateRecord();
  if (updateFinish) updateFinish();
}

void UpdateManager::FinishOneRes(const LoadManager::Args&) {}

void UpdateManager::UpdateRecord() {
  if (!AppData::HotUpdateData) return;
  // Only a version whose lists all arrived and whose content is in place is recorded.
  if (!VersionManager::lastCheckError.empty() || bundlekit::Library::Get().versionPending()) {
    Logger::Warning("UpdateManager: revision " + std::to_string(AppData::HotUpdateData->SvnVersion) +
                    " is not recorded: its content is not complete");
    return;
  }
  PersistentDataMgr::SetInt(PokerConst::SvnVersionKey, AppData::HotUpdateData->SvnVersion);
  // The revision in memory is taken from what was just stored, so the next CheckDataVersion in
  // this run compares with the new value.
  if (LocalChannelData* ch = AppData::ChannelData()) ch->Svn = PersistentDataMgr::GetInt(PokerConst::SvnVersionKey, 0);
}

void UpdateManager::SkipHotUpdate() {
  Step(5);
  // A default record and not null, since a null pointer is what the flow takes for a failed fetch.
  AppData::HotUpdateData = std::make_shared<HotUpdateData>();
  RecordEvent("qz_skip_hot_update");
  PersistentDataMgr::DeleteKey(PokerConst::HotUpdateURLProtocolKey);
  PersistentDataMgr::DeleteKey(PokerConst::HotUpdateURLHostKey);
  PersistentDataMgr::DeleteKey(PokerConst::HotUpdateURLPathKey);
  PersistentDataMgr::DeleteKey(PokerConst::HotUpdateURLValidCount);
  // Drops a version that was listed but not committed, so the game goes on with the installed
  // content.
  bundlekit::Library::Get().RevertVersion();
  if (updateFinish) updateFinish();
}
