// The three application states: start-up prepares storage, update brings content up to date, run
// starts the game modules.
#pragma once
#include "client/host/AppRunState.h"
#include "client/host/AppStartupState.h"
#include "client/host/AppUpdateState.h"
#include "client/host/KelvoraFSM.h"

namespace Brennic {

void AddAppStates(KelvoraFSMStateMachine& fsm);

}  // namespace Brennic
