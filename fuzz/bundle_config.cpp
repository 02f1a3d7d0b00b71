// The legacy bundles' configuration text and the bundle dependency manifest.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "client/content/KelvoraAssetbundleConfig.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Log::SetEnabled(false), true);
  (void)quiet;
  std::string text(reinterpret_cast<const char*>(data), size);
  // A std::exception counts as an ordinary refusal of the configuration; the same text still goes
  // on to the manifest parser below.
  try {
    Brennic::KelvoraU4AssetbundleConfig config;
    config.Apply(Brennic::U4AssetbundleRoot::Parse(text));
    for (const auto& [key, entry] : config.assetbundles.assetbundle) (void)config.GetAssetsList(key);
  } catch (const std::exception&) {
  }
  // This parser reports refusal through its empty result, and it runs outside the try, so an
  // exception from here would end the run.
  if (auto manifest = engine::AssetBundleManifest::Parse(text))
    for (const auto& name : manifest->GetAllAssetBundles()) (void)manifest->GetAllDependencies(name);
  return 0;
}
