// The publisher: a content folder in, the files a content server hands out. tools/publish/README.md
// gives the bundling rules; bundlekit/README.md the formats. The same input gives the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace publish {

struct Options {
  std::string contentDir, outDir;
  std::string platform = "Android";
  std::int64_t version = 1;
  std::int64_t minVersion = -1;      // -1: the same as version
  std::string appVersion = "1.0.0";
  std::string minAppVersion;         // "": the same as appVersion
  std::string baseUrl;               // where OUT_DIR is served (the record's VDic)
  std::string serverUrl, bundlePath, downloadUrl;
  std::string shipDir;               // not empty: copy the preload groups' bundles and the lists here
  std::string signKey;               // not empty: sign the version list with this private key
};

struct Result {
  bool ok = false;
  std::string error;
  std::size_t bundles = 0, assets = 0, manifests = 0;
};

Result Publish(const Options& options);

// The bundle an asset path goes into ("" for paths outside the bundled folders).
std::string BundleOf(const std::string& assetPath);

}  // namespace publish
