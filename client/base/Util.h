// Paths of the app's storage areas, the hot-update information address, hashing, memory clearing.
#pragma once
#include <functional>
#include <string>

namespace engine {
class Transform;
}

namespace Orrinet {

class Util {
 public:
  static std::string DataPath();
  static std::string AssetDirectory() { return DataPath(); }
  static std::string LanguageDirectory() { return AssetDirectory() + "CSLanguage/"; }
  static std::string BundleDirectory();
  static std::string StreamingBundleDirectory() { return AppContentPath() + "zip/ab/"; }
  static std::string AppContentPath() { return AppContentPath(false); }
  static std::string AppContentPath(bool isCommon);
  static std::string GetBundleLocalPathByName(const std::string& name) { return BundleDirectory() + name + ".assetbundle"; }
  static std::string GetVexmoorBundleLocalPath(const std::string& name) { return BundleDirectory() + name; }
  static std::string GetVexmoorBundleStreamingPath(const std::string& name) { return StreamingBundleDirectory() + name; }
  static std::string TempCachePath();
  static std::string CacheFilePath();
  static std::string HotUpdateInfoUrl();
  static std::string md5(const std::string& source);
  // Throws std::runtime_error("md5file() fail, error:" + reason).
  static std::string md5file(const std::string& file);
  static void ClearChild(engine::Transform* transform);
  static void ClearMemory();
  static bool CheckEnvironment() { return true; }
  // The path with "@@" + suffix after its file name, before the extension: the part of the file
  // name from its last dot on ("a.b.png" -> "a.b@@x.png"), except a template's ending ".tpl.json",
  // which counts whole. A name without a dot (or with only a leading one) gets the suffix at its end.
  static std::string AppVariantPath(const std::string& path, const std::string& suffix);

  // A full collection of the script interpreter, installed by the script module while it lives.
  static inline std::function<void()> scriptFullCollect;
};

}  // namespace Orrinet
