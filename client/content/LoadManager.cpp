#include "client/content/LoadManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "client/host/KelvoraFSM.h"
#include "client/host/Logger.h"
#include "client/host/PokerClient.h"
#include "client/host/TaskRunner.h"
#include "client/localization/Localizable.h"
#include "client/ui/TipsManager.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Services.h"

namespace {

constexpr const char* kCrashTitle = "下载资源出错";
constexpr const char* kCrashStack = "PokerClient.ReLoadRes()";

bool NoNetwork() { return engine::Application::internetReachability() == engine::NetworkReachability::NotReachable; }

std::string ShortestFloat(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// "{0} ... {1}" with the two values.
std::string DownloadError(const char* head, const std::string& url, const std::string& error) {
  return std::string(head) + ". Download Error. url = " + url + " ,error = " + error + " ";
}

}  // namespace

LoadManager* LoadManager::getInstance() {
  if (!instance_) instance_ = std::shared_ptr<LoadManager>(new LoadManager());
  return instance_.get();
}

void LoadManager::OnRelease() { instance_.reset(); }

std::string LoadManager::TwoDecimals(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
  return buf;
}

std::string LoadManager::TransformNetSpeedStr(float distance, float time) {
  float speed = distance / time;
  if (speed > 1.0f) return ShortestFloat(static_cast<float>(std::trunc(speed * 10.0f)) / 10.0f) + "MB/s";
  if (speed > 0.001f) return std::to_string(static_cast<long long>(speed * 1024.0f)) + "KB/s";
  return std::to_string(static_cast<long long>(speed * 1024.0f * 1024.0f)) + "B/s";
}

void LoadManager::UpdateDownloadProgress(float totalProgress, float totalSize, const std::string& netSpeed) {
  std::string sizeStr = TwoDecimals(totalSize * totalProgress) + "MB/" + TwoDecimals(totalSize) + "MB";
  PokerClient::UpdateProgress(Localizable::GetGameStateStr(static_cast<int>(Brennic::GameStateType::AppUpdate)),
                              totalProgress, true, sizeStr, netSpeed);
}

engine::Task LoadManager::ReLoadRes(std::string url, ArgsPtr args, ReLoadFinish finishEvent,
                                    std::function<void()> errorEvent, float curSize, float totalSize, bool isRetry) {
  std::shared_ptr<LoadManager> self = instance_;  // kept alive by the task across OnRelease
  if (!self) co_return;
  Logger::Log("ReloadRes = " + url);
  bundlekit::Library::Get().UnloadBundles();
  std::shared_ptr<engine::net::WebRequest> request;
  float totalProgress = 0;
  float received = 0;  // megabytes of this file
  if (NoNetwork()) {
    TipsManager::Instance()->Push(
        "DownLoadRes", Localizable::NetWorkError(),
        [=] {
          Brennic::TaskRunner::AddTask(
              LoadManager::getInstance()->ReLoadRes(url, args, finishEvent, errorEvent, curSize, totalSize, false));
        },
        PokerClient::QuitApplication, Localizable::Retry(), "");
    co_return;
  }
  if (isRetry) self->curdownloadedTotalSize = std::max(0.0f, self->curdownloadedTotalSize - curSize);
  request = engine::net::WebRequest::Get(url);
  request->Send();
  for (;;) {
    if (totalSize != -1) {
      float p = request->downloadProgress();
      float delta = curSize * p - received;
      received = curSize * p;
      self->curdownloadedTotalSize = std::min(self->curdownloadedTotalSize + delta, totalSize);
      self->hasLoadSize += delta;
      self->passTime += engine::Time::deltaTime();
      if (self->passTime > 0.5f) {
        self->passTime -= 0.5f;
        self->curNetSpeed = TransformNetSpeedStr(self->hasLoadSize, 0.5f);
        self->hasLoadSize = 0;
      }
      totalProgress = totalSize > 0 ? self->curdownloadedTotalSize / totalSize : p;
      self->UpdateDownloadProgress(totalProgress, totalSize, self->curNetSpeed);
    }
    if (request->isDone()) break;
    co_await engine::NextFrame();
  }
  if (totalSize != -1 && 1 - totalProgress < 0.02f) self->UpdateDownloadProgress(1, totalSize, "");
  bool failed = request->result() != engine::net::WebRequest::Result::Success;
  if (failed) {
    std::string text = DownloadError("ReLoadRes", url, request->error());
    Logger::Error(text);
    engine::services::CrashReports::ReportException(kCrashTitle, text, kCrashStack);
  }
  if (!failed) {
    if (finishEvent) finishEvent(request, args);
    request.reset();
    co_return;
  }
  if (errorEvent) {
    errorEvent();
    co_return;
  }
  TipsManager::Instance()->Push(
      "loadError", Localizable::UpgradeError(),
      [=] {
        Brennic::TaskRunner::AddTask(
            LoadManager::getInstance()->ReLoadRes(url, args, finishEvent, errorEvent, curSize, totalSize, true));
      },
      PokerClient::QuitApplication, Localizable::Retry(), "");
}

engine::Task LoadManager::BundleReLoadRes(std::string url, bundlekit::DownloadSize downloadSize, ArgsPtr args,
                                          BundleFinish finishEvent, std::function<void()> errorEvent, float totalSize,
                                          bool isRetry, std::shared_ptr<bundlekit::Transfer> downloadFiles) {
  std::shared_ptr<LoadManager> self = instance_;
  if (!self) co_return;
  auto& lib = bundlekit::Library::Get();
  Logger::Log("BundleReLoadRes = " + url);
  lib.UnloadBundles();
  float totalProgress = 0;
  // (the running transfer lives in the parameter's own slot of the task's frame)
  std::shared_ptr<bundlekit::Transfer>& transfer = downloadFiles;
  if (NoNetwork()) {
    TipsManager::Instance()->Push(
        "DownLoadRes", Localizable::NetWorkError(),
        [=] {
          Brennic::TaskRunner::AddTask(LoadManager::getInstance()->BundleReLoadRes(
              url, downloadSize, args, finishEvent, errorEvent, totalSize, false, nullptr));
        },
        PokerClient::QuitApplication, Localizable::Retry(), "");
    co_return;
  }
  float shown = totalSize;
  if (isRetry && transfer) {
    float total = ToMegabytes(static_cast<double>(transfer->totalBytes()));
    shown = total > 0.05f ? total : -1;
    transfer->Retry();
  } else {
    transfer = lib.Download(downloadSize);
  }
  for (;;) {
    if (shown != -1) {
      self->curdownloadedTotalSize = ToMegabytes(static_cast<double>(transfer->receivedBytes()));
      self->curNetSpeed = TransformNetSpeedStr(ToMegabytes(lib.Bandwidth()), 1);
      totalProgress = self->curdownloadedTotalSize > 0 ? self->curdownloadedTotalSize / shown : transfer->progress();
      self->UpdateDownloadProgress(totalProgress, shown, self->curNetSpeed);
    }
    if (transfer->isDone()) break;
    co_await engine::NextFrame();
  }
  if (shown != -1 && 1 - totalProgress < 0.02f) self->UpdateDownloadProgress(1, shown, "");
  if (transfer->status() != bundlekit::TransferStatus::Success) {
    Logger::Error(DownloadError("BundleReLoadRes", url, transfer->error()));
    engine::services::CrashReports::ReportException(kCrashTitle, DownloadError("ReLoadRes", url, transfer->error()),
                                                    kCrashStack);
    if (errorEvent) {
      errorEvent();
    } else {
      TipsManager::Instance()->Push(
          "loadError", Localizable::UpgradeError(),
          [=] {
            Brennic::TaskRunner::AddTask(LoadManager::getInstance()->BundleReLoadRes(
                url, downloadSize, args, finishEvent, errorEvent, totalSize, true, transfer));
          },
          PokerClient::QuitApplication, Localizable::Retry(), "");
    }
  } else if (finishEvent) {
    finishEvent(args);
  }
  // The task ends only once the transfer has succeeded, also when a later retry task brought it there.
  std::shared_ptr<bundlekit::Transfer> current = transfer;
  while (current->status() != bundlekit::TransferStatus::Success) co_await engine::NextFrame();
}
