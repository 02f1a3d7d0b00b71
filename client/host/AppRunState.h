// The third application state: starts the automatic group downloads, creates the four game
// modules (native, input, script, network) and from then on drives them every frame, followed by
// the TCP client's and the HTTP client's dispatch.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/host/KelvoraFSM.h"

class IScriptAssets;

namespace Brennic {

class IGameModule;

class AppRunState final : public KelvoraFSMState {
 public:
  AppRunState();

  void Update(float deltaTime, float unscaledDeltaTime) override;
  void OnEnter(KelvoraFSMState* pre) override;
  void OnLeave(KelvoraFSMState* next) override;

  bool isInited = false;

  // Where the script module finds its scripts: the content library by default; the player's
  // development folder (--content DIR) when set.
  static inline std::function<std::shared_ptr<const IScriptAssets>()> scriptAssets;

 private:
  // The modules' names and instances in order, as of the host's module generation `generation_`:
  // looked up again only when a module was added or removed.
  std::vector<std::string> names_;
  std::vector<IGameModule*> modules_;
  unsigned long long generation_ = ~0ull;
};

}  // namespace Brennic
