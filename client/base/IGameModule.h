// Game modules: the units the run state adds to the host and updates once per frame
// ("NativeModule", "InputModule", "LuaModule", "NetModule").
#pragma once
#include <memory>
#include <string>

namespace Brennic {

class IGameModuleManager;

class IGameModule {
 public:
  virtual ~IGameModule() = default;
  virtual std::string Name() const = 0;                       // the registry key
  virtual bool Initialize(IGameModuleManager* owner) = 0;     // true when the module is ready
  virtual void OnRelease() = 0;                               // release everything it holds
  virtual void OnUpdate(float deltaTime, float uncaleTime) = 0;  // scaled and unscaled frame time
};

class IGameModuleManager {
 public:
  virtual ~IGameModuleManager() = default;
  // Registers under module->Name(); false when the name is taken (the new module is then released).
  virtual bool AddModule(std::unique_ptr<IGameModule> module) = 0;
  virtual void RemoveModule(const std::string& name) = 0;
  virtual void RemoveAllModules() = 0;
  virtual IGameModule* FindModule(const std::string& name) const = 0;
  virtual bool HasModule(const std::string& name) const = 0;
  virtual int ModuleCount() const = 0;
};

}  // namespace Brennic
