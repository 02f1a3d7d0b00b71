// The registry and dispatcher the native and input event modules share: for each event type a list
// of script event ids, and Execute calling a handler once per id. Changes asked for while a
// dispatch runs are parked and applied after it (removals first), so a handler never alters the
// list being walked.
#pragma once
#include <algorithm>
#include <any>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/base/IGameModule.h"
#include "client/base/KelvoraDelegates.h"
#include "client/base/Logger.h"

template <class T>
class ToolBaseModule : public Brennic::IGameModule {
 public:
  std::string Name() const override { return ""; }
  bool Initialize(Brennic::IGameModuleManager*) override { return true; }
  void OnRelease() override {}
  void OnUpdate(float, float) override {}

  void RegisterOperationType(const T& type, const std::string& id) {
    if (isExecute) {
      AddOnce(tempRegisterMap[type], id);
      return;
    }
    Register(type, id);
  }

  void RemoveOperationType(const T& type, const std::string& id) {
    if (isExecute) {
      AddOnce(tempDelMap[type], id);
      return;
    }
    Remove(type, id);
  }

  // callBackFunc(id, agrs) for every id registered for type, in registration order.
  void Execute(const KelvoraDelegates::MultiArgsDelegate& callBackFunc, const T& type, const std::vector<std::any>& agrs) {
    if (callBackFunc.Empty()) return;
    auto it = registerTypeMap.find(type);
    if (it == registerTypeMap.end()) return;
    const std::vector<std::string> ids = it->second;  // handlers may change the registry
    isExecute = true;
    ++depth_;
    struct Finish {  // also when a handler fails; a nested dispatch leaves it to the outer one
      ToolBaseModule* self;
      ~Finish() {
        if (--self->depth_ == 0) self->ApplyDeferred();
      }
    } finish{this};
    for (const std::string& id : ids) callBackFunc.Invoke(id, agrs);
  }

  const std::map<T, std::vector<std::string>>& registrations() const { return registerTypeMap; }

 protected:
  std::map<T, std::vector<std::string>> registerTypeMap;
  std::map<T, std::vector<std::string>> tempRegisterMap;
  std::map<T, std::vector<std::string>> tempDelMap;
  bool isExecute = false;

 private:
  int depth_ = 0;
  static std::string Text(const T& v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  static void AddOnce(std::vector<std::string>& list, const std::string& id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  }
  void Register(const T& type, const std::string& id) {
    auto& list = registerTypeMap[type];
    if (std::find(list.begin(), list.end(), id) != list.end()) {
      Logger::Warning("[NativeToolKitMoudle.RegisterOperationType]  the type(" + Text(type) + ") repreat the id(" + id +
                      ")!");
      return;
    }
    list.push_back(id);
  }
  void Remove(const T& type, const std::string& id) {
    auto it = registerTypeMap.find(type);
    if (it != registerTypeMap.end()) {
      auto at = std::find(it->second.begin(), it->second.end(), id);
      if (at != it->second.end()) {
        it->second.erase(at);
        return;
      }
    }
    Logger::Warning("[NativeToolKitMoudle.RemoveOperationType] can not found the type(" + Text(type) + ") or the id(" + id +
                    ")!");
  }
  void ApplyDeferred() {
    isExecute = false;
    auto removals = std::move(tempDelMap);
    tempDelMap.clear();
    for (const auto& [type, ids] : removals)
      for (const auto& id : ids) Remove(type, id);
    auto additions = std::move(tempRegisterMap);
    tempRegisterMap.clear();
    for (const auto& [type, ids] : additions)
      for (const auto& id : ids) Register(type, id);
  }
};
