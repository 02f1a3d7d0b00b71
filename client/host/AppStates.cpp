#include "client/host/AppStates.h"

#include "client/host/Logger.h"

namespace Brennic {

namespace {
void Entered(const KelvoraFSMState& s, KelvoraFSMState* pre) {
  Logger::Log("Enter state " + s.Name() + (pre ? " from " + pre->Name() : std::string()));
}
}  // namespace

void AppStartupState::OnEnter(KelvoraFSMState* pre) { Entered(*this, pre); }
void AppUpdateState::OnEnter(KelvoraFSMState* pre) { Entered(*this, pre); }
void AppRunState::OnEnter(KelvoraFSMState* pre) { Entered(*this, pre); }

void AddAppStates(KelvoraFSMStateMachine& fsm) {
  fsm.AddState(std::make_unique<AppStartupState>(), true);
  fsm.AddState(std::make_unique<AppUpdateState>(), false);
  fsm.AddState(std::make_unique<AppRunState>(), false);
}

}  // namespace Brennic
