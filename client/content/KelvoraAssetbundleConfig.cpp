/*
 * Loads the bundle tables from two bundle files and answers lookups from memory. The first
 * getInstance call runs LoadConfig, which reads the configuration text and the manifest; Parse
 * turns the text into entries and Apply derives the path map from them. The two sources fail
 * separately: without the text there are no entries or paths, without the manifest there are no
 * dependencies, and the lookups then give empty results.
 */
#include "client/content/KelvoraAssetbundleConfig.h"

#include "engine/core/JsonDepth.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "client/base/AppConst.h"
#include "client/base/Logger.h"
#include "client/base/PokerConst.h"
#include "client/base/Util.h"

namespace Brennic {

namespace {

// On failure the strings read before the bad element remain in out, so the caller has to discard
// it, as Parse does by skipping the entry.
bool StringList(const nlohmann::ordered_json& j, std::vector<std::string>& out) {
  if (!j.is_array()) return false;
  for (const auto& s : j) {
    if (!s.is_string()) return false;
    out.push_back(s.get<std::string>());
  }
  return true;
}

}  // namespace

KelvoraAssetbundleConfig& KelvoraAssetbundleConfig::getInstance() {
  if (!instance_) {
    instance_ = std::make_unique<KelvoraU4AssetbundleConfig>();
    // The instance stays even when loading finds nothing, so the files are not tried again until
    // Release is called.
    instance_->LoadConfig();
  }
  return *instance_;
}

void KelvoraAssetbundleConfig::Release() { instance_.reset(); }

// Searches by the entry's key, not its name field. The pointer refers into the vector and is valid
// only while that is unchanged.
const U4AssetBundle* U4AssetbundleRoot::Find(const std::string& key) const {
  for (const auto& [k, b] : assetbundle)
    if (k == key) return &b;
  return nullptr;
}

U4AssetbundleRoot U4AssetbundleRoot::Parse(const std::string& text) {
  auto doc = engine::json::ParseBounded<nlohmann::ordered_json>(text);  // outside input: nesting bounded
  if (doc.is_discarded()) throw std::runtime_error("the bundle configuration is not JSON");
  if (!doc.is_object() || !doc.contains("assetbundle") || !doc["assetbundle"].is_object())
    throw std::runtime_error("the bundle configuration has no \"assetbundle\" object");
  U4AssetbundleRoot root;
  for (const auto& [key, e] : doc["assetbundle"].items()) {
    U4AssetBundle b;
    // Only the name is required. Each later check runs only if the earlier ones passed, and an
    // optional field that is present must have the right kind: "isbase": 1 rejects the entry,
    // while leaving it out means false.
    bool ok = e.is_object() && e.contains("name") && e["name"].is_string();
    if (ok) b.name = e["name"].get<std::string>();
    if (ok && e.contains("isbase")) {
      ok = e["isbase"].is_boolean();
      if (ok) b.isbase = e["isbase"].get<bool>();
    }
    if (ok && e.contains("depend")) ok = StringList(e["depend"], b.depend);
    if (ok && e.contains("assets")) ok = StringList(e["assets"], b.assets);
    if (!ok) {
      Logger::Error("KelvoraU4AssetbundleConfig: bundle entry " + key + " is malformed; skipped");
      continue;
    }
    root.assetbundle.emplace_back(key, std::move(b));
  }
  return root;
}

void KelvoraU4AssetbundleConfig::LoadConfig() {
  // In debug mode without a local hotfix the tables and the manifest stay empty.
  if (Orrinet::AppConst::DebugMode && !LocalHotfix::isLocalHotfix) return;  // the built-in store stands in

  std::string configFile = Orrinet::Util::GetBundleLocalPathByName(PokerConst::LocalInfoBundleName);
  std::string text;
  if (auto bundle = engine::AssetBundle::LoadFromFile(configFile)) {
    for (auto& o : bundle->LoadAssetWithSubAssets("AssetBundles"))
      if (auto t = std::dynamic_pointer_cast<engine::TextAsset>(o)) {
        text = t->text();
        break;
      }
    // The text has been copied into a string by now, so the loaded asset can go with its bundle.
    bundle->Unload(true);
  }
  if (text.empty()) Logger::Error("KelvoraU4AssetbundleConfig: no text asset AssetBundles in " + configFile);

  std::string manifestFile = Orrinet::Util::GetVexmoorBundleLocalPath("AssetBundle");
  if (auto bundle = engine::AssetBundle::LoadFromFile(manifestFile)) {
    for (auto& o : bundle->LoadAssetWithSubAssets("AssetBundleManifest"))
      if (auto m = std::dynamic_pointer_cast<engine::AssetBundleManifest>(o)) {
        mainfest = m;
        break;
      }
    // Unlike the text, the manifest object is still used after the bundle is closed, so the loaded
    // assets are kept.
    bundle->Unload(false);
  }
  if (!mainfest) Logger::Error("KelvoraU4AssetbundleConfig: no AssetBundleManifest in " + manifestFile);

  // Checked only here so that a missing text does not keep the manifest from being loaded.
  if (text.empty()) return;
  try {
    // Parse throws before Apply is entered, so a bad text leaves the tables as they were.
    Apply(U4AssetbundleRoot::Parse(text));
  } catch (const std::exception& e) {
    Logger::Error(std::string("KelvoraU4AssetbundleConfig: ") + e.what());
  }
}

void KelvoraU4AssetbundleConfig::Apply(U4AssetbundleRoot root) {
  assetbundles = std::move(root);
  // Rebuilt from nothing, so paths of an earlier configuration do not linger. If two entries list
  // the same path, emplace ignores the second.
  assetMap.clear();
  for (const auto& [key, b] : assetbundles.assetbundle)
    for (const auto& path : b.assets) assetMap.emplace(path, b.name);  // the first entry keeps a path
}

std::vector<std::string> KelvoraU4AssetbundleConfig::GetAllDependencies(const std::string& name) const {
  return mainfest ? mainfest->GetAllDependencies(name) : std::vector<std::string>{};
}

// An empty string means that no entry lists the path.
std::string KelvoraU4AssetbundleConfig::GetAssetBundleName(const std::string& prefab) const {
  auto it = assetMap.find(prefab);
  return it == assetMap.end() ? std::string() : it->second;
}

std::vector<std::string> KelvoraU4AssetbundleConfig::GetAssetsList(const std::string& assetbundle) const {
  const U4AssetBundle* b = assetbundles.Find(assetbundle);
  return b ? b->assets : std::vector<std::string>{};
}

bool KelvoraU4AssetbundleConfig::IsBaseBundle(const std::string& assetbundle) const {
  const U4AssetBundle* b = assetbundles.Find(assetbundle);
  return b && b->isbase;
}

}  // namespace Brennic
