// The hot-update flow run once by the update state before the scripts start: fetch the
// hot-update record, decide between a new app, a content update and nothing to do, ask the player
// where a choice is needed, bring the preload content up to date through VersionManager and
// LoadManager, store the new content revision and call the finish action. The static variants
// serve VersionManager's run-time content check.
//
// Two cases the flow itself leaves open are decided here: a version text that is not a list of
// integers takes the "netError" dialog (Retry / network detection) instead of ending the flow, and a
// content transfer that could not start for lack of network stores nothing; the flow goes on only
// once the player's Retry brought the content in.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/content/LoadManager.h"
#include "client/base/HotUpdateData.h"
#include "engine/core/Task.h"

namespace engine::net {
class WebRequest;
}

class UpdateManager {
 public:
  static UpdateManager& getInstance();
  // The hot-update record is a few hundred bytes; a body past this bound is refused.
  static constexpr std::uint64_t kHotUpdateRecordLimit = 64 * 1024;

  float downloadTotalSize = 0;  // MB still to download, set by the size check
  std::function<void()> updateFinish;
  bool mustUpdate = false;

  engine::Task HotUpdateHandle(std::function<void()> finishFunc);
  engine::Task RequestHotUpdateData();
  void OnFinishHotUpdateInfo(const std::shared_ptr<engine::net::WebRequest>& callBackWWW);
  void SkipHotUpdate();
  // Throw std::invalid_argument when a version text is not a list of integers.
  AppVersionState CheckGameVersion();
  AppVersionState CheckDataVersion();
  void AppVersionStateHandle(AppVersionState versionState);
  void AskDownloadNewApp(bool mustUpdate, std::function<void()> cancelEvent);
  void DownloadApk();
  void DownloadApp(const std::string& url);
  void OnFinishApk(const std::shared_ptr<engine::net::WebRequest>& www, const LoadManager::Args& args);
  engine::Task AskHotUpdate(bool _mustUpdate);
  engine::Task CheckResInfo();
  void CheckDownload();
  engine::Task HotUpdateDownLoad();
  engine::Task DownLoadRes(bool isRetry);
  void FinishOneRes(const LoadManager::Args& args);
  void UpdateRecord();

  static engine::Task RequestHotUpdateDataStatic();
  static void OnFinishHotUpdateInfoStatic(const std::shared_ptr<engine::net::WebRequest>& callBackWWW);
  static AppVersionState CheckDataVersionStatic();

  // Opening an address with the system and handing a package to the installer (the native layer
  // installs these), and the network detection view (NetWorkUtils' view unless replaced).
  static inline std::function<void(const std::string&)> openURL;
  static inline std::function<void(const std::string&)> installApk;
  static inline std::function<void(bool canSkip)> openNetworkDetection;

  // Forgets the instance (tests).
  static void Reset();

 private:
  static void Step(int n);
  static void RecordEvent(const std::string& name);
  static void OpenURL(const std::string& url);
  static void ReadRecord(const std::string& text, bool replaceVDic, bool useLocalRecord);
  void ShowNetError();
  // A failed content update: its reason logged, the "loadError" dialog (Retry / Skip or Exit).
  void UpdateFailed(const std::string& reason);
  // The dialog's Retry: the update again from the version list, after a pause that grows with the
  // failures in a row (engine clock).
  void RetryUpdate();
  engine::Task RetryAfter(double seconds);
  void ReportFailedFiles();
  // Gives up the update under way: the installed version runs.
  void SkipToInstalled();

 public:
  static constexpr double kFirstRetryPause = 2;   // seconds before the first retry
  static constexpr double kMaxRetryPause = 60;    // the longest pause between retries
  int failuresInARow = 0;
  double lastRetryPause = 0;
  // The retries whose pause has ended (the version list is asked for next), and the game time then.
  int retriesStarted = 0;
  double lastRetryStartedAt = 0;

 private:
  static inline std::unique_ptr<UpdateManager> instance_;
};
