// The library's front: settings, the installed and published lists, the version check with its
// transfer of changed lists, sizes and transfers by asset paths or group names, presence,
// clearing, loading assets by path, bandwidth. One instance per process (Library::Get()), used
// on the main thread; transfers run on the web-request I/O thread (see Transfer.h).
//
//   auto& lib = bundlekit::Library::Get();
//   lib.Configure({.downloadUrl = "http://cdn/content", .dataPath = data + "/Bundles", ...});
//   auto check = lib.CheckVersion();          // poll check->isDone() once a frame
//   if (check->ok() && check->bytesToDownload() > 0) transfer = check->StartTransfer();
//   auto size = lib.MeasureGroups({"Lobby"});
//   if (size.bytesToDownload > 0) transfer = lib.Download(size);
//   auto handle = lib.Load("Assets/Scripts_lua/Main.lua", bundlekit::AssetType::Text);
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bundlekit/Formats.h"
#include "bundlekit/Signature.h"
#include "bundlekit/Store.h"
#include "bundlekit/Transfer.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/core/Object.h"

namespace engine::net {
class WebRequest;
}

namespace bundlekit {


struct Settings {
  std::string downloadUrl;           // server root; the platform's files are under <url>/<platform>/
  std::string dataPath;              // local download data folder
  std::string shippedPath;           // bundles and lists shipped in the app ("<streaming>/<platform>/zip/ab")
  std::string platform = "Android";  // folder word of the published files
  bool verifyByHash = true;          // MD5 of every download (otherwise its size only)
  bool logging = true;
  bool offline = false;
  std::string simulationDir;         // not empty: development mode, assets read from this folder
  int maxConcurrent = 8;             // files downloading at once
  double requestTimeout = 30;        // seconds for a list request
  // The operator's Ed25519 public keys (64 hex digits each). Not empty: signed content only: the
  // version list must carry a valid signature by one of them (versions.json.sig), every manifest
  // must match the SHA-256 the signed list gives it, every bundle the SHA-256 its manifest gives.
  std::vector<std::string> publicKeys;
};

enum class AssetType { Any, Text, Template, Texture, Audio };

// A loaded asset. Its object lives as long as the handle (or longer, if others hold it).
struct Asset {
  std::string path;
  AssetType type = AssetType::Any;
  std::shared_ptr<engine::Object> object;  // TextAsset, Template, Texture2D or AudioClip
  std::shared_ptr<engine::Template> tmpl;  // the same object when it is a template
  bool released = false;
  // The bytes of a text asset ("" for other objects).
  std::string text() const;
};
using AssetHandle = std::shared_ptr<Asset>;

// What a set of assets or groups still needs.
struct DownloadItem {
  std::string name;  // bundle name
  std::uint64_t size = 0;
};
struct DownloadSize {
  std::uint64_t bytesToDownload = 0;  // missing bytes (a partial download counts with what it lacks)
  std::uint64_t totalBytes = 0;       // every bundle concerned, present or not
  std::vector<DownloadItem> items;    // the bundles to fetch
  std::int64_t version = 0;           // the content version it was measured on
};

// A request for the published version list; Initialize and CheckVersion return one.
class VersionCheck {
 public:
  // Polls the request (main thread); true once it ended either way.
  bool isDone();
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  std::int64_t publishedVersion() const { return published_ ? published_->version : 0; }
  // Bytes of the changed manifests (0 when the lists are current or were switched at once).
  std::uint64_t bytesToDownload() const { return bytes_; }
  // Downloads the changed manifests and applies the new lists atomically at its end.
  std::shared_ptr<Transfer> StartTransfer();

 private:
  friend class Library;
  std::shared_ptr<engine::net::WebRequest> req_;
  std::shared_ptr<engine::net::WebRequest> sigReq_;  // the list's signature (signed content)
  bool compare_ = true;  // false: only remember the published list (initialization)
  bool reused_ = false;  // takes the answer of Initialize's request (already logged there)
  bool done_ = false, ok_ = false;
  double answeredAt_ = 0;  // steady seconds when isDone first saw the answer
  std::string error_;
  std::optional<VersionList> published_;
  std::vector<ManifestRef> changed_;
  std::uint64_t bytes_ = 0;
  std::shared_ptr<Transfer> transfer_;
};

class Library {
 public:
  static Library& Get();

  // Starts over with these settings: open transfers are dropped, the installed lists read.
  void Configure(Settings settings);
  const Settings& settings() const { return s_; }
  void SetDownloadUrl(std::string url) { s_.downloadUrl = std::move(url); }
  const std::string& downloadUrl() const { return s_.downloadUrl; }
  const std::string& downloadDataPath() const { return s_.dataPath; }
  void SetOffline(bool offline);
  bool offline() const { return s_.offline; }
  void SetLogging(bool on);
  void SetVerifyByHash(bool on);
  bool simulation() const { return !s_.simulationDir.empty(); }
  // Whether public keys are configured (content must be signed).
  bool signedContent() const { return !s_.publicKeys.empty(); }

  // Reads the installed lists again and asks the server for its version list.
  std::shared_ptr<VersionCheck> Initialize();
  // Compares the published version list with the installed one. The first check after
  // Initialize takes Initialize's answer (or its failure) instead of asking again, while that
  // request still runs or ended at most kInitialAnswerFresh seconds ago, so one update asks
  // for the list once and a stalled list costs one time-out; every later check asks the server.
  std::shared_ptr<VersionCheck> CheckVersion();
  static constexpr double kInitialAnswerFresh = 60;

  // A new version's lists are in use but not complete yet: the lists before them (and their
  // bundles) stay on the device, and a start goes back to them, until CommitVersion. Downloads
  // commit on their own once every bundle the previous version had on the device is there in its
  // new form.
  bool versionPending() const { return store_->pending(); }
  // The new version is complete for the caller: the previous lists and the files only they name go.
  void CommitVersion();
  // Gives up an uncommitted version: the previous lists are the installed ones again.
  void RevertVersion();

  const Content& content() const { return *content_; }
  std::int64_t version() const { return content_->versions().version; }
  // The last published version list seen (none before a check answered).
  const std::optional<VersionList>& published() const { return published_; }

  // ---- sizes and transfers ----
  DownloadSize MeasureAssets(const std::vector<std::string>& assetPaths);
  DownloadSize MeasureGroups(const std::vector<std::string>& groups);
  std::shared_ptr<Transfer> Download(const DownloadSize& size);
  double Bandwidth() const;  // bytes per second of all running downloads

  // ---- queries ----
  std::vector<std::string> AssetPathsOfGroups(const std::vector<std::string>& groups) const;
  std::vector<std::string> BundlesOfGroups(const std::vector<std::string>& groups) const;
  bool IsBundlePresent(std::string_view bundleName);
  bool IsDownloaded(std::string_view assetPath, bool withDependencies = true);
  bool Contains(std::string_view assetPath) const;
  // Deletes the downloaded bundles of the groups (shipped ones stay).
  void ClearGroups(const std::vector<std::string>& groups);
  // Deletes everything downloaded and reads the (now shipped) lists again.
  void ClearAll();

  // ---- loading ----
  // None (logged) when the asset is unknown, absent, damaged or of another type.
  AssetHandle Load(std::string_view assetPath, AssetType type = AssetType::Any);
  // Completes on a later frame with the handle (none on failure).
  void LoadAsync(std::string_view assetPath, AssetType type, std::function<void(AssetHandle)> done);
  void Release(const AssetHandle& handle);
  // Closes the bundles kept open for loading (objects already loaded stay valid).
  void UnloadBundles() { open_.clear(); }
  // The type an asset path loads as when Any is asked (by its ending, as bundles decide).
  static AssetType TypeOfPath(std::string_view assetPath);

  Store& store() { return *store_; }

 private:
  friend class VersionCheck;
  Library();
  std::shared_ptr<VersionCheck> Fetch(bool compare);
  void Finish(VersionCheck& check);
  bool ApplyFetched(const VersionList& versions, const std::vector<ManifestRef>& changed, std::string* error);
  std::string PlatformUrl() const;
  void AddMissing(DownloadSize& size, const BundleEntry& b);
  std::shared_ptr<engine::AssetBundle> OpenBundleOf(std::string_view assetPath, std::string* error);
  AssetHandle LoadFromFolder(std::string_view assetPath, AssetType type, std::string* error);
  void PumpLoads();
  void OpenInstalled();
  void TryCommit();
  void RecoverDownloads();
  bool CheckInstalledFile(const BundleEntry& b, std::string* why);
  std::string CheckSigned(VersionCheck& check);
  std::string CheckSignedManifest(const std::string& text);

  Settings s_;
  std::vector<PublicKey> keys_;  // the valid ones of s_.publicKeys
  std::string keyError_;         // why a configured key is not valid ("" when all are)
  std::unique_ptr<Store> store_;
  std::shared_ptr<const Content> content_;
  std::shared_ptr<const Content> previous_;  // the complete lists while a switch is uncommitted
  std::optional<VersionList> published_;
  std::shared_ptr<VersionCheck> initial_;  // Initialize's check until a CheckVersion takes it
  std::unordered_map<std::string, std::shared_ptr<engine::AssetBundle>> open_;  // bundle key -> open (bounded)
  struct PendingLoad {
    std::string path;
    AssetType type;
    std::function<void(AssetHandle)> done;
  };
  std::vector<PendingLoad> loads_;
  bool loadPumpQueued_ = false;
};

}  // namespace bundlekit
