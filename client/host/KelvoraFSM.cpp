/*
 * Holds the states by id and moves between them, calling OnLeave on the old state before OnEnter
 * on the new. The map keeps its states after they are left, so cur_ and pre_ can be plain pointers
 * into it.
 */
#include "client/host/KelvoraFSM.h"

#include "client/base/Logger.h"

namespace Brennic {

bool KelvoraFSMStateMachine::AddState(std::unique_ptr<KelvoraFSMState> state, bool isStart) {
  if (!state) return false;
  uint32_t id = state->ID();
  if (states_.count(id)) {
    Logger::Error("FSMStateMachine:AddState Already have state id=" + std::to_string(id));
    return false;
  }
  KelvoraFSMState* raw = state.get();
  states_.emplace(id, std::move(state));
  if (isStart) cur_ = raw;
  return true;
}

KelvoraFSMState* KelvoraFSMStateMachine::GetStateByID(uint32_t id) const {
  auto it = states_.find(id);
  return it == states_.end() ? nullptr : it->second.get();
}

void KelvoraFSMStateMachine::Update(float delta, float unscale) {
  if (!isInit_) {
    // Set before OnEnter, so an update made from inside it does not enter the start state twice.
    isInit_ = true;
    if (cur_) {
      Logger::Log("Enter state " + cur_->Name());
      cur_->OnEnter(nullptr);
    }
  }
  // Read again here because OnEnter may already have changed the state.
  if (cur_) cur_->Update(delta, unscale);
}

bool KelvoraFSMStateMachine::ChangeState(uint32_t id) {
  if (cur_ && cur_->ID() == id) {
    Logger::Error("FSMStateMachine:ChangeState error. the state is same CurState=" + std::to_string(id));
    return false;
  }
  KelvoraFSMState* next = GetStateByID(id);
  if (!next) {
    Logger::Error("FSMStateMachine:ChangeState error. next state is null =" + std::to_string(id));
    return false;
  }
  if (cur_) {
    pre_ = cur_;
    Logger::Warning("FSMState change " + cur_->Name() + " --> " + next->Name());
    cur_->OnLeave(next);
  }
  // Switched before OnEnter, so a change requested inside it leaves the new state, not the old
  // one.
  cur_ = next;
  Logger::Log("Enter state " + cur_->Name() + (pre_ ? " from " + pre_->Name() : std::string()));
  cur_->OnEnter(pre_);
  return true;
}

void KelvoraFSMStateMachine::Release() {
  if (cur_) {
    cur_->OnLeave(nullptr);
    cur_ = nullptr;
  }
}

}  // namespace Brennic
