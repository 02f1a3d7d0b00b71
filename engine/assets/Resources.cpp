/*
 * Loads loose asset files below one root folder, by paths given without their ending, and supplies
 * scenes from JSON files. Each loader appends candidate endings and goes through FilePath, which
 * applies the path rules and finds nothing until SetRoot has been given a folder. Templates are
 * cached by path; the other kinds are read and decoded anew on each call. Scene files use their
 * own folder, not the root, and are fully checked before a scene object is made.
 */
#include "engine/assets/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/assets/AssetKinds.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
std::string& Root() {
  static std::string r;
  return r;
}
std::map<std::string, std::shared_ptr<Template>>& TemplateCache() {
  static std::map<std::string, std::shared_ptr<Template>> c;
  return c;
}
const char* const kTextExtensions[] = {".txt", ".json", ".bytes", ".lua", ".xml", ".csv"};
const char* const kImageExtensions[] = {".png", ".jpg", ".jpeg"};
}  // namespace

// An empty file gives an empty string, not none: inserting no characters sets a failure flag on
// buf, while the test below looks at in.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buf.str();
}

// Whole path parts are compared with "..", so "a..b" passes while "a/../b" is refused even though
// it would stay inside the folder.
bool Resources::IsSafeRelativePath(const std::string& rel) {
  if (rel.empty() || rel.find('\0') != std::string::npos || rel.front() == '/' || rel.find('\\') != std::string::npos)
    return false;
  for (const auto& part : fs::path(rel))
    if (part == "..") return false;
  return true;
}

void Resources::SetRoot(const std::string& dir) {
  Root() = dir;
  // Cached templates are keyed by relative path, so after a change of root the same key could name
  // a different file.
  TemplateCache().clear();
}

const std::string& Resources::root() { return Root(); }

std::optional<std::string> Resources::FilePath(const std::string& pathWithExtension) {
  // The path check has to come before the join, because joining an absolute path with / would
  // discard the root.
  if (Root().empty() || !IsSafeRelativePath(pathWithExtension)) return std::nullopt;
  fs::path p = fs::path(Root()) / pathWithExtension;
  // Passing ec makes a failed lookup count as no file instead of throwing.
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  return p.string();
}

// Endings are tried in the order of kTextExtensions, so with both "a.txt" and "a.json" present the
// first is returned. A file that cannot be read is passed over for the next ending.
std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path) {
  for (const char* ext : kTextExtensions) {
    if (auto file = FilePath(path + ext)) {
      if (auto bytes = ReadFile(*file)) {
        std::string name = fs::path(path).filename().string();
        return std::make_shared<TextAsset>(name, std::move(*bytes));
      }
    }
  }
  return nullptr;
}

// Repeated calls share one Template until the cache is cleared. Just valid templates are cached,
// so a corrected file is picked up on the next call after a failure.
std::shared_ptr<Template> Resources::LoadTemplate(const std::string& path) {
  auto& cache = TemplateCache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  auto file = FilePath(path + ".tpl.json");
  if (!file) return nullptr;
  auto bytes = ReadFile(*file);
  if (!bytes) return nullptr;
  Json root = Json::parse(*bytes, nullptr, false);
  if (root.is_discarded()) {
    Log::Error("Template " + path + " is not valid JSON");
    return nullptr;
  }
  std::string error = Template::Validate(root);
  if (!error.empty()) {
    Log::Error("Template " + path + ": " + error);
    return nullptr;
  }
  auto tpl = std::make_shared<Template>(path, std::move(root));
  cache.emplace(path, tpl);
  return tpl;
}

// An unreadable file moves on to the next ending, but one that does not decode ends the search: a
// broken "a.png" hides a good "a.jpg".
std::shared_ptr<Texture2D> Resources::LoadTexture(const std::string& path) {
  for (const char* ext : kImageExtensions) {
    if (auto file = FilePath(path + ext)) {
      auto bytes = ReadFile(*file);
      if (!bytes) continue;
      std::string error;
      auto tex = Texture2D::Decode(*bytes, &error);
      if (!tex) {
        Log::Error("Texture " + path + ": " + error);
        return nullptr;
      }
      tex->set_name(fs::path(path).filename().string());
      return tex;
    }
  }
  return nullptr;
}

std::shared_ptr<AudioClip> Resources::LoadAudio(const std::string& path) {
  auto file = FilePath(path + ".wav");
  if (!file) return nullptr;
  auto bytes = ReadFile(*file);
  if (!bytes) return nullptr;
  std::string error;
  auto clip = AudioClip::DecodeWav(*bytes, fs::path(path).filename().string(), &error);
  if (!clip) Log::Error("Sound clip " + path + ": " + error);
  return clip;
}

// The ending is compared exactly with the stored form, so it must be lower case and include the
// dot.
std::shared_ptr<Object> Resources::LoadOfKind(const std::string& path, const std::string& ending) {
  const AssetKind* kind = nullptr;
  for (const auto& k : RegisteredAssetKinds())
    if (k.ending == ending) kind = &k;
  if (!kind) return nullptr;
  auto file = FilePath(path + ending);
  if (!file) return nullptr;
  auto bytes = ReadFile(*file);
  if (!bytes) return nullptr;
  std::string error;
  std::shared_ptr<Object> asset = kind->decode(*bytes, fs::path(path).filename().string(), &error);
  if (!asset) Log::Error("Resources " + path + ending + ": " + error);
  return asset;
}

// The order settles which file wins when several share a path: template, registered kinds,
// texture, audio, text. The first registered kind with a file present is final, even if its
// decoder fails, whereas a failed template, texture or clip falls through to the later kinds.
std::shared_ptr<Object> Resources::Load(const std::string& path) {
  if (auto t = LoadTemplate(path)) return t;
  for (const auto& kind : RegisteredAssetKinds())
    if (FilePath(path + kind.ending)) return LoadOfKind(path, kind.ending);
  if (auto t = LoadTexture(path)) return t;
  if (auto a = LoadAudio(path)) return a;
  return LoadText(path);
}

// Looks for files without reading them, so Load can still return null for a path that exists.
bool Resources::Exists(const std::string& path) {
  if (FilePath(path + ".tpl.json") || FilePath(path + ".wav")) return true;
  for (const auto& kind : RegisteredAssetKinds())
    if (FilePath(path + kind.ending)) return true;
  for (const char* ext : kTextExtensions)
    if (FilePath(path + ext)) return true;
  for (const char* ext : kImageExtensions)
    if (FilePath(path + ext)) return true;
  return false;
}

// Empties the whole cache. Templates held elsewhere stay alive through their shared pointers, but
// the next load of such a path creates a separate object.
void Resources::UnloadUnusedAssets() { TemplateCache().clear(); }

namespace {

// Carries a checked scene document from the load step to the moment the scene is built. It relies
// on doc_ having an "objects" array, which InstallSceneFiles verifies before constructing it.
class FileScene final : public PreparedScene {
 public:
  FileScene(std::string origin, Json doc) : origin_(std::move(origin)), doc_(std::move(doc)) {}
  void Instantiate(Scene&) override { InstantiateRoots(doc_["objects"], origin_); }

 private:
  std::string origin_;
  Json doc_;
};

}  // namespace

void InstallSceneFiles(const std::string& dir) {
  // dir is captured by value because the source outlives this call. Failures are handed back
  // through error rather than logged here.
  SceneManager::SetSource([dir](const std::string& name, std::string& error) -> std::unique_ptr<PreparedScene> {
    // Scene names are flat: "Main" becomes Main.scene.json directly in dir, and a name with a
    // folder in it is refused.
    if (!Resources::IsSafeRelativePath(name) || name.find('/') != std::string::npos) {
      error = "bad scene name";
      return nullptr;
    }
    std::string file = (fs::path(dir) / (name + ".scene.json")).string();
    auto bytes = ReadFile(file);
    if (!bytes) {
      error = "no scene file " + file;
      return nullptr;
    }
    Json doc = Json::parse(*bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
      error = file + " is not a scene file";
      return nullptr;
    }
    // Checking each root object now means a bad one fails the load before any object of the scene
    // has been created.
    for (auto& o : doc["objects"]) {
      std::string e = Template::Validate(o);
      if (!e.empty()) {
        error = file + ": " + e;
        return nullptr;
      }
    }
    return std::make_unique<FileScene>(file, std::move(doc));
  });
}

}  // namespace engine
