// The game module that turns the native side's event messages (JSON objects whose "Method"
// names the event) and texture results into "LuaAPI.Native.OnNotify" calls, once per
// script event id registered for the event. The native bridge (client/native) reaches it as
// INativeModule through the host's module registry.
#pragma once
#include <memory>
#include <string>

#include "client/base/KelvoraDelegates.h"
#include "client/native/INativeModule.h"
#include "client/scripthost/ToolBaseModule.h"
#include "client/voice/VoiceData.h"
#include "engine/core/Texture.h"

class NativeModule final : public ToolBaseModule<std::string>, public INativeModule {
 public:
  std::string Name() const override { return "NativeModule"; }

  // Receives (script event id, argument array); the Lua module forwards it to the scripts.
  static inline KelvoraDelegates::MultiArgsDelegate CallBackNotify;

  void RegisterOperationType(const std::string& type, const std::string& id) override {
    ToolBaseModule<std::string>::RegisterOperationType(type, id);
  }
  void RemoveOperationType(const std::string& type, const std::string& id) override {
    ToolBaseModule<std::string>::RemoveOperationType(type, id);
  }

  // jsonData must be a JSON object (anything else throws std::invalid_argument); without a
  // "Method" member it is ignored. The whole text is the one argument.
  void NotifyHandle(const std::string& jsonData) override;
  // Texture results (ignored without a texture).
  void NotifyHandle(const std::string& csID, engine::Texture* tex) override;
  // Voice results (ignored without data): the VoiceData is the one argument.
  void NotifyHandle(const std::string& csID, std::shared_ptr<VoiceData> data);
};
