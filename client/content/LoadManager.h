// The update state's two long downloads and the loading screen's status line they drive: a size
// text ("12.40MB/30.00MB") and a speed text ("1.5MB/s"). ReLoadRes fetches one file with a plain
// GET; BundleReLoadRes drives a bundle transfer. Neither retries by itself: a failure ends in a
// dialog whose Retry starts a new task that carries on (the same transfer in the bundle case).
// Sizes are megabytes (bytes / 1024 / 1024); a total of -1 means no size display at all.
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
  using RequestFinish = std::function<void(const std::shared_ptr<engine::net::WebRequest>&, const Args&)>;
  using BundleFinish = std::function<void(const Args&)>;
  using ErrorEvent = std::function<void()>;

  static LoadManager& getInstance();
  // Forgets the instance; the next getInstance() makes a fresh one. Running tasks keep theirs.
  void OnRelease();

  float curdownloadedTotalSize = 0;  // MB of the current transfer received, over all its files
  float passTime = 0;                // seconds since the last speed sample (plain download)
  float hasLoadSize = 0;             // MB received since the last speed sample (plain download)
  std::string curNetSpeed;           // the last speed text
  // The transfer of the last bundle task (whose files failed, once it failed).
  std::shared_ptr<bundlekit::Transfer> lastBundleTransfer;

  // Both are meant for TaskRunner::AddTask.
  engine::Task ReLoadRes(std::string url, std::shared_ptr<Args> args, RequestFinish finishEvent,
                         ErrorEvent errorEvent, float curSize, float totalSize, bool isRetry);
  // Ends only once the transfer has succeeded (possibly through later retry tasks), or at once
  // when there was no network at its start.
  engine::Task BundleReLoadRes(std::string url, bundlekit::DownloadSize downloadSize, std::shared_ptr<Args> args,
                               BundleFinish finishEvent, ErrorEvent errorEvent, float totalSize, bool isRetry,
                               std::shared_ptr<bundlekit::Transfer> downloadFiles);

  // distance in MB over time in seconds: "1.5MB/s", "512KB/s", "1048B/s".
  static std::string TransformNetSpeedStr(float distance, float time);
  // One progress line to the host: the "Updating" text, the fraction and "x.xxMB/y.yyMB".
  void UpdateDownloadProgress(float totalProgress, float totalSize, const std::string& netSpeed);

  // "12.40MB/30.00MB": done and total in MB with two decimals.
  static std::string SizeText(float done, float total);
  static float ToMB(double bytes) { return static_cast<float>(bytes / 1024.0 / 1024.0); }

 private:
  static engine::Task ReLoadResTask(std::shared_ptr<LoadManager> self, std::string url, std::shared_ptr<Args> args,
                                    RequestFinish finishEvent, ErrorEvent errorEvent, float curSize, float totalSize,
                                    bool isRetry);
  static engine::Task BundleTask(std::shared_ptr<LoadManager> self, std::string url,
                                 bundlekit::DownloadSize downloadSize, std::shared_ptr<Args> args,
                                 BundleFinish finishEvent, ErrorEvent errorEvent, float totalSize, bool isRetry,
                                 std::shared_ptr<bundlekit::Transfer> downloadFiles);
  static inline std::shared_ptr<LoadManager> instance_;
};
