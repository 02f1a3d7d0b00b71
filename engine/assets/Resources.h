// The built-in resource store: files of the app package's Resources folder, addressed by path
// without extension ("Data/Channel", "UI/Reservation/Prefab/Loading"). Text assets are looked for as
// .txt, .json, .bytes, .lua, .xml, .csv; templates as .tpl.json; textures as .png, .jpg, .jpeg;
// sound clips as .wav; the kinds registered in AssetKinds.h by their endings. Paths never leave the folder.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Object.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"

namespace engine {

class TextAsset final : public Object {
 public:
  TextAsset(std::string name, std::string bytes) : bytes_(std::move(bytes)) { set_name(std::move(name)); }
  std::string TypeName() const override { return "TextAsset"; }
  const std::string& text() const { return bytes_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class Resources {
 public:
  static void SetRoot(const std::string& dir);
  static const std::string& root();

  static std::shared_ptr<TextAsset> LoadText(const std::string& path);
  static std::shared_ptr<Template> LoadTemplate(const std::string& path);
  static std::shared_ptr<Texture2D> LoadTexture(const std::string& path);
  static std::shared_ptr<AudioClip> LoadAudio(const std::string& path);
  // The asset of a registered kind (AssetKinds.h) at path + ending; none (logged when the file is
  // there but not valid for the kind) otherwise. Not cached: each call decodes the file again.
  static std::shared_ptr<Object> LoadOfKind(const std::string& path, const std::string& ending);
  // Whatever the path holds: a template, else an asset of a registered kind, a texture, a sound
  // clip, a text asset; none when nothing. A file that is there but broken gives none.
  static std::shared_ptr<Object> Load(const std::string& path);
  static bool Exists(const std::string& path);
  // The file under the store for a path with its extension, or none when outside or missing.
  static std::optional<std::string> FilePath(const std::string& pathWithExtension);
  // Drops cached templates.
  static void UnloadUnusedAssets();

  // True when rel is a relative path that stays inside its folder (no "..", no root, no NUL).
  static bool IsSafeRelativePath(const std::string& rel);
};

// Scene files: <dir>/<name>.scene.json = {"name": ..., "objects": [ ...object forms... ]}.
void InstallSceneFiles(const std::string& dir);

// Reads a whole file; none when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

}  // namespace engine
