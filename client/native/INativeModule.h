// What the native bridge needs of the script host's native event module ("NativeModule" in the
// host's registry): its registrations and its two entries. The script host implements it; the
// bridge finds it through HostServices, so this library never reaches up to the script host.
#pragma once
#include <string>

#include "engine/core/Texture.h"

class INativeModule {
 public:
  virtual ~INativeModule() = default;
  virtual void RegisterOperationType(const std::string& type, const std::string& id) = 0;
  virtual void RemoveOperationType(const std::string& type, const std::string& id) = 0;
  // A native event message (throws std::invalid_argument when it is not a JSON object).
  virtual void NotifyHandle(const std::string& jsonData) = 0;
  virtual void NotifyHandle(const std::string& csID, engine::Texture* tex) = 0;
};
