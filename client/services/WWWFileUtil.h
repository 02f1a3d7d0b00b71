// Files the scripts fetch from the web outside the content system: texts, images (optionally kept
// in a cache file and served from it afterwards) and videos saved to a local path. Each download
// is a task on the host's task runner, tracked by URL (one per URL), and reports once to the
// scripts: "LuaAPI.OnTextDownload" (url, result, text) for texts, videos and every failure,
// "LuaAPI.OnTextureDownload" (url, result, texture) for an image obtained.
//
// Sound rules beyond the plain recipe:
// - a task that ends forgets its URL only while the map still holds that task (a newer task for
//   the same URL stays tracked, so it can still be stopped);
// - every request has the 30-second time-out, images included;
// - cache and video files are written to a temporary file and renamed into place, so a torn write
//   never leaves a broken picture; a cached file that fails to decode is deleted and fetched again;
// - a cache or video path stays inside the app's own storage: a relative path is taken below the
//   cache folder (Util::CacheFilePath()), an absolute one must lie in the data, persistent or
//   cache folders, and no path may climb out with "..". Other paths are refused with an error.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Task.h"

namespace engine {
class Texture;
class Texture2D;
namespace ui {
class TextureWidget;
}
}  // namespace engine

class WWWFileUtil {
 public:
  enum class WWWRequestResult { NoStart = 0, Downloading = 1, Success = 2, Error = 3 };
  static inline double timeoutSeconds = 30;        // seconds, every request
  static constexpr double kCacheHitDelay = 0.03;  // seconds before a cached image is reported

  static WWWFileUtil* Instance();
  static void Release();  // stops nothing; forgets the instance and its map

  static void DownloadText(const std::string& url);
  static void DownloadTexture(const std::string& url, const std::string& nativePath = "");
  static void DownloadMP4(const std::string& url, const std::string& localUrl);
  static bool SetTextureFromCache(engine::ui::TextureWidget* comp, const std::string& nativePath);

  void AddDownloadCoroutine(const std::string& url, engine::TaskHandle ie);
  void RemoveDownloadCoroutine(const std::string& url, bool isStopCoroutine);
  bool IsTracked(const std::string& url) const { return downloadingMap.count(url) > 0; }

  engine::Task GetText(std::string url);
  engine::Task GetTexture(std::string url, std::string nativePath);
  engine::Task GetMP4(std::string url, std::string localUrl);

  // The path a script's cache or video path stands for, or none when it leaves the app's storage.
  static std::optional<std::string> ResolveLocalPath(const std::string& path);

  std::map<std::string, engine::TaskHandle> downloadingMap;

  // Where the outcomes go (the script host installs them); nothing is reported while unset.
  static inline std::function<void(const std::string& url, int result, const std::string& text)> onTextDownload;
  static inline std::function<void(const std::string& url, int result, std::shared_ptr<engine::Texture> texture)>
      onTextureDownload;

 private:
  // Forgets url when the map still holds the task now running.
  void ForgetSelf(const std::string& url);
  static void ReportText(const std::string& url, WWWRequestResult r, const std::string& text);
  static std::shared_ptr<engine::Texture2D> DecodeFile(const std::string& path, std::string* error);
  static bool WriteReplacing(const std::string& path, const std::string& bytes, std::string* error);

  static inline std::unique_ptr<WWWFileUtil> instance_;
};
