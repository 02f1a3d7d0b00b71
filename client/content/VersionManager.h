// The host's layer over the bundle library: initialization and version checks, the group
// configuration, a status per download group, the scheduler that downloads queued groups one at a
// time with a bounded number of retries, size and presence queries, clearing, the scripts' status
// file, and the loading API whose assets stay loaded until UnloadAll releases them as a batch.
//
// Group status (downloadGroup): no entry = not complete and not queued; 0 = queued or starting;
// 0 < v <= 1 = downloading (the transfer's progress); 100 = complete; -1 = failed after its retries.
#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bundlekit/Library.h"
#include "client/content/GroupInfo.h"
#include "client/base/KelvoraDelegates.h"
#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace engine {
class GameObject;
class Transform;
class AudioClip;
class Texture2D;
namespace ui {
class TextureWidget;
}
}  // namespace engine

class VersionManager final : public engine::Behaviour {
 public:
  using DownloadHandler = std::function<void(float)>;

  VersionManager();
  ~VersionManager() override;
  std::string TypeName() const override { return "VersionManager"; }
  static void RegisterType();

  // ---- static state ----
  static inline nlohmann::ordered_map<std::string, GroupInfo::GroupAssetConfig> groupMap;
  static inline std::vector<std::string> PreparedGroup;
  static inline std::vector<std::string> ProgressingGroup;
  static inline int maxDownloadGroup = 1;
  static VersionManager* Instance() { return instance_.get(); }
  static inline bool isChecking = false;
  // Why the last version check (the version list and its changed manifests) failed; "" when it
  // brought the lists up to date.
  static inline std::string lastCheckError;
  static inline KelvoraDelegates::ObjectDelegate InitCallBack;
  static inline std::string appName;
  static inline std::map<std::string, int> groupRetryTimes;
  static inline const std::string GroupConfigPath = "Assets/Arts/Config/Runtime/GroupInfoConfig.asset";

  // ---- instance state ----
  std::map<std::string, float> downloadGroup;
  std::map<std::string, std::shared_ptr<bundlekit::Transfer>> downloadTasks;
  std::vector<std::string> startGroup;
  std::vector<bundlekit::AssetHandle> cached;
  std::map<std::string, std::vector<bundlekit::AssetHandle>> cachedRelease;
  std::string downloadStatusFile;
  int maxRetryTimes = 3;  // player.json "maxRetryTimes"
  std::optional<bundlekit::DownloadSize> preloadResDownloadSize;  // none until measured
  std::optional<GroupInfo> groupInfo;

  // Raises a native event for the scripts (the map's "Method" names it). Replaceable; by default
  // the event's JSON text goes to the scripts' native-event entry through the script module.
  static inline std::function<void(const std::map<std::string, std::string>&)> callBackToLua;
  // The run-time content check's two steps: fetch the hot-update record, then say whether the
  // content must be brought up to date. The host's set-up installs the hot-update flow's static
  // variants (UpdateManager); without them the check logs a warning and does nothing.
  static inline std::function<engine::Task()> requestHotUpdateData;
  static inline std::function<bool()> mustHotUpdateData;

  // ---- initialization and checks ----
  engine::Task Init();
  static void SetDownloadURL(const std::string& downloadURL);
  static std::string GetDownloadURL();
  static void SetOfflineMode(bool isOffline);
  static engine::TaskHandle UpdateVersionAsync();
  engine::Task CheckUpdateVersion();
  engine::Task CheckUpdateVersionWithProgress();
  engine::Task CheckUpdateGroupConfig();
  static void ReloadGroupInfo();
  static void InitDownloadStatus();
  static void RefreshDownloadStatus(const std::vector<std::string>& groups);
  static void InitDownloadStatusAndCallBack();
  static void DownloadInitFinishCallBackToLua();
  static engine::TaskHandle GetPreloadResDownloadSize();
  static void CheckHotUpdateStateInRunTime(bool considerSvnCtrl = false);

  // ---- groups ----
  static bool HasGroup(const std::string& group);
  static bool HasGroup(const std::vector<std::string>& groups);
  static void Download(const std::string& group);
  static void Download(const std::vector<std::string>& groups);
  static void StopDownload(const std::string& group);
  static void StopDownload(const std::vector<std::string>& groups);
  static void PauseDownload(const std::string& group);
  static void PauseDownload(const std::vector<std::string>& groups);
  static void ResumeDownload(const std::string& group);
  static void ResumeDownload(const std::vector<std::string>& groups);
  static bool IsDownloading(const std::string& group);
  static bool IsDownloading(const std::vector<std::string>& groups);
  static bool IsDownloaded(const std::string& group);
  static bool IsDownloaded(const std::vector<std::string>& groups);
  static bool IsDownloaded(const std::string& assetPath, bool checkStreamingAssets);
  static bool Contains(const std::string& assetPath);
  static bool IsAutoDownloadGroup(const std::string& group);
  static bool IsPackageInnerGroup(const std::string& groupName);
  static void HandleAutoDownload();
  static float GetDownloadProgress(const std::string& group);
  static float GetDownloadProgress(const std::vector<std::string>& groups);
  static void GetRealDownloadProgress(const std::vector<std::string>& groups, DownloadHandler downloadHandler);
  static void GetDownloadSize(const std::vector<std::string>& groups, DownloadHandler downloadHandler);
  static void ClearDownloadData();
  // Whether the downloaded-content folder holds installed content that checks out: installed lists
  // that read cleanly, and at least one bundle they name installed with its listed size and MD5
  // (every installed bundle they name is checked). False in development mode.
  static bool DownloadedContentVerifies();
  static void ClearResByGroupNames(const std::vector<std::string>& groupNames);
  static std::string GetDownloadData();
  static void SaveDownloadData(const std::string& data);

  // ---- loading ----
  static bundlekit::AssetHandle Load(const std::string& path, bundlekit::AssetType type);
  static std::string LoadTextAsset(const std::string& path);
  static std::string LoadBytes(const std::string& path);
  static std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& path);
  // A texture widget: the asset is a template whose root carries one (UITexture); it is made
  // like LoadAndInstance (active, relabelled, InitCallBack) and its root's widget returned. None,
  // with a warning, for an asset of another type (a bare image, a template without the widget).
  static engine::ui::TextureWidget* LoadUITexture(const std::string& path);
  static engine::GameObject* LoadAndInstance(const std::string& path);
  static engine::GameObject* LoadAndInstance(const std::string& path, engine::Transform* parent);
  static engine::GameObject* LoadAndInstance(const std::string& path, const std::string& name);
  static engine::GameObject* LoadAndInstance(const std::string& path, const std::string& name,
                                             engine::Transform* parent);
  static void LoadAsync(const std::string& path, bundlekit::AssetType type);
  static void LoadAudioClipAsync(const std::string& path);
  // Brings such a template into memory, then LoadAsync makes its (inactive) instance.
  static void LoadUITextureAsync(const std::string& path);
  static void LoadAndInstanceAsync(const std::string& path);
  // Plays the clip animationKey on obj, loading animationPath (an ".anim.json" asset) under that key
  // first when the object's animation lacks it; ignoreTimeScale keeps it moving while time stands.
  static void PlayAnimation(engine::GameObject* obj, const std::string& animationKey, const std::string& animationPath,
                            bool ignoreTimeScale);
  static void UnloadAll(float waitTime);
  static std::string GetRealAssetPath(const std::string& path);

  // engine lifecycle
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Forgets every static field (tests, a restarted shell).
  static void ResetStatics();

 private:
  engine::Task InitVEngine();
  engine::Task CheckVersionTask(bool withProgress);
  engine::Task DownloadAsync(std::string group, bool updateManifest, bool download);
  engine::Task Downloading(bundlekit::DownloadSize getDownloadSize, std::string group);
  engine::Task GetDownloadProgressAsync(std::vector<std::string> groups, DownloadHandler handler);
  engine::Task GetPreloadResDownloadSizeAsync();
  engine::Task GetDownloadSizeAsync(std::vector<std::string> groups, DownloadHandler handler);
  engine::Task ReleaseCache(std::string key, float waitTime);
  void DoReleaseCache(const std::string& key);
  engine::Task ClearFilesAsyncByGroup(std::vector<std::string> groups);
  engine::Task IECheckHotUpdateStateInRunTime();
  static bool CheckConfigured(const std::vector<std::string>& groups);
  static engine::GameObject* Instantiate(const std::string& path);

  static inline engine::Ref<VersionManager> instance_;
  static inline engine::TaskHandle runTimeCheck_;
};
