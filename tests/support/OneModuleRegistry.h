// A game-module registry holding one module that the test owns, found by the module's own name:
// what a module that looks others up (the net module finding the Lua module) meets in the run
// state, without the rest of the host.
#pragma once
#include <memory>
#include <string>

#include "client/base/IGameModule.h"

namespace testsupport {

class OneModuleRegistry final : public Brennic::IGameModuleManager {
 public:
  explicit OneModuleRegistry(Brennic::IGameModule* module) : module_(module) {}
  bool AddModule(std::unique_ptr<Brennic::IGameModule>) override { return false; }
  void RemoveModule(const std::string&) override {}
  void RemoveAllModules() override {}
  Brennic::IGameModule* FindModule(const std::string& name) const override {
    return module_ && module_->Name() == name ? module_ : nullptr;
  }
  bool HasModule(const std::string& name) const override { return FindModule(name) != nullptr; }
  int ModuleCount() const override { return 1; }

 private:
  Brennic::IGameModule* module_;
};

}  // namespace testsupport
