// Asset kinds added by the libraries above this one (animation clips, ...): a file ending and a
// decoder. The built-in store and asset bundles consult this table before their own kinds, so a
// registered ending (".anim.json") wins over a shorter built-in one (".json" = text). Register at
// start-up, on the main thread, before loading anything of that kind; registering an ending again
// replaces its decoder.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// Bytes and the asset's name (file name without the ending) -> the asset; none with *error set when
// the bytes are not valid for the kind.
using AssetDecoder =
    std::function<std::shared_ptr<Object>(const std::string& bytes, const std::string& name, std::string* error)>;

struct AssetKind {
  std::string ending;  // lower case, with its dot: ".anim.json"
  AssetDecoder decode;
};

void RegisterAssetKind(std::string ending, AssetDecoder decode);
// The registered kind whose ending the path has (case-insensitive; the longest ending wins), or none.
const AssetKind* FindAssetKind(const std::string& path);
const std::vector<AssetKind>& RegisteredAssetKinds();

}  // namespace engine
