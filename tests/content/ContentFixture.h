// The host's test folders plus legacy bundle files: the configuration bundle, the manifest bundle and
// content bundles, written as zip files into the download folder or the shipped content folder.
#pragma once
#include <nlohmann/json.hpp>

#include "client/content/KelvoraAssetbundleConfig.h"
#include "client/content/ResourceManager.h"
#include "client/base/AppConst.h"
#include "tests/host/HostFixture.h"
#include "tests/support/ZipFile.h"

namespace contenttest {

class ContentFixture : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    Orrinet::AppConst::DebugMode = false;  // bundles, not the built-in stand-in
    LocalHotfix::isLocalHotfix = false;
    Brennic::ResourceManager::Reset();
    Brennic::ResourceManager::changeGameObjectLanguage = nullptr;
    Brennic::KelvoraAssetbundleConfig::Release();
  }
  void TearDown() override {
    Brennic::ResourceManager::Reset();
    Brennic::KelvoraAssetbundleConfig::Release();
    HostFixture::TearDown();
  }

  std::string Downloaded(const std::string& name) const { return (root / "data/Bundles" / name).string(); }
  std::string Shipped(const std::string& name) const {
    return (root / "app/StreamingAssets/android/zip/ab" / name).string();
  }
  // {"bundle": [isbase, [asset paths...]], ...} in order, and the manifest's direct dependencies.
  void WriteConfig(const nlohmann::ordered_json& assetbundle, const nlohmann::json& dependencies) {
    testsupport::WriteZip(Downloaded("Info_Local.assetbundle"),
                          {{"config/AssetBundles.json", nlohmann::ordered_json{{"assetbundle", assetbundle}}.dump()}});
    testsupport::WriteZip(Downloaded("AssetBundle"),
                          {{"AssetBundleManifest.manifest", nlohmann::json{{"bundles", dependencies}}.dump()}});
  }
  static nlohmann::ordered_json Entry(const std::string& name, bool isbase, std::vector<std::string> assets) {
    return {{"name", name}, {"isbase", isbase}, {"depend", nlohmann::json::array()}, {"assets", assets}};
  }
};

}  // namespace contenttest
