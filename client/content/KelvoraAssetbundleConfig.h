// Which legacy bundle holds which asset, which bundles are base bundles, and which bundles each
// bundle depends on. The configuration is the text asset "AssetBundles" of the bundle file
// "Info_Local.assetbundle" in the download folder; the dependency lists are the manifest object
// "AssetBundleManifest" of the bundle file "AssetBundle" there (formats: client/content/README.md).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetBundle.h"

namespace Brennic {

class KelvoraAssetbundleConfig {
 public:
  virtual ~KelvoraAssetbundleConfig() = default;

  // Made (as a KelvoraU4AssetbundleConfig) and loaded on first use.
  static KelvoraAssetbundleConfig& getInstance();
  // Forgets the loaded configuration; the next getInstance() reads it again.
  static void Release();

  virtual void LoadConfig() = 0;
  virtual std::vector<std::string> GetAllDependencies(const std::string& name) const = 0;
  virtual bool HasPrefab(const std::string& prefab) const = 0;
  virtual std::string GetAssetBundleName(const std::string& prefab) const = 0;
  virtual std::vector<std::string> GetAssetsList(const std::string& assetbundle) const = 0;
  virtual bool IsBaseBundle(const std::string& assetbundle) const = 0;

 private:
  static inline std::unique_ptr<KelvoraAssetbundleConfig> instance_;
};

struct U4AssetBundle {
  std::string name;
  bool isbase = false;
  std::vector<std::string> depend;  // read, not used: dependencies come from the manifest
  std::vector<std::string> assets;
};

// The parsed configuration; entries in file order (the first entry that lists a path owns it).
struct U4AssetbundleRoot {
  std::vector<std::pair<std::string, U4AssetBundle>> assetbundle;
  const U4AssetBundle* Find(const std::string& key) const;
  // Malformed entries are logged and skipped; throws std::runtime_error when the text is not a configuration.
  static U4AssetbundleRoot Parse(const std::string& text);
};

class KelvoraU4AssetbundleConfig final : public KelvoraAssetbundleConfig {
 public:
  void LoadConfig() override;
  std::vector<std::string> GetAllDependencies(const std::string& name) const override;
  bool HasPrefab(const std::string& prefab) const override { return assetMap.count(prefab) > 0; }
  std::string GetAssetBundleName(const std::string& prefab) const override;
  std::vector<std::string> GetAssetsList(const std::string& assetbundle) const override;
  bool IsBaseBundle(const std::string& assetbundle) const override;

  std::shared_ptr<engine::AssetBundleManifest> mainfest;
  U4AssetbundleRoot assetbundles;
  std::map<std::string, std::string> assetMap;  // asset path -> bundle name

  // Builds the asset map from a parsed configuration (LoadConfig's last step).
  void Apply(U4AssetbundleRoot root);
};

}  // namespace Brennic
