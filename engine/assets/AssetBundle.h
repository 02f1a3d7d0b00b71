// Asset bundles: a bundle is a zip file whose entries are assets, addressed by their entry path
// ("ui/login/LoginPanel.tpl.json"). An asset's kind comes from its name's ending:
//   .tpl.json            template (the object form of Template.h)
//   .png .jpg .jpeg      Texture2D
//   .wav                 AudioClip
//   .manifest            AssetBundleManifest (see below)
//   anything else        TextAsset (texts and raw bytes alike)
// An asset's name is its file name without that ending ("LoginPanel"); LoadAssetWithSubAssets finds
// assets by name. Entries whose names would leave the bundle ("..", a leading "/", "\", NUL) are
// refused when the bundle opens: they are logged and are neither listed nor loadable.
//
// The archive (a ZipReader) stays open while the bundle is loaded; assets are read on first load and then kept
// by the bundle, so loading one twice gives the same object. Unload closes the archive; objects
// already handed out stay valid for as long as someone holds them.
//
// Asynchronous loads complete through the frame loop: the request is done at the start of the next
// frame (tasks can co_await WaitUntil([r] { return r->isDone(); })).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/assets/ZipReader.h"
#include "engine/core/Delegate.h"
#include "engine/core/Object.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"


namespace engine {

// The dependency lists of a set of bundles. Stored as JSON:
//   {"bundles": {"ui_login": ["ui_common", "fonts"], "ui_common": ["fonts"], "fonts": []}}
// (each bundle's direct dependencies; names are bundle file names).
class AssetBundleManifest final : public Object {
 public:
  std::string TypeName() const override { return "AssetBundleManifest"; }
  // None (and *error set when given) when the text is not of the form above.
  static std::shared_ptr<AssetBundleManifest> Parse(const std::string& text, std::string* error = nullptr);

  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
  // Every bundle the bundle needs, directly or not, each once, dependencies before their dependants;
  // a cycle is broken (and logged) where it closes.
  std::vector<std::string> GetAllDependencies(const std::string& bundle) const;

 private:
  std::map<std::string, std::vector<std::string>> deps_;
};

class AssetBundle;

class AssetBundleRequest {
 public:
  bool isDone() const { return done_; }
  // The loaded asset; none until done, or when the load failed.
  const std::shared_ptr<Object>& asset() const { return asset_; }
  Delegate<AssetBundleRequest*> completed;

 private:
  friend class AssetBundle;
  bool done_ = false;
  std::shared_ptr<Object> asset_;
};

class AssetBundleCreateRequest {
 public:
  bool isDone() const { return done_; }
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  const std::string& error() const { return error_; }
  Delegate<AssetBundleCreateRequest*> completed;

 private:
  friend class AssetBundle;
  bool done_ = false;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

class AssetBundle final : public Object {
 public:
  // Entries above this size (uncompressed) are not read.
  static constexpr uint64_t kMaxEntryBytes = 256ull << 20;

  ~AssetBundle() override;
  std::string TypeName() const override { return "AssetBundle"; }

  // Opens a bundle file; none (logged, *error set when given) when it is missing or not a zip file.
  // The bundle's name is the file's name.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);

  const std::string& filePath() const { return path_; }
  bool isLoaded() const { return archive_ != nullptr; }

  // Entry paths of the assets, in archive order.
  const std::vector<std::string>& GetAllAssetNames() const { return names_; }
  bool Contains(const std::string& assetPath) const { return index_.count(assetPath) > 0; }

  // The raw bytes of an asset; none when there is no such entry, it cannot be read or the bundle is unloaded.
  std::optional<std::string> LoadBytes(const std::string& assetPath);
  // The asset as its kind (cached); none as above, or when the bytes are not valid for the kind.
  std::shared_ptr<Object> LoadAsset(const std::string& assetPath);
  std::shared_ptr<TextAsset> LoadText(const std::string& assetPath);
  std::shared_ptr<Template> LoadTemplate(const std::string& assetPath);
  std::shared_ptr<Texture2D> LoadTexture(const std::string& assetPath);
  std::shared_ptr<AudioClip> LoadAudio(const std::string& assetPath);
  // Every asset whose name (file name without its kind's ending) is `name`, in archive order.
  std::vector<std::shared_ptr<Object>> LoadAssetWithSubAssets(const std::string& name);
  std::vector<std::shared_ptr<Object>> LoadAllAssets();
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& assetPath);

  // Closes the archive. With unloadAllLoadedObjects the bundle also lets go of the objects it loaded.
  void Unload(bool unloadAllLoadedObjects);

  // The name an asset path gives its asset: "a/b/Panel.tpl.json" -> "Panel".
  static std::string AssetName(const std::string& assetPath);

 private:
  AssetBundle() = default;
  std::string path_;
  std::unique_ptr<ZipReader> archive_;  // open while loaded
  std::vector<std::string> names_;
  std::map<std::string, int64_t> index_;  // entry path -> archive index
  std::map<std::string, std::shared_ptr<Object>> loaded_;
};

}  // namespace engine
