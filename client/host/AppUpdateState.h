// The second application state: runs the hot-update flow and moves on to the run state when it
// finishes; answers the network detection view that the flow opens when the endpoint is down.
#pragma once
#include <cstdint>
#include <string>

#include "client/host/KelvoraFSM.h"
#include "engine/core/Task.h"

namespace Brennic {

class AppUpdateState final : public KelvoraFSMState {
 public:
  AppUpdateState();
  ~AppUpdateState() override;

  void Update(float, float) override {}
  void OnEnter(KelvoraFSMState* pre) override;
  void OnLeave(KelvoraFSMState* next) override;

  // The detection view's answer: a JSON object of strings whose "btn" is "retry", "close" or "skip".
  void HttpDetectionHandler(const std::string& res);
  // The flow's finish action.
  static void UpdateFinish();

 private:
  void StartFlow();
  std::uint64_t detectionHandle_ = 0;
  engine::TaskHandle flow_;
};

}  // namespace Brennic
