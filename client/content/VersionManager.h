// The host's layer over the content library: the group configuration, a status per download group
// (absent, queued 0, fraction, complete 100, failed -1), a scheduler that downloads one group at a
// time with a bounded number of retries, size and progress questions, clearing, the scripts'
// status file, and loading by asset path with batched release.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bundlekit/Library.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Task.h"
#include "engine/core/Transform.h"
#include "engine/media/AudioClip.h"

class GroupInfo {
 public:
  struct GroupAssetConfig {
    std::string GroupName;
    bool IsAutoDownload = false;
  };
  std::vector<GroupAssetConfig> allGroup;
  std::vector<std::string> preloadGroup;
  std::vector<std::string> preloadAsset;
  bool isCompletePkg = false;

  // The stored form (JSON); none when the text is not a group configuration.
  static std::shared_ptr<GroupInfo> Parse(const std::string& text);
  std::shared_ptr<GroupInfo> Clone() const { return std::make_shared<GroupInfo>(*this); }
  void Clear() { *this = GroupInfo(); }
};

class VersionManager final : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "VersionManager"; }
  static constexpr const char* GroupConfigPath = "Assets/Arts/Config/Runtime/GroupInfoConfig.asset";

  // ---- static state ----
  static inline std::map<std::string, GroupInfo::GroupAssetConfig> groupMap;
  static inline std::vector<std::string> groupOrder;  // groupMap's names in the order they were added
  static inline std::vector<std::string> PreparedGroup;
  static inline std::vector<std::string> ProgressingGroup;
  static inline int maxDownloadGroup = 1;
  static inline bool isChecking = false;
  static inline std::map<std::string, int> groupRetryTimes;
  static VersionManager* Instance() { return instance_.get(); }
  // Told when the statuses are ready (the scripts' "DownloadInitFinish" event).
  static inline engine::Delegate<> downloadInitFinished;

  // ---- instance state ----
  std::map<std::string, float> downloadGroup;
  std::map<std::string, std::shared_ptr<bundlekit::Transfer>> downloadTasks;
  std::vector<std::string> startGroup;
  std::vector<bundlekit::AssetHandle> cached;
  std::map<std::string, std::vector<bundlekit::AssetHandle>> cachedRelease;
  std::string downloadStatusFile;
  int maxRetryTimes = 3;
  std::shared_ptr<GroupInfo> groupInfo;

  // ---- initialization and checks ----
  engine::Task Init();
  static void SetDownloadURL(const std::string& url) { bundlekit::Library::Get().SetDownloadUrl(url); }
  static std::string GetDownloadURL() { return bundlekit::Library::Get().downloadDataPath(); }
  static void SetOfflineMode(bool offline) { bundlekit::Library::Get().SetOffline(offline); }
  static engine::TaskHandle UpdateVersionAsync();
  engine::Task CheckUpdateVersion();
  static void ReloadGroupInfo();
  static void InitDownloadStatus();
  static void RefreshDownloadStatus(const std::vector<std::string>& groups);
  static void InitDownloadStatusAndCallBack();

  // ---- groups ----
  static bool HasGroup(const std::string& group) { return groupMap.count(group) > 0; }
  static bool HasGroup(const std::vector<std::string>& groups);
  static void Download(const std::string& group);
  static void Download(const std::vector<std::string>& groups);
  static void StopDownload(const std::string& group);
  static void PauseDownload(const std::string& group);
  static void ResumeDownload(const std::string& group);
  static bool IsDownloading(const std::string& group);
  static bool IsDownloaded(const std::string& group);
  static bool IsDownloaded(const std::vector<std::string>& groups);
  static bool IsAutoDownloadGroup(const std::string& group);
  static bool IsPackageInnerGroup(const std::string& group);
  static void HandleAutoDownload();
  static float GetDownloadProgress(const std::string& group);
  static float GetDownloadProgress(const std::vector<std::string>& groups);
  static void ClearDownloadData();
  static std::string GetDownloadData();
  static void SaveDownloadData(const std::string& data);

  engine::Task CheckUpdateVersionWithProgress();
  engine::Task CheckUpdateGroupConfig();
  static engine::TaskHandle GetPreloadResDownloadSize();
  engine::Task GetPreloadResDownloadSizeAsync();
  bundlekit::DownloadSize preloadResDownloadSize;

  using DownloadHandler = std::function<void(float)>;
  static void GetRealDownloadProgress(const std::vector<std::string>& groups, DownloadHandler downloadHandler);
  static void GetDownloadSize(const std::vector<std::string>& groups, DownloadHandler downloadHandler);
  static void ClearResByGroupNames(const std::vector<std::string>& groupNames);
  static bool IsDownloaded(const std::string& assetPath, bool checkStreamingAssets);
  static bool Contains(const std::string& assetPath) { return bundlekit::Library::Get().Contains(assetPath); }
  static void StopDownload(const std::vector<std::string>& groups) {
    for (auto& g : groups) StopDownload(g);
  }
  static void PauseDownload(const std::vector<std::string>& groups) {
    for (auto& g : groups) PauseDownload(g);
  }
  static void ResumeDownload(const std::vector<std::string>& groups) {
    for (auto& g : groups) ResumeDownload(g);
  }
  static bool IsDownloading(const std::vector<std::string>& groups) {
    for (auto& g : groups)
      if (IsDownloading(g)) return true;
    return false;
  }

  // ---- loading ----
  // Told about every object LoadAndInstance makes (path, object).
  static inline std::function<void(const std::string&, engine::GameObject*)> InitCallBack;
  static engine::GameObject* LoadAndInstance(const std::string& path);
  static engine::GameObject* LoadAndInstance(const std::string& path, engine::Transform* parent);
  static engine::GameObject* LoadAndInstance(const std::string& path, const std::string& name);
  static engine::GameObject* LoadAndInstance(const std::string& path, const std::string& name, engine::Transform* parent);
  // Loads on a later frame, instantiates the template deactivated, relabels it and hands it to the
  // resource manager's InitCallBack.
  static void LoadAsync(const std::string& path, bundlekit::AssetType type);
  static std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& path);
  // The channel's app name without spaces, lower case (set by Init).
  static inline std::string appName;
  // Development mode: "a/b/x.png" -> "a/b/x@@<appName>.png" when that file exists.
  static std::string GetRealAssetPath(const std::string& path);
  static bundlekit::AssetHandle Load(const std::string& path, bundlekit::AssetType type);
  static std::string LoadTextAsset(const std::string& path);
  static std::string LoadBytes(const std::string& path);
  static void UnloadAll(float waitTime);
  static void DoReleaseCache(const std::string& key);

  // Internal tasks, public for the scheduler's tests.
  engine::Task DownloadAsync(std::string group, bool updateManifest, bool download);
  engine::Task Downloading(bundlekit::DownloadSize getDownloadSize, std::string group);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  // Forgets the static state (tests, a fresh start).
  static void ResetStatics();

 private:
  static inline engine::Ref<VersionManager> instance_;
};
