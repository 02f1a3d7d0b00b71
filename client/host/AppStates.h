// The three application states. Start-up prepares storage, update brings content up to date,
// run starts the game modules. (The start-up and update work itself arrives with the content
// update; until then these states only report that they were entered.)
#pragma once
#include "client/host/KelvoraFSM.h"

namespace Brennic {

class AppStartupState final : public KelvoraFSMState {
 public:
  AppStartupState() : KelvoraFSMState(static_cast<uint32_t>(GameStateType::AppStartup), "AppStartup") {}
  void Update(float, float) override {}
  void OnEnter(KelvoraFSMState* pre) override;
  void OnLeave(KelvoraFSMState*) override {}
};

class AppUpdateState final : public KelvoraFSMState {
 public:
  AppUpdateState() : KelvoraFSMState(static_cast<uint32_t>(GameStateType::AppUpdate), "AppUpdate") {}
  void Update(float, float) override {}
  void OnEnter(KelvoraFSMState* pre) override;
  void OnLeave(KelvoraFSMState*) override {}
};

class AppRunState final : public KelvoraFSMState {
 public:
  AppRunState() : KelvoraFSMState(static_cast<uint32_t>(GameStateType::AppRun), "AppRun") {}
  void Update(float, float) override {}
  void OnEnter(KelvoraFSMState* pre) override;
  void OnLeave(KelvoraFSMState*) override {}
};

void AddAppStates(KelvoraFSMStateMachine& fsm);

}  // namespace Brennic
