/*
 * Drives bundlekit's content library for the scripts and the scene: it updates the version lists,
 * keeps a status for each group of assets, downloads groups and loads assets. Init starts the
 * library, reads the group table into groupMap and fills downloadGroup, the map the progress
 * queries read. Download then queues a name, Update moves it to ProgressingGroup and starts
 * DownloadAsync, and Downloading follows the transfer and writes its result back. In downloadGroup
 * a missing entry or -1 means no usable status, 0 to 1 is a running fraction and 100 is complete.
 * Handles taken through Load collect in cached until UnloadAll releases them as one batch.
 */
#include "client/content/VersionManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "bundlekit/Store.h"
#include "client/content/LoadManager.h"
#include "client/content/PlayAnimation.h"
#include "client/content/ResourceManager.h"
#include "client/base/AppData.h"
#include "client/base/BuildSettings.h"
#include "client/base/Logger.h"
#include "client/base/HostServices.h"
#include "client/base/Util.h"
#include "client/localization/Localizable.h"
#include "client/localization/MultiLanguageUtil.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"
#include "engine/ui/TextureWidget.h"

namespace fs = std::filesystem;

namespace {

bundlekit::Library& Lib() { return bundlekit::Library::Get(); }

bool ContainsName(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

void EraseName(std::vector<std::string>& list, const std::string& name) {
  list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

std::string NotFoundText(const std::string& group) {
  return "read GroupInfoConfig.asset error. not found group = " + group;
}

// Clears a flag when the task holding it ends, also when it is stopped half-way.
struct ClearOnExit {
  // Held by reference, so the flag has to outlive the task; isChecking does because it is static.
  bool& flag;
  ~ClearOnExit() { flag = false; }
};

void ApplyLanguage(const std::string& path, engine::GameObject* go) {
  Brennic::ResourceManager::ApplyPlayerLanguage(path, go);
}

// Strips the marker as often as it occurs, 7 being its length: "Panel(Clone)(Clone)" becomes
// "Panel".
void RemoveClone(engine::GameObject* go) {
  std::string name = go->name();
  for (auto at = name.find("(Clone)"); at != std::string::npos; at = name.find("(Clone)")) name.erase(at, 7);
  go->set_name(name);
}

}  // namespace

VersionManager::VersionManager() = default;
VersionManager::~VersionManager() = default;

void VersionManager::RegisterType() { engine::ComponentRegistry::Register<VersionManager>("VersionManager"); }

void VersionManager::Awake() {
  instance_ = this;
  const auto& raw = BuildSettings::Current().raw;
  // A missing or non-integer setting keeps the default, and a negative one becomes 0, which means
  // a failed transfer is not retried at all.
  if (raw.is_object() && raw.contains("maxRetryTimes") && raw["maxRetryTimes"].is_number_integer())
    maxRetryTimes = std::max(0, raw["maxRetryTimes"].get<int>());
}

void VersionManager::OnDestroy() {
  // The test keeps a component that is destroyed late from clearing an instance that a newer Awake
  // has already put in its place.
  if (instance_.get() == this) instance_.reset();
}

// These values are static and outlive the component, so a new start within the same process would
// otherwise see the old groups, queues and callbacks. Members of the instance, such as
// downloadGroup and cached, are not touched here.
void VersionManager::ResetStatics() {
  groupMap.clear();
  PreparedGroup.clear();
  ProgressingGroup.clear();
  maxDownloadGroup = 1;
  isChecking = false;
  lastCheckError.clear();
  InitCallBack.Clear();
  appName.clear();
  groupRetryTimes.clear();
  callBackToLua = nullptr;
  requestHotUpdateData = nullptr;
  mustHotUpdateData = nullptr;
  runTimeCheck_ = {};
  instance_.reset();
}

// ---------------------------------------------------------------- initialization and checks

engine::Task VersionManager::Init() {
  std::string name;
  if (auto* channel = AppData::ChannelData()) name = channel->AppName;
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  // "My Game" ends up as "mygame", the form GetRealAssetPath hands to AppVariantPath. The unsigned
  // char parameter matters because tolower is undefined for negative char values.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  appName = name;
  co_await InitVEngine();
  // GetDownloadData and SaveDownloadData do nothing while this path is empty.
  downloadStatusFile = Lib().downloadDataPath() + "/DownloadStatus.txt";
}

engine::Task VersionManager::InitVEngine() {
  auto& lib = Lib();
  lib.SetVerifyByHash(true);
  // Simultaneous connections per host: the web layer puts no limit of its own on them.
  Logger::Log("初始化版本文件，清单文件");
  auto init = lib.Initialize();
  if (!init) {
    Logger::Log("初始化版本文件失败");
  } else {
    engine::WaitUntil wait1([init] { return init->isDone(); });
    co_await wait1;
  }
  // Runs even when the library could not be started, so the scripts still get their
  // DownloadInitFinish event. The group table has to come first, since the status pass walks
  // groupMap.
  ReloadGroupInfo();
  InitDownloadStatusAndCallBack();
}

void VersionManager::SetDownloadURL(const std::string& downloadURL) { Lib().SetDownloadUrl(downloadURL); }
std::string VersionManager::GetDownloadURL() { return Lib().downloadDataPath(); }
void VersionManager::SetOfflineMode(bool isOffline) { Lib().SetOffline(isOffline); }

// The task belongs to the instance, so without one there is nothing to run it and an empty handle
// comes back.
engine::TaskHandle VersionManager::UpdateVersionAsync() {
  auto* self = Instance();
  if (!self) {
    Logger::Error("VersionManager is not in the scene");
    return {};
  }
  return self->StartTask(self->CheckUpdateVersion());
}

engine::Task VersionManager::CheckUpdateVersion() { return CheckVersionTask(false); }
engine::Task VersionManager::CheckUpdateVersionWithProgress() { return CheckVersionTask(true); }

engine::Task VersionManager::CheckVersionTask(bool withProgress) {
  // Checks run one at a time: a second caller waits here until the first has cleared the flag,
  // then does a full check of its own.
  engine::WaitWhile wait2([] { return isChecking; });
  co_await wait2;
  isChecking = true;
  // Created after the wait, so a task stopped while still waiting cannot clear the flag of the
  // check that is running. From here on each co_return, and a stop half-way, releases the next
  // caller.
  ClearOnExit clear{isChecking};
  // A marker for a check under way. It stays if the task is stopped, and ReloadGroupInfo does not
  // report it as a failure.
  lastCheckError = "checking";
  auto check = Lib().CheckVersion();
  engine::WaitUntil wait3([check] { return check->isDone(); });
  co_await wait3;
  if (!check->ok()) {
    lastCheckError = check->error();
    Logger::Warning("Failed to update version information, please check the network status and try again. " +
                    lastCheckError);
    co_return;
  }
  // With nothing to fetch the transfer is skipped and the check counts as a success.
  if (check->bytesToDownload() > 0) {
    auto transfer = check->StartTransfer();
    if (withProgress) {
      // Progress is a fraction, so the amount shown is derived from it: at 0.25 of a 10 MB total
      // the text is built from 2.5 and 10.
      transfer->updated.Add([](const bundlekit::Transfer& t) {
        float total = LoadManager::ToMB(static_cast<double>(t.totalBytes()));
        float progress = t.progress();
        Brennic::HostServices::UpdateProgress(Localizable::GetGameStateStr(0), progress, true,
                                    LoadManager::SizeText(progress * total, total),
                                    LoadManager::TransformNetSpeedStr(LoadManager::ToMB(Lib().Bandwidth()), 1));
      });
    }
    engine::WaitUntil wait4([transfer] { return transfer->isDone(); });
    co_await wait4;
    if (withProgress) transfer->updated.Clear();
    if (transfer->status() != bundlekit::TransferStatus::Success) {
      lastCheckError = "manifests: " + transfer->error();
      Logger::Warning("Failed to update version information: " + lastCheckError);
      co_return;
    }
  }
  // Reached only when the check and any transfer it needed succeeded, so an empty lastCheckError
  // means the last check went through.
  lastCheckError.clear();
}

// Fetches just the group table, and only if some of it is not yet on the device. On a failed
// transfer it returns before the reload, so the groups already known stay in use.
engine::Task VersionManager::CheckUpdateGroupConfig() {
  auto size = Lib().MeasureAssets({GroupConfigPath});
  if (size.bytesToDownload > 0) {
    auto transfer = Lib().Download(size);
    engine::WaitUntil wait5([transfer] { return transfer->isDone(); });
    co_await wait5;
    if (transfer->status() != bundlekit::TransferStatus::Success) {
      Logger::Warning("Failed to update GroupInfoConfig, please check the network status and try again. " +
                      transfer->error());
      co_return;
    }
  }
  ReloadGroupInfo();
}

// Each failure returns before anything is changed, so an earlier groupInfo and groupMap survive a
// missing or unreadable table.
void VersionManager::ReloadGroupInfo() {
  auto& lib = Lib();
  if (!lib.Contains(GroupConfigPath)) {
    Logger::Error("GroupInfoConfig.asset not found (content version " + std::to_string(lib.version()) +
                  (lastCheckError.empty() || lastCheckError == "checking" ? std::string()
                                                                          : "; the update failed: " + lastCheckError) +
                  ")");
    return;
  }
  auto handle = lib.Load(GroupConfigPath, bundlekit::AssetType::Text);
  if (!handle) {
    Logger::Error("GroupInfoConfig.asset load failed");
    return;
  }
  auto info = GroupInfo::Parse(handle->text());
  lib.Release(handle);
  if (!info) {
    Logger::Error("GroupInfoConfig.asset is not a correct text format");
    return;
  }
  // The instance gets its own copy of the table; groupMap is static and is filled even when there
  // is no instance.
  if (auto* self = Instance()) self->groupInfo = info->Clone();
  for (const auto& g : info->allGroup) {
    // Adds new names only. A group already in the map keeps the config it was first given, and its
    // retry count is kept too, so a repeated reload does not disturb a download in progress.
    if (groupMap.find(g.GroupName) == groupMap.end()) groupMap.emplace(std::string(g.GroupName), GroupInfo::GroupAssetConfig(g));
    groupRetryTimes.try_emplace(g.GroupName, 0);
  }
}

void VersionManager::InitDownloadStatus() {
  std::vector<std::string> all;
  for (const auto& [name, cfg] : groupMap) all.push_back(name);
  RefreshDownloadStatus(all);
}

void VersionManager::RefreshDownloadStatus(const std::vector<std::string>& groups) {
  auto* self = Instance();
  if (!self) return;
  auto& lib = Lib();
  for (const auto& group : groups) {
    // Stays true for a group that has no bundles, which is therefore recorded as complete.
    bool complete = true;
    for (const auto& bundle : lib.BundlesOfGroups({group})) {
      if (!lib.IsBundlePresent(bundle)) {
        complete = false;
        break;
      }
    }
    auto it = self->downloadGroup.find(group);
    if (complete) {
      self->downloadGroup[group] = 100;
    } else if (it != self->downloadGroup.end() && it->second == 100) {
      // Only an outdated 100 is dropped, after which GetDownloadProgress gives -1. A running
      // fraction, a queued 0 or a failure's -1 is left alone, because the download code owns those
      // values.
      self->downloadGroup.erase(it);
    }
  }
}

void VersionManager::InitDownloadStatusAndCallBack() {
  InitDownloadStatus();
  DownloadInitFinishCallBackToLua();
}

void VersionManager::DownloadInitFinishCallBackToLua() {
  std::map<std::string, std::string> event{{"Method", "DownloadInitFinish"}};
  // The native bridge (installed by the host's set-up) raises it as a native event: scripts
  // registered for "DownloadInitFinish" get the whole message as their one argument.
  if (callBackToLua)
    callBackToLua(event);
  else
    Logger::Warning("DownloadInitFinish: no native bridge installed; the scripts are not told");
}

// The result is not returned but left in preloadResDownloadSize, so a caller has to wait for the
// task before reading it.
engine::TaskHandle VersionManager::GetPreloadResDownloadSize() {
  auto* self = Instance();
  if (!self) return {};
  return self->StartTask(self->GetPreloadResDownloadSizeAsync());
}

engine::Task VersionManager::GetPreloadResDownloadSizeAsync() {
  if (!groupInfo) {
    Logger::Error("groupInfo is null,check GroupInfoConfig.asset!");
    co_return;
  }
  std::vector<std::string> assets;
  // A complete package measures an empty list. Otherwise the assets of the preload groups are
  // joined by the single preload assets, skipping paths already present so that none is listed
  // twice.
  if (!groupInfo->isCompletePkg) {
    assets = Lib().AssetPathsOfGroups(groupInfo->preloadGroup);
    for (const auto& a : groupInfo->preloadAsset)
      if (!ContainsName(assets, a)) assets.push_back(a);
  }
  preloadResDownloadSize = Lib().MeasureAssets(assets);
}

void VersionManager::CheckHotUpdateStateInRunTime(bool /*considerSvnCtrl*/) {
  auto* self = Instance();
  if (!self) return;
  // A new request replaces the check still running, so two run-time checks do not go on side by
  // side.
  runTimeCheck_.Stop();
  runTimeCheck_ = self->StartTask(self->IECheckHotUpdateStateInRunTime());
}

engine::Task VersionManager::IECheckHotUpdateStateInRunTime() {
  // Both hooks are installed from outside; with either one absent the check ends with a warning
  // and no content is touched.
  if (!requestHotUpdateData || !mustHotUpdateData) {
    Logger::Warning("VersionManager.CheckHotUpdateStateInRunTime: no hot-update check is installed");
    co_return;
  }
  co_await requestHotUpdateData();
  // Asked only after the request has ended, because the decision depends on the record that the
  // request brings in.
  bool must = mustHotUpdateData();
  if (!AppData::HotUpdateData || !must) co_return;
  auto update = UpdateVersionAsync();
  engine::WaitForTask wait6(update);
  co_await wait6;
  // The new version lists may name bundles that are not on the device yet. Refreshing first takes
  // the 100 away from such groups; HandleAutoDownload would otherwise take them for downloaded and
  // not queue them.
  InitDownloadStatusAndCallBack();
  HandleAutoDownload();
}

// ---------------------------------------------------------------- groups

bool VersionManager::HasGroup(const std::string& group) { return groupMap.find(group) != groupMap.end(); }

// An empty list counts as configured. The list form of IsDownloaded is likewise true for an empty
// list, while that of IsDownloading is false.
bool VersionManager::HasGroup(const std::vector<std::string>& groups) {
  return std::all_of(groups.begin(), groups.end(), [](const std::string& g) { return HasGroup(g); });
}

// Only queues the group; the work starts from Update. Unknown names, names already waiting and
// groups without assets are ignored silently.
void VersionManager::Download(const std::string& group) {
  auto* self = Instance();
  if (!self || !HasGroup(group) || ContainsName(PreparedGroup, group)) return;
  if (Lib().AssetPathsOfGroups({group}).empty()) return;
  PreparedGroup.push_back(group);
  // Status 0 makes IsDownloading true from the moment of queuing, before any transfer exists.
  self->downloadGroup[group] = 0;
}

void VersionManager::Download(const std::vector<std::string>& groups) {
  for (const auto& g : groups) Download(g);
}

void VersionManager::Update() {
  // At most one group moves up per frame, and only while a place is free. With maxDownloadGroup at
  // 1, a second group waits until the first has left ProgressingGroup.
  if (!PreparedGroup.empty() && static_cast<int>(ProgressingGroup.size()) < maxDownloadGroup) {
    ProgressingGroup.push_back(PreparedGroup.front());
    PreparedGroup.erase(PreparedGroup.begin());
  }
  for (std::size_t i = 0; i < ProgressingGroup.size();) {
    // A copy, not a reference: the name is still needed for startGroup after its element has been
    // erased from ProgressingGroup.
    std::string group = ProgressingGroup[i];
    if (!HasGroup(group)) {
      ++i;
      continue;
    }
    if (!ContainsName(startGroup, group)) {
      // Started before the name goes into startGroup, because DownloadAsync returns at once when
      // it finds its group there.
      StartTask(DownloadAsync(group, true, true));
      startGroup.push_back(group);
      ++i;
    } else if (GetDownloadProgress(group) >= 100) {
      // The index is not advanced here, since the next group slides into the freed position.
      ProgressingGroup.erase(ProgressingGroup.begin() + static_cast<std::ptrdiff_t>(i));
      EraseName(startGroup, group);
    } else {
      ++i;
    }
  }
}

// With download false this only looks: a group that needs nothing is marked 100 and one with
// missing bytes keeps its status. The name is taken by value because the coroutine lives on after
// the caller's string may be gone.
engine::Task VersionManager::DownloadAsync(std::string group, bool updateManifest, bool download) {
  if (ContainsName(startGroup, group)) co_return;
  if (download) downloadGroup[group] = 0;
  if (updateManifest) {
    auto update = UpdateVersionAsync();
    engine::WaitForTask wait7(update);
    co_await wait7;
  }
  // Measured after the version update, so the size follows the newest lists that could be fetched.
  auto size = Lib().MeasureGroups({group});
  if (size.bytesToDownload == 0) {
    downloadGroup[group] = 100;
  } else if (download) {
    StartTask(Downloading(std::move(size), group));
  }
}

// Follows one transfer to its end, looking at it once per frame and retrying failures. It alone
// turns the result into the final status, 100 or -1, which Update and the progress queries then
// see.
engine::Task VersionManager::Downloading(bundlekit::DownloadSize getDownloadSize, std::string group) {
  groupRetryTimes[group] = 0;
  auto transfer = Lib().Download(getDownloadSize);
  downloadTasks[group] = transfer;
  auto handler = transfer->updated.Add([this, group](const bundlekit::Transfer& t) {
    // The order of the callback and the polling loop does not matter this way: a late success
    // report cannot replace 100 with 1.0, which would read as still running.
    if (t.status() == bundlekit::TransferStatus::Success) return;  // recorded as 100 below
    downloadGroup[group] = std::min(t.progress(), 1.0f);
  });
  bool ok = false;
  for (;;) {
    // Success is tested first because a successful transfer is done as well and would otherwise be
    // taken for a failed one.
    if (transfer->status() == bundlekit::TransferStatus::Success) {
      ok = true;
      break;
    }
    if (transfer->isDone()) {
      // The limit counts retries, not attempts: with maxRetryTimes at 3 the transfer runs up to
      // four times before the group is given up.
      if (groupRetryTimes[group] >= maxRetryTimes) break;
      ++groupRetryTimes[group];
      transfer->Retry();
    }
    co_await engine::NextFrame{};
  }
  transfer->updated.RemoveHandle(handler);
  if (ok) {
    downloadGroup[group] = 100;
    Logger::Warning("Group DOWNLOAD completed. " + group);
  } else {
    downloadGroup[group] = -1;
    // Needed because Update frees a place only at 100, so a failed group would block the queue at
    // -1. It must come before the entry in downloadTasks is erased, as StopDownload does nothing
    // for a group without one.
    StopDownload(group);
    Logger::Warning("Group Download Error. group=" + group);
  }
  // The comparison protects a newer transfer of the same group that may have taken over the entry
  // in the meantime.
  if (auto it = downloadTasks.find(group); it != downloadTasks.end() && it->second == transfer) downloadTasks.erase(it);
}

void VersionManager::StopDownload(const std::string& group) {
  auto* self = Instance();
  if (!self || self->downloadTasks.find(group) == self->downloadTasks.end()) return;
  EraseName(PreparedGroup, group);
  EraseName(ProgressingGroup, group);
  EraseName(self->startGroup, group);
}

void VersionManager::StopDownload(const std::vector<std::string>& groups) {
  for (const auto& g : groups) StopDownload(g);
}

void VersionManager::PauseDownload(const std::string& group) {
  auto* self = Instance();
  if (!self) return;
  // Only the transfer is told. The lists stay as they are, so a paused group keeps its place in
  // ProgressingGroup; a group with no transfer yet is not affected.
  if (auto it = self->downloadTasks.find(group); it != self->downloadTasks.end()) it->second->Pause();
}

void VersionManager::PauseDownload(const std::vector<std::string>& groups) {
  for (const auto& g : groups) PauseDownload(g);
}

void VersionManager::ResumeDownload(const std::string& group) {
  auto* self = Instance();
  if (!self) return;
  if (auto it = self->downloadTasks.find(group); it != self->downloadTasks.end()) it->second->Resume();
}

void VersionManager::ResumeDownload(const std::vector<std::string>& groups) {
  for (const auto& g : groups) ResumeDownload(g);
}

bool VersionManager::IsDownloading(const std::string& group) {
  float s = GetDownloadProgress(group);
  // True for a group that is queued or paused too, since both have a status below 100; -1 rules
  // out unknown and failed groups.
  return s >= 0 && s < 100;
}

bool VersionManager::IsDownloading(const std::vector<std::string>& groups) {
  return std::any_of(groups.begin(), groups.end(), [](const std::string& g) { return IsDownloading(g); });
}

bool VersionManager::IsDownloaded(const std::string& group) {
  if (Lib().simulation()) return true;
  // An exact comparison is fine here, as 100 is stored as a literal and running transfers are
  // capped at 1.
  return GetDownloadProgress(group) == 100;
}

bool VersionManager::IsDownloaded(const std::vector<std::string>& groups) {
  if (Lib().simulation()) return true;
  return std::all_of(groups.begin(), groups.end(), [](const std::string& g) { return IsDownloaded(g); });
}

bool VersionManager::IsDownloaded(const std::string& assetPath, bool checkStreamingAssets) {
  return Lib().IsDownloaded(assetPath, checkStreamingAssets);
}

bool VersionManager::Contains(const std::string& assetPath) { return Lib().Contains(assetPath); }

bool VersionManager::IsAutoDownloadGroup(const std::string& group) {
  auto it = groupMap.find(group);
  if (it == groupMap.end()) {
    Logger::Error(NotFoundText(group));
    return false;
  }
  return it->second.IsAutoDownload;
}

bool VersionManager::IsPackageInnerGroup(const std::string& groupName) {
  auto* self = Instance();
  return self && self->groupInfo && ContainsName(self->groupInfo->preloadGroup, groupName);
}

void VersionManager::HandleAutoDownload() {
  // Groups already waiting are filtered out by Download itself, so calling this repeatedly does
  // not queue them twice.
  for (const auto& [name, cfg] : groupMap)
    if (cfg.IsAutoDownload && !IsDownloaded(name)) Download(name);
}

float VersionManager::GetDownloadProgress(const std::string& group) {
  auto* self = Instance();
  if (!self) return -1;
  auto it = self->downloadGroup.find(group);
  return it == self->downloadGroup.end() ? -1 : it->second;
}

// Averages the groups on a 0 to 1 scale but returns 100 when all are complete. Statuses 100 and
// 0.5 give (1 + 0.5) / 2 = 0.75.
float VersionManager::GetDownloadProgress(const std::vector<std::string>& groups) {
  auto* self = Instance();
  if (!self) return -1;
  float sum = 0;
  bool anyStatus = false, allComplete = true;
  for (const auto& g : groups) {
    auto it = self->downloadGroup.find(g);
    if (it == self->downloadGroup.end()) {
      // A group without a status adds nothing to the sum but still counts in the divisor: one
      // complete group and one without a status give 0.5.
      allComplete = false;
      continue;
    }
    anyStatus = true;
    float s = it->second;
    // One failed group makes the whole answer -1, whatever the others have reached.
    if (s < 0) return -1;
    if (s >= 100) {
      sum += 1;
    } else {
      sum += s;
      allComplete = false;
    }
  }
  // Also catches an empty list, so the division below cannot have a zero divisor.
  if (!anyStatus) return -1;
  if (allComplete) return 100;
  return sum / static_cast<float>(groups.size());
}

// Goes through the whole list instead of stopping at the first miss, so that each unknown name is
// logged.
bool VersionManager::CheckConfigured(const std::vector<std::string>& groups) {
  bool ok = true;
  for (const auto& g : groups) {
    if (!HasGroup(g)) {
      Logger::Error(NotFoundText(g));
      ok = false;
    }
  }
  return ok;
}

void VersionManager::GetRealDownloadProgress(const std::vector<std::string>& groups, DownloadHandler downloadHandler) {
  if (!CheckConfigured(groups)) return;
  if (auto* self = Instance()) self->StartTask(self->GetDownloadProgressAsync(groups, std::move(downloadHandler)));
}

engine::Task VersionManager::GetDownloadProgressAsync(std::vector<std::string> groups, DownloadHandler handler) {
  // Waits for a running version check, because its new lists can change the sizes measured next.
  engine::WaitWhile wait8([] { return isChecking; });
  co_await wait8;
  auto size = Lib().MeasureGroups(groups);
  if (!handler) co_return;
  if (GetDownloadProgress(groups) < 0) {
    handler(-1);
  } else if (size.totalBytes == 0) {
    handler(1);  // nothing to fetch: the groups are whole
  } else {
    // Computed from bytes, unlike the average in GetDownloadProgress: with 50 of 200 bytes missing
    // the handler gets 1 - 0.25 = 0.75. A whole group is reported as 1 here, not as 100.
    handler(1.0f - static_cast<float>(static_cast<double>(size.bytesToDownload) / static_cast<double>(size.totalBytes)));
  }
}

void VersionManager::GetDownloadSize(const std::vector<std::string>& groups, DownloadHandler downloadHandler) {
  if (!CheckConfigured(groups)) return;
  if (auto* self = Instance()) self->StartTask(self->GetDownloadSizeAsync(groups, std::move(downloadHandler)));
}

engine::Task VersionManager::GetDownloadSizeAsync(std::vector<std::string> groups, DownloadHandler handler) {
  auto size = Lib().MeasureGroups(groups);
  if (handler) handler(static_cast<float>(size.bytesToDownload));
  co_return;
}

// ---------------------------------------------------------------- clearing and the status file

void VersionManager::ClearDownloadData() {
  fs::path dir = fs::path(engine::Application::persistentDataPath()) / "Bundles";
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) Logger::Error("ClearDownloadData: " + ec.message());
  fs::create_directories(dir, ec);
  // The library held the deleted lists in memory: start it over on the emptied folder.
  Lib().Configure(Lib().settings());
}

// Hashes the downloaded bundles on disk against the MD5 in the content lists. True needs at least
// one installed bundle and no mismatch; an unset data path, simulation, or lists that are missing,
// empty or unreadable give false.
bool VersionManager::DownloadedContentVerifies() {
  const bundlekit::Settings& s = Lib().settings();
  if (s.dataPath.empty() || Lib().simulation()) return false;
  const std::string root = s.dataPath + "/" + s.platform + "/";
  std::error_code ec;
  if (!fs::exists(root + "lists/current", ec)) return false;  // nothing installed beyond the shipped lists
  bundlekit::Store store(root, s.shippedPath);
  std::string error;
  std::shared_ptr<const bundlekit::Content> content = store.Open(&error);
  if (!content || !error.empty() || content->empty()) {
    if (!error.empty()) Logger::Warning("DownloadedContentVerifies: " + error);
    return false;
  }
  int installed = 0;
  bool intact = true;
  content->ForEachBundle([&](const bundlekit::BundleEntry& b) {
    // The visit has no early exit, so after the first mismatch the remaining bundles are passed
    // over without hashing. Bundles that are not installed are neither an error nor counted.
    if (!intact || !store.IsInstalled(b)) return;
    try {
      if (Orrinet::Util::md5file(store.InstalledPath(b)) != b.md5) intact = false;
    } catch (const std::exception&) {
      // A file that cannot be read counts as damaged, and the exception does not escape through
      // the visit.
      intact = false;
    }
    if (intact) ++installed;
    else Logger::Warning("DownloadedContentVerifies: " + b.Key() + " does not match its hash");
  });
  return intact && installed > 0;
}

void VersionManager::ClearResByGroupNames(const std::vector<std::string>& groupNames) {
  if (auto* self = Instance()) self->StartTask(self->ClearFilesAsyncByGroup(groupNames));
}

engine::Task VersionManager::ClearFilesAsyncByGroup(std::vector<std::string> groups) {
  Lib().ClearGroups(groups);
  // Has to follow the clearing: it finds the bundles gone and drops the stale 100, so the scripts
  // told next see the groups as not downloaded.
  RefreshDownloadStatus(groups);
  DownloadInitFinishCallBackToLua();
  co_return;
}

// An empty string stands for no instance, no path, no file and an empty file alike.
std::string VersionManager::GetDownloadData() {
  auto* self = Instance();
  if (!self || self->downloadStatusFile.empty()) return "";
  std::ifstream in(self->downloadStatusFile, std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void VersionManager::SaveDownloadData(const std::string& data) {
  auto* self = Instance();
  if (!self || Lib().simulation() || self->downloadStatusFile.empty()) return;
  std::error_code ec;
  fs::create_directories(fs::path(self->downloadStatusFile).parent_path(), ec);
  // The text goes to a side file that is then renamed over the real one, so a failed or
  // interrupted write leaves the previous status file in place. The inner block closes the stream
  // before the rename.
  std::string tmp = self->downloadStatusFile + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << data;
    // Flushing here brings a full disk or a failed open to light before the old file is replaced.
    if (!out.flush()) {
      Logger::Error("SaveDownloadData: cannot write " + tmp);
      return;
    }
  }
  fs::rename(tmp, self->downloadStatusFile, ec);
  if (ec) Logger::Error("SaveDownloadData: " + ec.message());
}

// ---------------------------------------------------------------- loading

std::string VersionManager::GetRealAssetPath(const std::string& path) {
  auto& lib = Lib();
  // Variants are looked up only in simulation and with an app name set; otherwise the path is
  // passed on unchanged. A variant is used only if its file exists in the simulation folder.
  if (!lib.simulation() || appName.empty()) return path;
  const std::string variant = Orrinet::Util::AppVariantPath(path, appName);
  std::error_code ec;
  if (fs::exists(fs::path(lib.settings().simulationDir) / variant, ec)) return variant;
  return path;
}

bundlekit::AssetHandle VersionManager::Load(const std::string& path, bundlekit::AssetType type) {
  auto handle = Lib().Load(path, type);
  if (!handle) return nullptr;
  // Keeps the asset loaded until the next UnloadAll releases the batch, so callers do not release
  // the handle themselves. A failed load adds nothing.
  if (auto* self = Instance()) self->cached.push_back(handle);
  return handle;
}

std::string VersionManager::LoadTextAsset(const std::string& path) {
  auto h = Load(path, bundlekit::AssetType::Text);
  // A missing asset and an empty text both come back as "", so a caller cannot tell them apart.
  return h ? h->text() : "";
}

std::string VersionManager::LoadBytes(const std::string& path) { return LoadTextAsset(path); }

std::shared_ptr<engine::AudioClip> VersionManager::LoadAudioClip(const std::string& path) {
  auto h = Load(GetRealAssetPath(path), bundlekit::AssetType::Audio);
  return h ? std::dynamic_pointer_cast<engine::AudioClip>(h->object) : nullptr;
}

engine::ui::TextureWidget* VersionManager::LoadUITexture(const std::string& path) {
  auto h = Load(GetRealAssetPath(path), bundlekit::AssetType::Any);
  if (!h) return nullptr;
  engine::GameObject* go = h->tmpl ? engine::Instantiate(*h->tmpl) : nullptr;
  auto* widget = go ? go->GetComponent<engine::ui::TextureWidget>() : nullptr;
  if (!widget) {
    // An object without the widget is destroyed at once, so a wrong path leaves nothing behind in
    // the scene.
    if (go) engine::DestroyImmediate(go);
    Logger::Warning("LoadUITexture: " + path + " is not a texture widget");
    return nullptr;
  }
  RemoveClone(go);
  go->SetActive(true);
  ApplyLanguage(path, go);
  // The pointer is wrapped as engine::Object*, and std::any gives it back only under that exact
  // type; a listener that casts to GameObject* would fail. The call comes after naming, activation
  // and language, so listeners see the finished object.
  if (InitCallBack) InitCallBack.Invoke(path, std::any(static_cast<engine::Object*>(go)));
  return widget;
}

// Makes the object without telling InitCallBack; LoadAndInstance adds that step.
engine::GameObject* VersionManager::Instantiate(const std::string& path) {
  auto h = Load(GetRealAssetPath(path), bundlekit::AssetType::Any);
  if (!h) return nullptr;
  if (!h->tmpl) {
    Logger::Error("LoadAndInstance: " + path + " is not a template");
    return nullptr;
  }
  engine::GameObject* go = engine::Instantiate(*h->tmpl);
  if (!go) return nullptr;
  RemoveClone(go);
  go->SetActive(true);
  ApplyLanguage(path, go);
  return go;
}

engine::GameObject* VersionManager::LoadAndInstance(const std::string& path) {
  engine::GameObject* go = Instantiate(path);
  if (go && InitCallBack) InitCallBack.Invoke(path, std::any(static_cast<engine::Object*>(go)));
  return go;
}

engine::GameObject* VersionManager::LoadAndInstance(const std::string& path, const std::string& name,
                                                    engine::Transform* parent) {
  engine::GameObject* go = LoadAndInstance(path);
  if (!go) return nullptr;
  if (parent) {
    // False keeps the local values instead of the world position, and the next two lines then set
    // them to the origin and unit scale of the parent.
    go->transform()->SetParent(parent, false);
    go->transform()->set_localPosition({0, 0, 0});
    go->transform()->set_localScale({1, 1, 1});
  }
  if (!name.empty()) go->set_name(name);
  // Listeners hear of the object again, now with its parent and name in place; the call inside
  // LoadAndInstance(path) came before both were set.
  if (InitCallBack) InitCallBack.Invoke(path, std::any(static_cast<engine::Object*>(go)));
  return go;
}

engine::GameObject* VersionManager::LoadAndInstance(const std::string& path, engine::Transform* parent) {
  return LoadAndInstance(path, std::string(), parent);
}

engine::GameObject* VersionManager::LoadAndInstance(const std::string& path, const std::string& name) {
  return LoadAndInstance(path, name, nullptr);
}

void VersionManager::LoadAsync(const std::string& path, bundlekit::AssetType type) {
  std::string real = GetRealAssetPath(path);
  // Captures the path as asked for, not the variant found for it, so the language step and the
  // listeners know the asset by the caller's name.
  Lib().LoadAsync(real, type, [path](bundlekit::AssetHandle h) {
    if (!h) return;
    if (auto* self = Instance()) self->cached.push_back(h);
    if (!h->tmpl) {
      // Only templates make scene objects; anything else stays loaded for a later Load.
      Logger::Warning("LoadAsync: " + path + " is not a template; nothing instantiated");
      return;
    }
    engine::GameObject* go = engine::Instantiate(*h->tmpl);
    if (!go) return;
    // Unlike Instantiate, this leaves the object inactive, and it reports to ResourceManager's
    // InitCallBack instead of the one in this class.
    go->SetActive(false);
    ApplyLanguage(path, go);
    if (Brennic::ResourceManager::InitCallBack)
      Brennic::ResourceManager::InitCallBack.Invoke(path, std::any(static_cast<engine::Object*>(go)));
  });
}

void VersionManager::LoadAudioClipAsync(const std::string& path) {
  Lib().LoadAsync(GetRealAssetPath(path), bundlekit::AssetType::Audio, [](bundlekit::AssetHandle) {});
}

void VersionManager::LoadAndInstanceAsync(const std::string& path) {
  Lib().LoadAsync(GetRealAssetPath(path), bundlekit::AssetType::Any, [](bundlekit::AssetHandle) {});
}

void VersionManager::LoadUITextureAsync(const std::string& path) {
  Lib().LoadAsync(GetRealAssetPath(path), bundlekit::AssetType::Template, [](bundlekit::AssetHandle) {});
  LoadAsync(path, bundlekit::AssetType::Template);
}

void VersionManager::PlayAnimation(engine::GameObject* obj, const std::string& animationKey,
                                   const std::string& animationPath, bool ignoreTimeScale) {
  Brennic::PlayAnimationClip("[VersionManager.PlayAnimation]", obj, animationKey, animationPath, ignoreTimeScale,
                    [&](std::string* error) -> std::shared_ptr<engine::anim::AnimationClip> {
                      // Clip files load as clips where the asset layer knows their kind, else as
                      // text to parse here.
                      auto handle = Load(animationPath, bundlekit::AssetType::Any);
                      // The loader answers with a clip, or with null and a reason in error. In the
                      // text case Parse receives the same error pointer.
                      if (!handle) {
                        *error = "not found";
                        return nullptr;
                      }
                      if (auto clip = std::dynamic_pointer_cast<engine::anim::AnimationClip>(handle->object))
                        return clip;
                      if (std::dynamic_pointer_cast<engine::TextAsset>(handle->object))
                        return engine::anim::AnimationClip::Parse(handle->text(), animationKey, error);
                      *error = "not an animation clip";
                      return nullptr;
                    });
}

void VersionManager::UnloadAll(float waitTime) {
  auto* self = Instance();
  if (!self || self->cached.empty()) return;
  std::string key = std::to_string(engine::Time::frameCount());
  // The frame number alone is not unique when two calls fall in one frame. The second then gets a
  // random suffix: frame 120 with 537.25 gives "120537.250000", and more is appended while the key
  // is taken.
  if (self->cachedRelease.count(key)) {
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_real_distribution<float> extra(1.0f, 1000.0f);
    do {
      key += std::to_string(extra(rng));
    } while (self->cachedRelease.count(key));
  }
  self->cachedRelease[key] = std::move(self->cached);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before new handles
  // are added.
  self->cached.clear();
  if (waitTime > 0) {
    // Only the batch under this key is released after the wait. Assets loaded meanwhile go into
    // the fresh cached list and stay until a later UnloadAll.
    self->StartTask(self->ReleaseCache(key, waitTime));
  } else {
    self->DoReleaseCache(key);
  }
}

engine::Task VersionManager::ReleaseCache(std::string key, float waitTime) {
  engine::WaitForSeconds wait9(waitTime);
  co_await wait9;
  DoReleaseCache(key);
}

void VersionManager::DoReleaseCache(const std::string& key) {
  auto it = cachedRelease.find(key);
  if (it == cachedRelease.end()) {
    Logger::Error("Version ReleaseCache error. not found key=" + key);
    return;
  }
  // The handles go back to the library before the batch is erased, as erasing the entry first
  // would lose the list of what to release.
  for (auto& h : it->second) Lib().Release(h);
  cachedRelease.erase(it);
}
