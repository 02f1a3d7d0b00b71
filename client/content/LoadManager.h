// The two long downloads of the update state and their status line: a plain file download
// (ReLoadRes, used for a new app package) and a bundle transfer of the content library
// (BundleReLoadRes, used for the preload content). Neither retries by itself: a failure ends in a
// dialog whose Retry starts a new task that goes on where the old one stopped.
#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bundlekit/Library.h"
#include "engine/core/Task.h"

namespace engine::net {
class WebRequest;
}

class LoadManager {
 public:
  using Args = std::map<std::string, std::any>;
  using ArgsPtr = std::shared_ptr<Args>;  // none: no arguments
  using ReLoadFinish = std::function<void(std::shared_ptr<engine::net::WebRequest>, ArgsPtr)>;
  using BundleFinish = std::function<void(ArgsPtr)>;

  // Tasks are started on the instance (getInstance()->ReLoadRes(...)) and keep it alive to their end.
  static LoadManager* getInstance();
  // Forgets the instance; the next getInstance() makes a fresh one.
  static void OnRelease();

  // Megabytes received by the current transfer, over all its files.
  float curdownloadedTotalSize = 0;
  // Plain download only: seconds and megabytes since the last speed sample.
  float passTime = 0;
  float hasLoadSize = 0;
  std::string curNetSpeed;

  engine::Task ReLoadRes(std::string url, ArgsPtr args, ReLoadFinish finishEvent, std::function<void()> errorEvent,
                         float curSize, float totalSize, bool isRetry);
  engine::Task BundleReLoadRes(std::string url, bundlekit::DownloadSize downloadSize, ArgsPtr args,
                               BundleFinish finishEvent, std::function<void()> errorEvent, float totalSize,
                               bool isRetry, std::shared_ptr<bundlekit::Transfer> downloadFiles);

  // distance in megabytes, time in seconds: "1.5MB/s", "512KB/s", "1048B/s".
  static std::string TransformNetSpeedStr(float distance, float time);
  void UpdateDownloadProgress(float totalProgress, float totalSize, const std::string& netSpeed);

  // Bytes to the megabytes shown to the player.
  static float ToMegabytes(double bytes) { return static_cast<float>(bytes / 1024.0 / 1024.0); }
  // "12.40" (two decimals).
  static std::string TwoDecimals(float value);

 private:
  static inline std::shared_ptr<LoadManager> instance_;
};
