/*
 * Downloads single files and bundle sets as resumable tasks, showing progress and offering a retry
 * or quit when they fail. The public calls hand each task a shared pointer to the manager; the
 * task then polls once per frame, updates the display and ends with finishEvent or, on a download
 * error, errorEvent. Without an errorEvent a dialog appears whose retry starts a new task on the
 * TaskRunner. The running total and speed text live in the manager and are shared between tasks: a
 * file task adds to the total, a bundle task overwrites it.
 */
#include "client/content/LoadManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "client/base/Logger.h"
#include "client/base/HostServices.h"
#include "client/base/TaskRunner.h"
#include "client/localization/Localizable.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Services.h"

namespace {

const LoadManager::Args kNoArgs;

bool NoNetwork() { return engine::Application::internetReachability() == engine::NetworkReachability::NotReachable; }

std::string ShortestFloat(float v) {
  char buf[32];
  // Gives the shortest digits that read back as the same float, so 2.5 becomes "2.5" and 2.0
  // becomes "2". No terminator is written, hence the end pointer in the next step.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string ErrorText(const std::string& url, const std::string& error) {
  return "ReLoadRes. Download Error. url = " + url + " ,error = " + error + " ";
}

void ReportDownloadError(const std::string& text) {
  engine::services::CrashReports::ReportException("下载资源出错", text, "PokerClient.ReLoadRes()");
}

// Downloads held by the engine are not cached between tasks (web requests keep nothing and the
// bundle library opens archives fresh after an install), so a task start has nothing stale to drop.
void ClearDownloadedBundleCache() {}

}  // namespace

LoadManager& LoadManager::getInstance() {
  if (!instance_) instance_ = std::make_shared<LoadManager>();
  return *instance_;
}

void LoadManager::OnRelease() {
  // Only the current instance clears the holder. A running task has its own shared pointer to the
  // manager, so the object lives on until that task ends.
  if (instance_.get() == this) instance_.reset();
}

// Takes MB and seconds; time must not be zero. Digits are cut, not rounded: 1.26 MB in 0.5 s is
// 2.52, shown as "2.5MB/s". 0.25 MB in 0.5 s gives "512KB/s", and exactly 1 MB/s still shows as
// "1024KB/s".
std::string LoadManager::TransformNetSpeedStr(float distance, float time) {
  float speed = distance / time;
  if (speed > 1.0f) {
    float cut = static_cast<float>(static_cast<long long>(speed * 10.0f)) / 10.0f;
    return ShortestFloat(cut) + "MB/s";
  }
  if (speed > 0.001f) return std::to_string(static_cast<long long>(speed * 1024.0f)) + "KB/s";
  return std::to_string(static_cast<long long>(speed * 1024.0f * 1024.0f)) + "B/s";
}

std::string LoadManager::SizeText(float done, float total) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.2fMB/%.2fMB", static_cast<double>(done), static_cast<double>(total));
  return buf;
}

void LoadManager::UpdateDownloadProgress(float totalProgress, float totalSize, const std::string& netSpeed) {
  // The finished amount is derived from the fraction: 0.25 of 40 MB reads "10.00MB/40.00MB".
  Brennic::HostServices::UpdateProgress(Localizable::GetGameStateStr(1), totalProgress, true,
                              SizeText(totalSize * totalProgress, totalSize), netSpeed);
}

engine::Task LoadManager::ReLoadRes(std::string url, std::shared_ptr<Args> args, RequestFinish finishEvent,
                                    ErrorEvent errorEvent, float curSize, float totalSize, bool isRetry) {
  // The task may be suspended for many frames, so it takes a pointer that shares ownership with
  // the held instance. The other arguments are moved in by value for the same reason.
  auto self = instance_.get() == this ? instance_ : std::shared_ptr<LoadManager>(instance_, this);
  return ReLoadResTask(std::move(self), std::move(url), std::move(args), std::move(finishEvent),
                       std::move(errorEvent), curSize, totalSize, isRetry);
}

engine::Task LoadManager::BundleReLoadRes(std::string url, bundlekit::DownloadSize downloadSize,
                                          std::shared_ptr<Args> args, BundleFinish finishEvent, ErrorEvent errorEvent,
                                          float totalSize, bool isRetry,
                                          std::shared_ptr<bundlekit::Transfer> downloadFiles) {
  auto self = instance_.get() == this ? instance_ : std::shared_ptr<LoadManager>(instance_, this);
  return BundleTask(std::move(self), std::move(url), std::move(downloadSize), std::move(args),
                    std::move(finishEvent), std::move(errorEvent), totalSize, isRetry, std::move(downloadFiles));
}

engine::Task LoadManager::ReLoadResTask(std::shared_ptr<LoadManager> self, std::string url, std::shared_ptr<Args> args,
                                        RequestFinish finishEvent, ErrorEvent errorEvent, float curSize,
                                        float totalSize, bool isRetry) {
  Logger::Log("ReloadRes = " + url);
  ClearDownloadedBundleCache();
  float totalProgress = 0;
  float received = 0;  // MB of this file counted so far

  // Builds the dialog's retry action. It captures copies because the button may be pressed long
  // after this task has ended, and it asks for the manager at that moment, so a newly made one is
  // used if the old one was released.
  auto again = [=](bool retry) {
    return [=] {
      Brennic::TaskRunner::AddTask(
          getInstance().ReLoadRes(url, args, finishEvent, errorEvent, curSize, totalSize, retry));
    };
  };

  // Ends the task before any request is made; neither finishEvent nor errorEvent is called on this
  // path.
  if (NoNetwork()) {
    Brennic::HostServices::StartFailed();
    Brennic::HostServices::ShowTips("DownLoadRes", Localizable::NetWorkError(), again(false),
                                  Brennic::HostServices::QuitApplication, Localizable::Retry(), "");
    co_return;
  }
  // A retry counts this file again from zero, so its size first leaves the shared total, with zero
  // as the floor: 30 MB counted and a 10 MB file leave 20.
  if (isRetry) self->curdownloadedTotalSize = std::max(0.0f, self->curdownloadedTotalSize - curSize);

  auto request = engine::net::WebRequest::Get(url);
  request->Send();
  for (;;) {
    // A total of -1 turns off both the progress display and the counting.
    if (totalSize != -1) {
      float p = request->downloadProgress();
      // Only the growth since the last frame is added, since the total is shared: a 10 MB file
      // going from 0.2 to 0.5 adds 3 MB.
      float delta = curSize * p - received;
      received = curSize * p;
      self->curdownloadedTotalSize = std::min(self->curdownloadedTotalSize + delta, totalSize);
      self->hasLoadSize += delta;
      self->passTime += static_cast<float>(engine::Time::deltaTime());
      // Speed is measured over half-second windows: 2 MB received in one shows as "4MB/s".
      // Subtracting the window instead of resetting the timer carries the extra time into the next
      // one.
      if (self->passTime > 0.5f) {
        self->passTime -= 0.5f;
        self->curNetSpeed = TransformNetSpeedStr(self->hasLoadSize, 0.5f);
        self->hasLoadSize = 0;
      }
      // With a total of zero the file's own progress is shown, which avoids dividing by zero.
      totalProgress = totalSize > 0 ? self->curdownloadedTotalSize / totalSize : p;
      self->UpdateDownloadProgress(totalProgress, totalSize, self->curNetSpeed);
    }
    // Tested after the update, so the bytes of the last frame are counted and shown before the
    // loop ends.
    if (request->isDone()) break;
    co_await engine::NextFrame{};
  }

  // Rounding can leave the sum just short of the total, so anything above 0.98 is shown as
  // complete.
  if (totalSize != -1 && 1 - totalProgress < 0.02f) self->UpdateDownloadProgress(1, totalSize, "");
  if (request->result() != engine::net::WebRequest::Result::Success) {
    std::string text = ErrorText(url, request->error());
    Logger::Error(text);
    ReportDownloadError(text);
    // A caller that passes errorEvent handles the failure itself; the dialog is only for those
    // that do not.
    if (errorEvent) {
      errorEvent();
    } else {
      Brennic::HostServices::StartFailed();
      Brennic::HostServices::ShowTips("loadError", Localizable::UpgradeError(), again(true),
                                    Brennic::HostServices::QuitApplication, Localizable::Retry(), "");
    }
    co_return;
  }
  // The callback takes a reference, so a shared empty set stands in when no arguments were given.
  if (finishEvent) finishEvent(request, args ? *args : kNoArgs);
  request.reset();
}

engine::Task LoadManager::BundleTask(std::shared_ptr<LoadManager> self, std::string url,
                                     bundlekit::DownloadSize downloadSize, std::shared_ptr<Args> args,
                                     BundleFinish finishEvent, ErrorEvent errorEvent, float totalSize, bool isRetry,
                                     std::shared_ptr<bundlekit::Transfer> downloadFiles) {
  Logger::Log("BundleReLoadRes = " + url);
  ClearDownloadedBundleCache();
  float totalProgress = 0;
  std::shared_ptr<bundlekit::Transfer> transfer = downloadFiles;

  if (NoNetwork()) {
    Brennic::HostServices::StartFailed();
    Brennic::HostServices::ShowTips(
        "DownLoadRes", Localizable::NetWorkError(),
        [=] {
          // No transfer is passed on, so this retry begins a fresh download.
          Brennic::TaskRunner::AddTask(getInstance().BundleReLoadRes(url, downloadSize, args, finishEvent, errorEvent,
                                                                     totalSize, false, nullptr));
        },
        Brennic::HostServices::QuitApplication, Localizable::Retry(), "");
    co_return;
  }

  float shownTotal = totalSize;
  // Continues the failed transfer instead of starting another. The total shown now comes from the
  // transfer itself, and 0.05 MB or less hides the progress display.
  if (isRetry && transfer) {
    float mb = ToMB(static_cast<double>(transfer->totalBytes()));
    shownTotal = mb > 0.05f ? mb : -1;
    transfer->Retry();
  } else {
    // A retry without a transfer to continue (none was ever started) starts one like a first try.
    transfer = bundlekit::Library::Get().Download(downloadSize);
  }
  self->lastBundleTransfer = transfer;

  for (;;) {
    if (shownTotal != -1) {
      // The total is replaced by the transfer's own byte count, so a retry needs no correction as
      // in the file task.
      self->curdownloadedTotalSize = ToMB(static_cast<double>(transfer->receivedBytes()));
      // The bandwidth is used as a per-second rate, hence the time of 1.
      self->curNetSpeed = TransformNetSpeedStr(ToMB(bundlekit::Library::Get().Bandwidth()), 1);
      // Until the first bytes arrive the transfer's own progress is shown.
      totalProgress = self->curdownloadedTotalSize > 0 ? self->curdownloadedTotalSize / shownTotal
                                                       : transfer->progress();
      self->UpdateDownloadProgress(totalProgress, shownTotal, self->curNetSpeed);
    }
    if (transfer->isDone()) break;
    co_await engine::NextFrame{};
  }

  if (shownTotal != -1 && 1 - totalProgress < 0.02f) self->UpdateDownloadProgress(1, shownTotal, "");
  if (transfer->status() != bundlekit::TransferStatus::Success) {
    Logger::Error("BundleReLoadRes. Download Error. url = " + url + " ,error = " + transfer->error() + " ");
    ReportDownloadError(ErrorText(url, transfer->error()));
    if (errorEvent) {
      errorEvent();
    } else {
      Brennic::HostServices::StartFailed();
      Brennic::HostServices::ShowTips(
          "loadError", Localizable::UpgradeError(),
          [=] {
            // Passes the same transfer along so that the new task can resume it.
            Brennic::TaskRunner::AddTask(getInstance().BundleReLoadRes(url, downloadSize, args, finishEvent,
                                                                       errorEvent, totalSize, true, transfer));
          },
          Brennic::HostServices::QuitApplication, Localizable::Retry(), "");
    }
  } else if (finishEvent) {
    finishEvent(args ? *args : kNoArgs);
  }
  // After a failure this task stays suspended until the same transfer succeeds, for instance
  // through the dialog's retry, so whoever awaits it does not continue without the content. After
  // a success the condition already holds. The lambda's copy of the pointer keeps the transfer
  // alive meanwhile.
  engine::WaitUntil wait1([transfer] { return transfer->status() == bundlekit::TransferStatus::Success; });
  co_await wait1;
}
