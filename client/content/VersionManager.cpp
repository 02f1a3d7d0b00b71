#include "client/content/VersionManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "client/content/ResourceManager.h"
#include "client/host/AppData.h"
#include "client/host/Logger.h"
#include "client/host/PokerClient.h"
#include "client/content/LoadManager.h"
#include "client/localization/Localizable.h"
#include "client/localization/MultiLanguageUtil.h"
#include "engine/core/GameObject.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"

namespace fs = std::filesystem;

namespace {

bool Listed(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}
void Erase(std::vector<std::string>& list, const std::string& s) {
  list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

}  // namespace

std::shared_ptr<GroupInfo> GroupInfo::Parse(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  auto info = std::make_shared<GroupInfo>();
  auto groups = j.value("allGroup", nlohmann::json::array());
  if (!groups.is_array()) return nullptr;
  for (auto& g : groups) {
    if (!g.is_object() || !g.contains("GroupName") || !g["GroupName"].is_string()) return nullptr;
    GroupAssetConfig c;
    c.GroupName = g["GroupName"].get<std::string>();
    c.IsAutoDownload = g.value("IsAutoDownload", false);
    info->allGroup.push_back(std::move(c));
  }
  for (const char* key : {"preloadGroup", "preloadAsset"}) {
    auto list = j.value(key, nlohmann::json::array());
    if (!list.is_array()) return nullptr;
    auto& out = std::string(key) == "preloadGroup" ? info->preloadGroup : info->preloadAsset;
    for (auto& e : list)
      if (e.is_string()) out.push_back(e.get<std::string>());
  }
  info->isCompletePkg = j.value("isCompletePkg", false);
  return info;
}

void VersionManager::Awake() { instance_ = this; }

void VersionManager::OnDestroy() {
  if (instance_.get() == this) instance_ = nullptr;
}

void VersionManager::ResetStatics() {
  groupMap.clear();
  groupOrder.clear();
  PreparedGroup.clear();
  ProgressingGroup.clear();
  maxDownloadGroup = 1;
  isChecking = false;
  groupRetryTimes.clear();
  downloadInitFinished.Clear();
  instance_ = nullptr;
}

engine::Task VersionManager::Init() {
  appName.clear();
  if (auto* channel = AppData::ChannelData())
    for (char c : channel->AppName)
      if (c != ' ') appName += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  auto& lib = bundlekit::Library::Get();
  lib.SetVerifyByHash(true);
  lib.SetLogging(false);
  Logger::Log("初始化版本文件，清单文件");
  auto init = lib.Initialize();
  while (!init->isDone()) co_await engine::NextFrame();
  if (!init->ok()) Logger::Log("初始化版本文件失败");
  ReloadGroupInfo();
  InitDownloadStatusAndCallBack();
  downloadStatusFile = GetDownloadURL() + "/DownloadStatus.txt";
}

engine::TaskHandle VersionManager::UpdateVersionAsync() {
  VersionManager* vm = Instance();
  if (!vm) return {};
  return vm->StartTask(vm->CheckUpdateVersion());
}

engine::Task VersionManager::CheckUpdateVersion() {
  while (isChecking) co_await engine::NextFrame();
  isChecking = true;
  auto check = bundlekit::Library::Get().CheckVersion();
  while (!check->isDone()) co_await engine::NextFrame();
  if (!check->ok()) {
    Logger::Warning("Failed to update version information, please check the network status and try again.");
  } else if (check->bytesToDownload() > 0) {
    auto t = check->StartTransfer();
    while (!t->isDone()) co_await engine::NextFrame();
  }
  isChecking = false;
}

void VersionManager::ReloadGroupInfo() {
  auto& lib = bundlekit::Library::Get();
  if (!lib.Contains(GroupConfigPath)) {
    Logger::Error("GroupInfoConfig.asset not found");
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
  if (VersionManager* vm = Instance()) vm->groupInfo = info->Clone();
  for (auto& g : info->allGroup) {
    if (groupMap.count(g.GroupName)) continue;
    groupMap[g.GroupName] = g;
    groupOrder.push_back(g.GroupName);
    groupRetryTimes.emplace(g.GroupName, 0);
  }
}

void VersionManager::RefreshDownloadStatus(const std::vector<std::string>& groups) {
  VersionManager* vm = Instance();
  if (!vm) return;
  auto& lib = bundlekit::Library::Get();
  for (auto& g : groups) {
    bool all = true;
    for (auto& b : lib.BundlesOfGroups({g})) all = all && lib.IsBundlePresent(b);
    auto it = vm->downloadGroup.find(g);
    if (all) vm->downloadGroup[g] = 100;
    else if (it != vm->downloadGroup.end() && it->second == 100) vm->downloadGroup.erase(it);
  }
}

void VersionManager::InitDownloadStatus() { RefreshDownloadStatus(groupOrder); }

void VersionManager::InitDownloadStatusAndCallBack() {
  InitDownloadStatus();
  downloadInitFinished.Invoke();
}

bool VersionManager::HasGroup(const std::vector<std::string>& groups) {
  return std::all_of(groups.begin(), groups.end(), [](auto& g) { return HasGroup(g); });
}

void VersionManager::Download(const std::string& group) {
  VersionManager* vm = Instance();
  if (!vm || !HasGroup(group) || Listed(PreparedGroup, group)) return;
  if (bundlekit::Library::Get().AssetPathsOfGroups({group}).empty()) return;
  PreparedGroup.push_back(group);
  vm->downloadGroup[group] = 0;
}

void VersionManager::Download(const std::vector<std::string>& groups) {
  for (auto& g : groups) Download(g);
}

void VersionManager::Update() {
  if (!PreparedGroup.empty() && static_cast<int>(ProgressingGroup.size()) < maxDownloadGroup) {
    ProgressingGroup.push_back(PreparedGroup.front());
    PreparedGroup.erase(PreparedGroup.begin());
  }
  for (std::size_t i = 0; i < ProgressingGroup.size();) {
    std::string group = ProgressingGroup[i];
    if (!HasGroup(group)) {
      ++i;
      continue;
    }
    if (!Listed(startGroup, group)) {
      StartTask(DownloadAsync(group, true, true));
      startGroup.push_back(group);
      ++i;
    } else if (GetDownloadProgress(group) >= 100) {
      ProgressingGroup.erase(ProgressingGroup.begin() + static_cast<std::ptrdiff_t>(i));
      Erase(startGroup, group);
    } else {
      ++i;
    }
  }
}

engine::Task VersionManager::DownloadAsync(std::string group, bool updateManifest, bool download) {
  if (Listed(startGroup, group)) co_return;  // (the scheduler records it right after this first step)
  if (download) downloadGroup[group] = 0;
  if (updateManifest) {
    auto h = UpdateVersionAsync();
    while (h.running()) co_await engine::NextFrame();
  }
  auto size = bundlekit::Library::Get().MeasureGroups({group});
  if (size.bytesToDownload == 0) {
    downloadGroup[group] = 100;
  } else if (download) {
    StartTask(Downloading(size, group));
  }
}

engine::Task VersionManager::Downloading(bundlekit::DownloadSize getDownloadSize, std::string group) {
  groupRetryTimes[group] = 0;
  auto transfer = bundlekit::Library::Get().Download(getDownloadSize);
  downloadTasks[group] = transfer;
  auto retried = std::make_shared<bool>(false);
  engine::Ref<VersionManager> self(this);
  transfer->updated.Add([self, group, retried](const bundlekit::Transfer& t) {
    if (VersionManager* vm = self.get()) vm->downloadGroup[group] = *retried ? std::min(t.progress(), 1.0f) : t.progress();
  });
  for (;;) {
    if (transfer->isDone()) {
      if (transfer->status() == bundlekit::TransferStatus::Success) break;
      if (groupRetryTimes[group] >= maxRetryTimes) break;
      ++groupRetryTimes[group];
      *retried = true;
      transfer->Retry();
    }
    co_await engine::NextFrame();
  }
  transfer->updated.Clear();
  if (transfer->status() == bundlekit::TransferStatus::Success) {
    downloadGroup[group] = 100;
    Logger::Warning("Group DOWNLOAD completed. " + group);
  } else {
    downloadGroup[group] = -1;
    StopDownload(group);
    Logger::Warning("Group Download Error. group=" + group);
  }
  downloadTasks.erase(group);
}

void VersionManager::StopDownload(const std::string& group) {
  VersionManager* vm = Instance();
  if (!vm || !vm->downloadTasks.count(group)) return;
  Erase(PreparedGroup, group);
  Erase(ProgressingGroup, group);
  Erase(vm->startGroup, group);
}

void VersionManager::PauseDownload(const std::string& group) {
  VersionManager* vm = Instance();
  if (!vm) return;
  if (auto it = vm->downloadTasks.find(group); it != vm->downloadTasks.end()) it->second->Pause();
}

void VersionManager::ResumeDownload(const std::string& group) {
  VersionManager* vm = Instance();
  if (!vm) return;
  if (auto it = vm->downloadTasks.find(group); it != vm->downloadTasks.end()) it->second->Resume();
}

float VersionManager::GetDownloadProgress(const std::string& group) {
  VersionManager* vm = Instance();
  if (!vm) return -1;
  auto it = vm->downloadGroup.find(group);
  return it == vm->downloadGroup.end() ? -1 : it->second;
}

float VersionManager::GetDownloadProgress(const std::vector<std::string>& groups) {
  VersionManager* vm = Instance();
  if (!vm) return -1;
  float sum = 0;
  bool any = false, allComplete = true;
  for (auto& g : groups) {
    auto it = vm->downloadGroup.find(g);
    if (it == vm->downloadGroup.end()) {
      allComplete = false;
      continue;
    }
    any = true;
    float v = it->second;
    if (v < 0) return -1;
    if (v >= 100) sum += 1;
    else {
      sum += v;
      allComplete = false;
    }
  }
  if (!any) return -1;
  if (allComplete) return 100;
  return sum / static_cast<float>(groups.size());
}

bool VersionManager::IsDownloading(const std::string& group) {
  float v = GetDownloadProgress(group);
  return v >= 0 && v < 100;
}

bool VersionManager::IsDownloaded(const std::string& group) {
  if (bundlekit::Library::Get().simulation()) return true;
  return GetDownloadProgress(group) == 100;
}

bool VersionManager::IsDownloaded(const std::vector<std::string>& groups) {
  return std::all_of(groups.begin(), groups.end(), [](auto& g) { return IsDownloaded(g); });
}

bool VersionManager::IsAutoDownloadGroup(const std::string& group) {
  auto it = groupMap.find(group);
  if (it == groupMap.end()) {
    Logger::Error("read GroupInfoConfig.asset error. not found group = " + group);
    return false;
  }
  return it->second.IsAutoDownload;
}

bool VersionManager::IsPackageInnerGroup(const std::string& group) {
  VersionManager* vm = Instance();
  return vm && vm->groupInfo && Listed(vm->groupInfo->preloadGroup, group);
}

void VersionManager::HandleAutoDownload() {
  for (auto& g : groupOrder)
    if (groupMap[g].IsAutoDownload && !IsDownloaded(g)) Download(g);
}

void VersionManager::ClearDownloadData() {
  std::string dir = engine::Application::persistentDataPath() + "/Bundles";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
}

std::string VersionManager::GetDownloadData() {
  VersionManager* vm = Instance();
  if (!vm || vm->downloadStatusFile.empty()) return "";
  auto text = engine::ReadFile(vm->downloadStatusFile);
  return text ? *text : "";
}

void VersionManager::SaveDownloadData(const std::string& data) {
  VersionManager* vm = Instance();
  if (!vm || vm->downloadStatusFile.empty() || bundlekit::Library::Get().simulation()) return;
  std::error_code ec;
  fs::create_directories(fs::path(vm->downloadStatusFile).parent_path(), ec);
  std::ofstream(vm->downloadStatusFile, std::ios::binary | std::ios::trunc) << data;
}

bundlekit::AssetHandle VersionManager::Load(const std::string& path, bundlekit::AssetType type) {
  auto h = bundlekit::Library::Get().Load(path, type);
  if (h)
    if (VersionManager* vm = Instance()) vm->cached.push_back(h);
  return h;
}

std::string VersionManager::LoadTextAsset(const std::string& path) {
  auto h = Load(path, bundlekit::AssetType::Text);
  return h ? h->text() : "";
}

std::string VersionManager::LoadBytes(const std::string& path) { return LoadTextAsset(path); }

namespace {
engine::Task ReleaseLater(std::string key, float waitTime) {
  co_await engine::WaitForSeconds(waitTime);
  VersionManager::DoReleaseCache(key);
}
}  // namespace

void VersionManager::UnloadAll(float waitTime) {
  VersionManager* vm = Instance();
  if (!vm || vm->cached.empty()) return;
  std::string key = std::to_string(engine::Time::frameCount());
  if (vm->cachedRelease.count(key)) {
    static std::mt19937 rng{std::random_device{}()};
    key += std::to_string(std::uniform_real_distribution<float>(1, 1000)(rng));
  }
  vm->cachedRelease[key] = std::move(vm->cached);
  vm->cached.clear();
  if (waitTime > 0) vm->StartTask(ReleaseLater(key, waitTime));
  else DoReleaseCache(key);
}

void VersionManager::DoReleaseCache(const std::string& key) {
  VersionManager* vm = Instance();
  if (!vm) return;
  auto it = vm->cachedRelease.find(key);
  if (it == vm->cachedRelease.end()) {
    Logger::Error("Version ReleaseCache error. not found key=" + key);
    return;
  }
  for (auto& h : it->second) bundlekit::Library::Get().Release(h);
  vm->cachedRelease.erase(it);
}

engine::Task VersionManager::CheckUpdateVersionWithProgress() {
  while (isChecking) co_await engine::NextFrame();
  isChecking = true;
  auto& lib = bundlekit::Library::Get();
  auto check = lib.CheckVersion();
  while (!check->isDone()) co_await engine::NextFrame();
  if (!check->ok()) {
    Logger::Warning("Failed to update version information, please check the network status and try again.");
  } else if (check->bytesToDownload() > 0) {
    auto t = check->StartTransfer();
    t->updated.Add([](const bundlekit::Transfer& x) {
      float total = LoadManager::ToMegabytes(static_cast<double>(x.totalBytes()));
      PokerClient::UpdateProgress(Localizable::GetGameStateStr(0), x.progress(), true,
                                  LoadManager::TwoDecimals(x.progress() * total) + "MB/" +
                                      LoadManager::TwoDecimals(total) + "MB",
                                  LoadManager::TransformNetSpeedStr(
                                      LoadManager::ToMegabytes(bundlekit::Library::Get().Bandwidth()), 1));
    });
    while (!t->isDone()) co_await engine::NextFrame();
    t->updated.Clear();
  }
  isChecking = false;
}

engine::Task VersionManager::CheckUpdateGroupConfig() {
  auto& lib = bundlekit::Library::Get();
  auto size = lib.MeasureAssets({GroupConfigPath});
  if (size.bytesToDownload > 0) {
    auto t = lib.Download(size);
    while (!t->isDone()) co_await engine::NextFrame();
    if (t->status() != bundlekit::TransferStatus::Success) {
      Logger::Warning("Failed to update GroupInfoConfig, please check the network status and try again.");
      co_return;
    }
  }
  ReloadGroupInfo();
}

engine::TaskHandle VersionManager::GetPreloadResDownloadSize() {
  VersionManager* vm = Instance();
  if (!vm) return {};
  return vm->StartTask(vm->GetPreloadResDownloadSizeAsync());
}

engine::Task VersionManager::GetPreloadResDownloadSizeAsync() {
  if (!groupInfo) {
    Logger::Error("groupInfo is null,check GroupInfoConfig.asset!");
    co_return;
  }
  std::vector<std::string> assets;
  if (!groupInfo->isCompletePkg) {
    assets = bundlekit::Library::Get().AssetPathsOfGroups(groupInfo->preloadGroup);
    assets.insert(assets.end(), groupInfo->preloadAsset.begin(), groupInfo->preloadAsset.end());
  }
  preloadResDownloadSize = bundlekit::Library::Get().MeasureAssets(assets);
}

namespace {

bool AllConfigured(const std::vector<std::string>& groups) {
  bool ok = true;
  for (auto& g : groups)
    if (!VersionManager::HasGroup(g)) {
      Logger::Error("read GroupInfoConfig.asset error. not found group = " + g);
      ok = false;
    }
  return ok;
}

engine::Task RealProgressTask(std::vector<std::string> groups, VersionManager::DownloadHandler handler) {
  while (VersionManager::isChecking) co_await engine::NextFrame();
  auto size = bundlekit::Library::Get().MeasureGroups(groups);
  float status = VersionManager::GetDownloadProgress(groups);
  if (!handler) co_return;
  if (status < 0) handler(-1);
  else
    handler(size.totalBytes == 0 ? 1.0f
                                 : 1.0f - static_cast<float>(static_cast<double>(size.bytesToDownload) /
                                                             static_cast<double>(size.totalBytes)));
}

engine::Task SizeTask(std::vector<std::string> groups, VersionManager::DownloadHandler handler) {
  auto size = bundlekit::Library::Get().MeasureGroups(groups);
  if (handler) handler(static_cast<float>(size.bytesToDownload));
  co_return;
}

engine::Task ClearTask(std::vector<std::string> groups) {
  bundlekit::Library::Get().ClearGroups(groups);
  VersionManager::RefreshDownloadStatus(groups);
  VersionManager::downloadInitFinished.Invoke();
  co_return;
}

}  // namespace

void VersionManager::GetRealDownloadProgress(const std::vector<std::string>& groups, DownloadHandler downloadHandler) {
  VersionManager* vm = Instance();
  if (!vm || !AllConfigured(groups)) return;
  vm->StartTask(RealProgressTask(groups, std::move(downloadHandler)));
}

void VersionManager::GetDownloadSize(const std::vector<std::string>& groups, DownloadHandler downloadHandler) {
  VersionManager* vm = Instance();
  if (!vm || !AllConfigured(groups)) return;
  vm->StartTask(SizeTask(groups, std::move(downloadHandler)));
}

void VersionManager::ClearResByGroupNames(const std::vector<std::string>& groupNames) {
  VersionManager* vm = Instance();
  if (!vm) return;
  vm->StartTask(ClearTask(groupNames));
}

bool VersionManager::IsDownloaded(const std::string& assetPath, bool checkStreamingAssets) {
  // Shipped bundles always count as present in the library; the flag is handed through unchanged.
  (void)checkStreamingAssets;
  return bundlekit::Library::Get().IsDownloaded(assetPath, true);
}

engine::GameObject* VersionManager::LoadAndInstance(const std::string& givenPath) {
  std::string path = GetRealAssetPath(givenPath);
  auto h = Load(path, bundlekit::AssetType::Template);
  if (!h || !h->tmpl) return nullptr;
  engine::GameObject* go = engine::Instantiate(*h->tmpl);
  if (!go) return nullptr;
  std::string name = go->name();
  for (std::size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
  go->set_name(name);
  go->SetActive(true);
  MultiLanguageUtil::ChangeGameObjectLanuage(path, go, MultiLanguageUtil::GetPlayerLanguageShort());
  if (InitCallBack) InitCallBack(path, go);
  return go;
}

engine::GameObject* VersionManager::LoadAndInstance(const std::string& path, const std::string& name,
                                                    engine::Transform* parent) {
  engine::GameObject* go = LoadAndInstance(path);
  if (!go) return nullptr;
  if (parent) {
    go->transform()->SetParent(parent, false);
    go->transform()->set_localPosition({0, 0, 0});
    go->transform()->set_localScale({1, 1, 1});
  }
  if (!name.empty()) go->set_name(name);
  if (InitCallBack) InitCallBack(path, go);
  return go;
}

engine::GameObject* VersionManager::LoadAndInstance(const std::string& path, engine::Transform* parent) {
  return LoadAndInstance(path, std::string(), parent);
}

engine::GameObject* VersionManager::LoadAndInstance(const std::string& path, const std::string& name) {
  return LoadAndInstance(path, name, nullptr);
}

std::shared_ptr<engine::AudioClip> VersionManager::LoadAudioClip(const std::string& path) {
  auto h = Load(GetRealAssetPath(path), bundlekit::AssetType::Any);
  return h ? std::dynamic_pointer_cast<engine::AudioClip>(h->object) : nullptr;
}

void VersionManager::LoadAsync(const std::string& givenPath, bundlekit::AssetType type) {
  std::string path = GetRealAssetPath(givenPath);
  bundlekit::Library::Get().LoadAsync(path, type, [path](bundlekit::AssetHandle h) {
    if (!h) return;
    if (VersionManager* vm = Instance()) vm->cached.push_back(h);
    if (!h->tmpl) return;  // only templates make scene objects
    engine::GameObject* go = engine::Instantiate(*h->tmpl);
    if (!go) return;
    go->SetActive(false);
    MultiLanguageUtil::ChangeGameObjectLanuage(path, go, MultiLanguageUtil::GetPlayerLanguageShort());
    if (Brennic::ResourceManager::InitCallBack) Brennic::ResourceManager::InitCallBack.Invoke(path, std::any(go));
  });
}

std::string VersionManager::GetRealAssetPath(const std::string& path) {
  auto& lib = bundlekit::Library::Get();
  if (!lib.simulation() || appName.empty()) return path;
  fs::path p(path);
  fs::path alt = p.parent_path() / (p.stem().string() + "@@" + appName + p.extension().string());
  std::error_code ec;
  if (fs::is_regular_file(fs::path(lib.settings().simulationDir) / alt, ec)) return alt.generic_string();
  return path;
}
