// The application state machine: states by id, a start state entered on the first update, and
// immediate changes that may be asked for from inside a state's own update or from a task.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Brennic {

enum class GameStateType : uint32_t { AppStartup = 0, AppUpdate = 1, AppRun = 2 };

class KelvoraFSMState {
 public:
  KelvoraFSMState(uint32_t id, std::string name) : id_(id), name_(std::move(name)) {}
  virtual ~KelvoraFSMState() = default;
  uint32_t ID() const { return id_; }
  const std::string& Name() const { return name_; }

  virtual void Update(float deltaTime, float unscaleTime) = 0;
  virtual void OnEnter(KelvoraFSMState* pre) = 0;
  virtual void OnLeave(KelvoraFSMState* next) = 0;

 private:
  uint32_t id_;
  std::string name_;
};

class KelvoraFSMStateMachine {
 public:
  // False (and logged) when a state with the same id is there already; the new state is dropped.
  bool AddState(std::unique_ptr<KelvoraFSMState> state, bool isStart);
  KelvoraFSMState* GetStateByID(uint32_t id) const;
  void Update(float delta, float unscale);
  bool ChangeState(uint32_t id);
  void Release();

  bool IsInit() const { return isInit_; }
  KelvoraFSMState* CurState() const { return cur_; }
  KelvoraFSMState* PreState() const { return pre_; }
  const std::map<uint32_t, std::unique_ptr<KelvoraFSMState>>& StateMap() const { return states_; }

 private:
  std::map<uint32_t, std::unique_ptr<KelvoraFSMState>> states_;
  bool isInit_ = false;
  KelvoraFSMState* cur_ = nullptr;
  KelvoraFSMState* pre_ = nullptr;
};

}  // namespace Brennic
