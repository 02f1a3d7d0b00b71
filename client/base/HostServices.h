// What the host lends to the libraries below it, so that none of them reaches up to the host:
// the progress broadcast, quitting, the fatal-error handler, the host's scene object, the module
// registry, the tips dialog and the network-detection view.
//
// Who installs what: the host (PokerClient) installs its scene object and module registry when it
// wakes and clears them when it is destroyed; the host's set-up (RegisterHostComponents) installs
// the dialog and detection-view services, which the UI library provides. Every call has a defined
// result when nothing is installed (see each one), so a library can be used and tested on its own.
#pragma once
#include <functional>
#include <string>

#include "client/base/IGameModule.h"
#include "client/base/KelvoraDelegates.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace Brennic {

class HostServices {
 public:
  // --- progress -------------------------------------------------------------------------------
  // The host's progress broadcast (info, progress, isDownload, sizeStr, speedStr); the loading
  // view follows it. lastInfo is the last info text, reused by the form without one.
  static inline KelvoraDelegates::UpdateProgressDelegate updateProgress;
  static inline std::string lastInfo;
  static void UpdateProgress(const std::string& info, float progress);
  static void UpdateProgress(const std::string& info, float progress, bool isDownload, const std::string& sizeStr,
                             const std::string& speedStr);
  static void UpdateProgress(float progress, bool isDownload, const std::string& sizeStr, const std::string& speedStr);

  // --- quitting and fatal errors ----------------------------------------------------------------
  // Ends the application (the engine's quit).
  static void QuitApplication();
  // The fatal quit dialog: remembers that it was asked for (fatalErrorShown; the player then exits
  // non-zero), queues the dialog "AError" whose both buttons quit, and stops the host's tasks.
  static void AbortErrorHandler(const std::string& tipsStr);
  static inline bool fatalErrorShown = false;
  // The way to the game (start-up, update, script start) failed: the failure's dialog calls this
  // before it shows. A retry that gets through clears it when the game starts (GameStarted); a
  // run that ends with it still set could not start the game (the player then exits non-zero).
  // Failures after the game started do not count.
  static void StartFailed();
  static void GameStarted();
  static bool startFailed() { return startFailed_ && !gameStarted_; }
  // The fatal start-up text; a code follows it ("Failed initialization! Code:9").
  static inline const std::string InitFaild = "Failed initialization! Code:";

  // --- the host object and its modules ------------------------------------------------------------
  // Installed by the host while it lives; none (and no modules) otherwise.
  static inline engine::Ref<engine::Behaviour> host;
  static inline IGameModuleManager* modules = nullptr;
  static engine::GameObject* HostObject() { return host ? host->gameObject() : nullptr; }
  static IGameModule* FindModule(const std::string& name) { return modules ? modules->FindModule(name) : nullptr; }
  template <class T>
  static T* FindModule(const std::string& name) {
    return dynamic_cast<T*>(FindModule(name));
  }

  // --- dialogs and views ------------------------------------------------------------------------------
  // Queues a tips dialog (id, content, confirm action, cancel action, captions; empty captions are
  // the dialog's defaults). Without a dialog service the request is logged as an error and dropped.
  using ShowTipsService =
      std::function<void(const std::string& id, const std::string& content, std::function<void()> confirmEvent,
                         std::function<void()> cancelEvent, const std::string& confirmBtnText,
                         const std::string& cancelBtnText)>;
  static inline ShowTipsService showTips;
  static void ShowTips(const std::string& id, const std::string& content, std::function<void()> confirmEvent,
                       std::function<void()> cancelEvent, const std::string& confirmBtnText = "",
                       const std::string& cancelBtnText = "");
  // Puts the network-detection view on screen (skip offered with canSkip); false when it cannot be
  // made, or when no view service is installed (logged).
  static inline std::function<bool(bool canSkip)> openNetworkDetection;
  static bool OpenNetworkDetection(bool canSkip);

  // Runs a task on the host's object (it stops with the host), or on the shared task runner
  // when there is no host.
  static void RunTask(engine::Task task);

  // Clears everything installed, and the start-failure marks (tests, and the host's set-up
  // before installing again).
  static void Reset();

 private:
  static inline bool startFailed_ = false;
  static inline bool gameStarted_ = false;
};

}  // namespace Brennic
