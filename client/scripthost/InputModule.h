// The game module that polls named keys and input axes each frame and tells the scripts through
// NativeModule::CallBackNotify: a released key with no arguments, a moved axis with its value.
#pragma once
#include <string>
#include <vector>

#include "client/scripthost/ToolBaseModule.h"

class InputModule final : public ToolBaseModule<std::string> {
 public:
  std::string Name() const override { return "InputModule"; }
  bool Initialize(Brennic::IGameModuleManager* owner) override;
  void OnRelease() override;
  void OnUpdate(float deltaTime, float uncaleTime) override;

  void RegisterKey(const std::string& key, const std::string& luaEvtID);
  void RemoveKey(const std::string& key, const std::string& luaEvtID);
  void ListenInputAxis(const std::string& key, const std::string& luaEvtID);
  void RemoveInputAxis(const std::string& key, const std::string& luaEvtID);

  std::vector<std::string> keyListenerList;
  std::vector<std::string> inputAxisKeyList;

 private:
  bool HasIds(const std::string& name) const;
};

// The scripts' facade over the registered input module (looked up on each use; calls do nothing
// without one).
class InputManager {
 public:
  static InputManager* Instance();
  InputModule* inputModule() const;

  void RegisterKey(const std::string& key, const std::string& luaEvtID);
  void RemoveKey(const std::string& key, const std::string& luaEvtID);
  void RegisterInputAxis(const std::string& key, const std::string& luaEvtID);
  void RemoveInputAxis(const std::string& key, const std::string& luaEvtID);

 private:
  InputManager() = default;
};
