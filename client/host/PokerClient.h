// The host: the one long-lived component of the "Game" scene. It configures the engine, starts the
// outside services, owns the application state machine and the registry of game modules, tells the
// scripts about pause and resume, broadcasts progress texts and shows the fatal quit dialog.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/base/HostServices.h"
#include "client/base/IGameModule.h"
#include "client/base/KelvoraDelegates.h"
#include "client/host/KelvoraFSM.h"
#include "engine/core/Component.h"

class PokerClient final : public engine::Behaviour, public Brennic::IGameModuleManager {
 public:
  PokerClient();
  ~PokerClient() override;
  std::string TypeName() const override { return "PokerClient"; }

  static PokerClient* Instance() { return _instance.get(); }

  void Initialize();
  void ChangeState(uint32_t state);

  bool AddModule(std::unique_ptr<Brennic::IGameModule> module) override;
  void RemoveModule(const std::string& name) override;
  void RemoveAllModules() override;
  Brennic::IGameModule* FindModule(const std::string& name) const override;
  template <class T>
  T* FindModule(const std::string& name) const {
    return dynamic_cast<T*>(FindModule(name));
  }
  bool HasModule(const std::string& name) const override { return FindModule(name) != nullptr; }
  int ModuleCount() const override { return static_cast<int>(modules_.size()); }
  // The registered names in the order of addition.
  std::vector<std::string> ModuleOrder() const {
    std::vector<std::string> names;
    for (const auto& m : modules_) names.push_back(m.first);
    return names;
  }
  // Changes whenever a module is added or removed (callers keep what they looked up until then).
  unsigned long long moduleGeneration() const { return moduleGeneration_; }
  // Registered modules in the order they were added.
  std::vector<Brennic::IGameModule*> Modules() const;

  void ApplicationStateChange(bool isPause);

  // The host's services (progress, fatal error, quit) under their own names; they are lent to the
  // libraries below through Brennic::HostServices, whose state these are.
  static void UpdateProgress(const std::string& info, float progress) {
    Brennic::HostServices::UpdateProgress(info, progress);
  }
  static void UpdateProgress(const std::string& info, float progress, bool isDownload, const std::string& sizeStr,
                             const std::string& speedStr) {
    Brennic::HostServices::UpdateProgress(info, progress, isDownload, sizeStr, speedStr);
  }
  static void UpdateProgress(float progress, bool isDownload, const std::string& sizeStr, const std::string& speedStr) {
    Brennic::HostServices::UpdateProgress(progress, isDownload, sizeStr, speedStr);
  }
  static void AbortErrorHandler(const std::string& tipsStr) { Brennic::HostServices::AbortErrorHandler(tipsStr); }
  static void QuitApplication() { Brennic::HostServices::QuitApplication(); }

  Brennic::KelvoraFSMStateMachine* FSM() { return fsm_.get(); }
  // The error window of debug runs (none otherwise, and none when the player turns it off).
  engine::Ref<engine::Component> logM;
  static inline bool errorWindow = true;
  bool mIsPause = true;
  float mPauseTime = -1;
  static inline KelvoraDelegates::UpdateProgressDelegate& updateProgress = Brennic::HostServices::updateProgress;
  static inline std::string& lastInfo = Brennic::HostServices::lastInfo;
  // Set once the fatal quit dialog has been asked for (the player then exits non-zero).
  static inline bool& fatalErrorShown = Brennic::HostServices::fatalErrorShown;

  // The native side's answers used at creation (the device's API level and the Android 8
  // workaround); the desktop defaults come from the build settings.
  static inline std::function<int()> apiLevel;
  static inline std::function<bool()> fixAndroidOCrash;
  // Builds the three application states; the host's own states unless replaced.
  static inline std::function<void(Brennic::KelvoraFSMStateMachine&)> buildStates;

  // engine lifecycle
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override { ApplicationStateChange(paused); }
  void OnDestroy() override;

  static void RegisterType();

 private:
  void StartOutsideServices();
  static inline engine::Ref<PokerClient> _instance;
  std::unique_ptr<Brennic::KelvoraFSMStateMachine> fsm_;
  std::vector<std::pair<std::string, std::unique_ptr<Brennic::IGameModule>>> modules_;
  unsigned long long moduleGeneration_ = 0;
};
