/*
 * Forwards requests from lower libraries to whatever the host has installed, with a fallback when
 * nothing is. Progress, dialogs and the detection view go through callbacks, tasks go to the host
 * object or the shared runner, and quitting goes to the engine. The state is static and shared by
 * all callers, including the last progress text and the marks that tell a failed start from a
 * started game.
 */
#include "client/base/HostServices.h"

#include "client/base/Logger.h"
#include "client/base/TaskRunner.h"
#include "engine/core/Application.h"

namespace Brennic {

void HostServices::UpdateProgress(const std::string& info, float progress) {
  UpdateProgress(info, progress, false, "", "");
}

void HostServices::UpdateProgress(const std::string& info, float progress, bool isDownload,
                                  const std::string& sizeStr, const std::string& speedStr) {
  // Stored even when nobody listens, so a later call without a text can still reuse it.
  lastInfo = info;
  if (updateProgress) updateProgress.Invoke(info, progress, isDownload, sizeStr, speedStr);
}

void HostServices::UpdateProgress(float progress, bool isDownload, const std::string& sizeStr,
                                  const std::string& speedStr) {
  // A copy is passed on because a listener that reports progress itself would change lastInfo
  // while this call is still using it.
  std::string info = lastInfo;
  UpdateProgress(info, progress, isDownload, sizeStr, speedStr);
}

void HostServices::QuitApplication() { engine::Application::Quit(); }

void HostServices::AbortErrorHandler(const std::string& tipsStr) {
  fatalErrorShown = true;
  // Both the confirm and the cancel action quit, so either answer ends the application.
  ShowTips("AError", tipsStr, QuitApplication, QuitApplication, "", "");
  TaskRunner::StopAllTasks();
}

void HostServices::StartFailed() {
  // A failure reported after GameStarted is ignored here.
  if (!gameStarted_) startFailed_ = true;
}

void HostServices::GameStarted() {
  gameStarted_ = true;
  startFailed_ = false;
}

void HostServices::ShowTips(const std::string& id, const std::string& content, std::function<void()> confirmEvent,
                            std::function<void()> cancelEvent, const std::string& confirmBtnText,
                            const std::string& cancelBtnText) {
  if (!showTips) {
    Logger::Error("HostServices.ShowTips: no dialog service for " + id + ": " + content);
    return;
  }
  showTips(id, content, std::move(confirmEvent), std::move(cancelEvent), confirmBtnText, cancelBtnText);
}

bool HostServices::OpenNetworkDetection(bool canSkip) {
  if (!openNetworkDetection) {
    Logger::Error("HostServices.OpenNetworkDetection: no view service");
    return false;
  }
  return openNetworkDetection(canSkip);
}

// Ownership of the task moves to the host or to the runner.
void HostServices::RunTask(engine::Task task) {
  if (engine::Behaviour* b = host.get())
    b->StartTask(std::move(task));
  else
    TaskRunner::AddTask(std::move(task));
}

void HostServices::Reset() {
  host.reset();
  modules = nullptr;
  showTips = nullptr;
  openNetworkDetection = nullptr;
  startFailed_ = false;
  gameStarted_ = false;
}

}  // namespace Brennic
