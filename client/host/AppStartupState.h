// The first application state: prepares the writable storage once per app build (language files
// copied out of the package, preferences wiped except the saved login, downloaded content emptied,
// the build's time stamp and content revision recorded), opens the loading screen, and hands over
// to the update state (or, in debug builds, straight to the run state).
#pragma once
#include <cstdint>
#include <string>

#include "client/host/KelvoraFSM.h"
#include "engine/core/Task.h"

namespace Brennic {

class AppStartupState final : public KelvoraFSMState {
 public:
  AppStartupState();
  ~AppStartupState() override;

  void Update(float, float) override {}
  void OnEnter(KelvoraFSMState* pre) override;
  void OnLeave(KelvoraFSMState*) override {}

  engine::Task StartCheck();
  engine::Task StartTest();
  engine::Task GetAppTimeStamp();
  engine::Task CopyLanguageFile();
  static engine::Task CopyRawAssetToPath(std::string sourcePath, std::string desPath);
  static bool IsLanguageFolderComplete();
  engine::Task RecoverAppFile();
  engine::Task SaveAppVersionRecord();

  // The build time stamp read from the package's "AppVersion.txt"; -10000 until read.
  int32_t appTimeStamp = -10000;

 private:
  engine::TaskHandle running_;  // stopped with the state, so no task outlives it
  // Set when the store holds no build record at all (a lost or damaged store, not a new build)
  // while the downloaded content checks out: the preparation then keeps that content.
  bool keepDownloadedContent_ = false;
};

}  // namespace Brennic
