#include "client/scripthost/InputModule.h"

#include <algorithm>
#include <memory>

#include "client/base/HostServices.h"
#include "client/scripthost/NativeModule.h"
#include "engine/input/Input.h"

namespace {
bool AddName(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) != list.end()) return false;
  list.push_back(name);
  return true;
}
void RemoveName(std::vector<std::string>& list, const std::string& name) {
  auto it = std::find(list.begin(), list.end(), name);
  if (it != list.end()) list.erase(it);
}
}  // namespace

bool InputModule::Initialize(Brennic::IGameModuleManager*) {
  keyListenerList.clear();
  inputAxisKeyList.clear();
  return true;
}

void InputModule::OnRelease() {
  keyListenerList.clear();
  inputAxisKeyList.clear();
}

void InputModule::RegisterKey(const std::string& key, const std::string& luaEvtID) {
  AddName(keyListenerList, key);
  RegisterOperationType(key, luaEvtID);
}

// A name stops being polled once no script id is left for it: another id registered for the same
// key keeps hearing it. Inside a dispatch the removal waits until the dispatch ends; the names
// left without ids are then dropped at the end of the frame's update.
void InputModule::RemoveKey(const std::string& key, const std::string& luaEvtID) {
  RemoveOperationType(key, luaEvtID);
  if (!HasIds(key)) RemoveName(keyListenerList, key);
}

void InputModule::ListenInputAxis(const std::string& key, const std::string& luaEvtID) {
  AddName(inputAxisKeyList, key);
  RegisterOperationType(key, luaEvtID);
}

void InputModule::RemoveInputAxis(const std::string& key, const std::string& luaEvtID) {
  RemoveOperationType(key, luaEvtID);
  if (!HasIds(key)) RemoveName(inputAxisKeyList, key);
}

bool InputModule::HasIds(const std::string& name) const {
  auto it = registerTypeMap.find(name);
  return it != registerTypeMap.end() && !it->second.empty();
}

void InputModule::OnUpdate(float, float) {
  // The names listed when the update starts; handlers' changes count from the next frame.
  const std::vector<std::string> keys = keyListenerList;
  const std::vector<std::string> axes = inputAxisKeyList;
  for (const std::string& key : keys)
    if (engine::Input::GetKeyUp(key)) Execute(NativeModule::CallBackNotify, key, {});
  for (const std::string& axis : axes) {
    float v = engine::Input::GetAxis(axis);
    if (v != 0) Execute(NativeModule::CallBackNotify, axis, {std::any(v)});
  }
  // Removals asked for by the handlers took effect when their dispatch ended.
  auto prune = [this](std::vector<std::string>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [this](const std::string& n) { return !HasIds(n); }),
               list.end());
  };
  prune(keyListenerList);
  prune(inputAxisKeyList);
}

InputManager* InputManager::Instance() {
  static InputManager* _Instance = new InputManager();
  return _Instance;
}

InputModule* InputManager::inputModule() const {
  return Brennic::HostServices::FindModule<InputModule>("InputModule");
}

void InputManager::RegisterKey(const std::string& key, const std::string& luaEvtID) {
  if (InputModule* m = inputModule()) m->RegisterKey(key, luaEvtID);
}
void InputManager::RemoveKey(const std::string& key, const std::string& luaEvtID) {
  if (InputModule* m = inputModule()) m->RemoveKey(key, luaEvtID);
}
void InputManager::RegisterInputAxis(const std::string& key, const std::string& luaEvtID) {
  if (InputModule* m = inputModule()) m->ListenInputAxis(key, luaEvtID);
}
void InputManager::RemoveInputAxis(const std::string& key, const std::string& luaEvtID) {
  if (InputModule* m = inputModule()) m->RemoveInputAxis(key, luaEvtID);
}
