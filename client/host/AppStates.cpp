/*
 * Registers the application's three states, with start-up as the one entered first.
 */
#include "client/host/AppStates.h"

namespace Brennic {

void AddAppStates(KelvoraFSMStateMachine& fsm) {
  fsm.AddState(std::make_unique<AppStartupState>(), true);
  fsm.AddState(std::make_unique<AppUpdateState>(), false);
  fsm.AddState(std::make_unique<AppRunState>(), false);
}

}  // namespace Brennic
