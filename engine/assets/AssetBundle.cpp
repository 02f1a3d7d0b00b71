/*
 * Opens zip archives as bundles, indexes their entries by path and turns an entry's bytes into a
 * typed object when it is asked for. LoadFromFile fills the index; the typed loaders go through
 * LoadAsset, which reads with LoadBytes, picks a decoder with KindOf and keeps the result in
 * loaded_. The open archive acts as the loaded flag: once Unload drops it, reads and loads return
 * none, even for cached paths. Manifests are one asset kind here, and their dependency walk gives
 * the order in which to open bundles. The async variants post the same synchronous calls to run
 * later.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/assets/AssetKinds.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace engine {

namespace {

enum class Kind { Registered, Template, Texture, Audio, Manifest, Text };

// Only s is lowered during the comparison, so tail must already be lower case. The size check
// comes first because std::equal would otherwise walk past the front of a shorter s.
bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                    [](char a, char b) { return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b))); });
}

// Gives the kind and the length of the ending to cut off. Registered kinds are asked first, so
// they can override a built-in ending. A path that matches neither table is text, and its ending
// runs from the last dot of the file name.
Kind KindOf(const std::string& path, size_t* endingLength) {
  if (const AssetKind* k = FindAssetKind(path)) {
    *endingLength = k->ending.size();
    return Kind::Registered;
  }
  struct Ending {
    const char* text;
    Kind kind;
  };
  static const Ending endings[] = {{".tpl.json", Kind::Template}, {".png", Kind::Texture},   {".jpg", Kind::Texture},
                                   {".jpeg", Kind::Texture},      {".wav", Kind::Audio},     {".manifest", Kind::Manifest}};
  for (const auto& e : endings) {
    if (EndsWith(path, e.text)) {
      *endingLength = std::char_traits<char>::length(e.text);
      return e.kind;
    }
  }
  // The dot is searched for in the file name alone, so "v1.2/readme" has ending length 0. A
  // leading dot does not start an ending either: ".config" keeps its whole name.
  std::string file = std::filesystem::path(path).filename().string();
  size_t dot = file.rfind('.');
  *endingLength = (dot == std::string::npos || dot == 0) ? 0 : file.size() - dot;
  return Kind::Text;
}

}  // namespace

// ---------------------------------------------------------------- manifest

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(const std::string& text, std::string* error) {
  auto fail = [error](std::string why) -> std::shared_ptr<AssetBundleManifest> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  // With exceptions switched off, bad JSON comes back as a discarded value, which must be tested
  // before anything else is asked of doc.
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("manifest is not JSON");
  if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_object())
    return fail("manifest has no \"bundles\" object");
  auto m = std::make_shared<AssetBundleManifest>();
  for (auto& [name, list] : doc["bundles"].items()) {
    if (!list.is_array()) return fail("dependencies of " + name + " are not a list");
    // Creating the entry before reading the list keeps a bundle with no dependencies in deps_, so
    // GetAllAssetBundles still names it.
    auto& deps = m->deps_[name];
    for (auto& d : list) {
      if (!d.is_string()) return fail("a dependency of " + name + " is not a string");
      deps.push_back(d.get<std::string>());
    }
  }
  return m;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  for (auto& [name, deps] : deps_) out.push_back(name);
  return out;
}

// A bundle the manifest does not list gives an empty list, the same as one without dependencies.
// GetAllDependencies relies on this for names that appear only as dependencies.
std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
  auto it = deps_.find(bundle);
  return it == deps_.end() ? std::vector<std::string>{} : it->second;
}

// Depth-first walk that adds a bundle after its own dependencies. If ui_login needs ui_common and
// fonts, and ui_common needs fonts, the result is fonts, ui_common; the second sight of fonts is
// skipped.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
  std::vector<std::string> out;
  // done holds what has been visited at all, onPath just the chain being followed. Both are
  // needed: a dependency shared by two bundles is in done but not a cycle, while one in onPath is.
  // The starting bundle is in both, so it never appears in its own result.
  std::set<std::string> done{bundle}, onPath{bundle};
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    for (const auto& dep : GetDirectDependencies(name)) {
      if (onPath.count(dep)) {
        Log::Warning("AssetBundleManifest: dependency cycle through " + dep + " (from " + name + ")");
        continue;
      }
      if (!done.insert(dep).second) continue;
      onPath.insert(dep);
      visit(dep);
      onPath.erase(dep);
      out.push_back(dep);
    }
  };
  visit(bundle);
  return out;
}

// ---------------------------------------------------------------- bundle

AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
  std::string why;
  auto archive = ZipReader::Open(path, &why);
  if (!archive) {
    Log::Error("AssetBundle " + path + ": " + why);
    if (error) *error = std::move(why);
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot reach it.
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->path_ = path;
  bundle->set_name(std::filesystem::path(path).filename().string());
  for (const auto& entry : archive->entries()) {
    const std::string& name = entry.name;
    if (!name.empty() && name.back() == '/') continue;  // a folder
    if (!Resources::IsSafeRelativePath(name)) {
      Log::Error("AssetBundle " + path + ": entry \"" + name + "\" would leave the bundle; refused");
      continue;
    }
    // emplace leaves an existing key alone, which is what makes the first of two equal entries
    // win. The name is added to names_ only after this succeeds, so names_ and index_ hold the
    // same paths.
    if (!bundle->index_.emplace(name, entry.index).second) {
      Log::Warning("AssetBundle " + path + ": entry " + name + " appears twice; the first is used");
      continue;
    }
    bundle->names_.push_back(name);
  }
  bundle->archive_ = std::move(archive);
  return bundle;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  // The lambda shares ownership of the request, so it survives until the load has run even if the
  // caller drops it.
  Player::Post([request, path] {
    request->bundle_ = LoadFromFile(path, &request->error_);
    // Set before completed is invoked, so a handler that asks isDone() sees true. A failed load is
    // done too, with no bundle and the reason in error().
    request->done_ = true;
    request->completed.Invoke(request.get());
  });
  return request;
}

// Reads the archive on each call and does not touch the cache. An unknown path returns none
// without a log line; a failed read is logged.
std::optional<std::string> AssetBundle::LoadBytes(const std::string& assetPath) {
  if (!archive_) return std::nullopt;
  auto it = index_.find(assetPath);
  if (it == index_.end()) return std::nullopt;
  std::string error;
  auto bytes = archive_->Read(it->second, kMaxEntryBytes, &error);
  if (!bytes) Log::Error("AssetBundle " + error);
  return bytes;
}

// The cache key is the exact entry path. Failures are not cached, so asking again reads, decodes
// and logs again.
std::shared_ptr<Object> AssetBundle::LoadAsset(const std::string& assetPath) {
  if (!archive_) return nullptr;
  if (auto it = loaded_.find(assetPath); it != loaded_.end()) return it->second;
  auto bytes = LoadBytes(assetPath);
  if (!bytes) return nullptr;
  size_t ending = 0;
  Kind kind = KindOf(assetPath, &ending);
  std::string name = AssetName(assetPath);
  std::string where = "AssetBundle " + path_ + ": " + assetPath;
  std::shared_ptr<Object> asset;
  std::string error;
  switch (kind) {
    case Kind::Registered:
      if (const AssetKind* k = FindAssetKind(assetPath)) asset = k->decode(*bytes, name, &error);
      break;
    case Kind::Template: {
      Json root = Json::parse(*bytes, nullptr, false);
      if (root.is_discarded()) {
        error = "not valid JSON";
        break;
      }
      // Validate reports a problem as text, and an empty string means the object form is accepted.
      // It has to run before root is moved into the template.
      error = Template::Validate(root);
      if (error.empty()) asset = std::make_shared<Template>(assetPath, std::move(root));
      break;
    }
    case Kind::Texture:
      if (auto tex = Texture2D::Decode(*bytes, &error)) {
        tex->set_name(name);
        asset = tex;
      }
      break;
    case Kind::Audio:
      asset = AudioClip::DecodeWav(*bytes, name, &error);
      break;
    case Kind::Manifest:
      if (auto m = AssetBundleManifest::Parse(*bytes, &error)) {
        m->set_name(name);
        asset = m;
      }
      break;
    case Kind::Text:
      // Text takes the bytes as they are, so this kind has no decoding failure. Moving them is
      // fine because nothing below reads bytes again.
      asset = std::make_shared<TextAsset>(name, std::move(*bytes));
      break;
  }
  if (!asset) {
    Log::Error(where + ": " + error);
    return nullptr;
  }
  loaded_[assetPath] = asset;
  return asset;
}

// The typed loaders return null when the asset is of another kind. It has still been decoded and
// cached by then, and LoadAsset will return it.
std::shared_ptr<TextAsset> AssetBundle::LoadText(const std::string& assetPath) {
  return std::dynamic_pointer_cast<TextAsset>(LoadAsset(assetPath));
}
std::shared_ptr<Template> AssetBundle::LoadTemplate(const std::string& assetPath) {
  return std::dynamic_pointer_cast<Template>(LoadAsset(assetPath));
}
std::shared_ptr<Texture2D> AssetBundle::LoadTexture(const std::string& assetPath) {
  return std::dynamic_pointer_cast<Texture2D>(LoadAsset(assetPath));
}
std::shared_ptr<AudioClip> AssetBundle::LoadAudio(const std::string& assetPath) {
  return std::dynamic_pointer_cast<AudioClip>(LoadAsset(assetPath));
}

// Compares names without folder or ending, so "a/Panel.png" and "b/Panel.wav" both match "Panel".
// Assets that fail to load are left out of the result.
std::vector<std::shared_ptr<Object>> AssetBundle::LoadAssetWithSubAssets(const std::string& name) {
  std::vector<std::shared_ptr<Object>> out;
  for (const auto& path : names_)
    if (AssetName(path) == name)
      if (auto a = LoadAsset(path)) out.push_back(std::move(a));
  return out;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets() {
  std::vector<std::shared_ptr<Object>> out;
  for (const auto& path : names_)
    if (auto a = LoadAsset(path)) out.push_back(std::move(a));
  return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& assetPath) {
  auto request = std::make_shared<AssetBundleRequest>();
  // The task holds a Ref and tests it when it runs. If it yields no bundle, the request still
  // completes, with no asset, so waiters are not left hanging.
  Ref<AssetBundle> self(this);
  Player::Post([request, self, assetPath] {
    if (AssetBundle* b = self.get()) request->asset_ = b->LoadAsset(assetPath);
    request->done_ = true;
    request->completed.Invoke(request.get());
  });
  return request;
}

// names_ and index_ stay, so GetAllAssetNames and Contains keep answering afterwards. Without the
// flag, loaded_ keeps its objects alive until the bundle itself is destroyed. Nothing reopens the
// archive; load the file again for a new bundle.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  archive_.reset();
  if (unloadAllLoadedObjects) loaded_.clear();
}

std::string AssetBundle::AssetName(const std::string& assetPath) {
  std::string file = std::filesystem::path(assetPath).filename().string();
  size_t ending = 0;
  // KindOf measures the ending so that multi-part endings go as a whole while other dots stay:
  // "theme.final.txt" loses 4 characters and becomes "theme.final".
  KindOf(file, &ending);
  return file.substr(0, file.size() - ending);
}

}  // namespace engine
