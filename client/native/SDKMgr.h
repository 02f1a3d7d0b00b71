// The scene component "SDKMgr": where native event messages come in (from the native side's
// message call, from host code through NativeUtils::CallBackToLua) and go on to the script host's
// native event module, and where scripts register for event names.
//
// Messages that arrive while no native event module exists (the social SDK's init answers at
// host start, long before the run state adds the module) are kept, at most kMaxEarlyMessages of
// them in arrival order (later ones are dropped with a warning), and delivered in order once the
// module exists: at the next message or the next frame. The queue is class-wide, so it survives
// the manager's object.
#pragma once
#include <memory>
#include <string>

#include "client/base/SingletonComponent.h"
#include "client/native/INativeModule.h"
#include "engine/media/Texture2D.h"
#include "engine/native/NativeMessages.h"

class SDKMgr final : public SingletonComponent<SDKMgr>, public engine::native::NativeMessageReceiver {
 public:
  static constexpr const char* kTypeName = "SDKMgr";
  static constexpr std::size_t kMaxEarlyMessages = 64;
  std::string TypeName() const override { return "SDKMgr"; }

  // The module registered as "NativeModule" in the host's registry now, or none.
  static INativeModule* nativeMoudle();

  void RegisterOperateType(const std::string& type, const std::string& id);
  void RemoveOperateType(const std::string& type, const std::string& id);
  // Hands a message to the module (earlier kept messages first); throws std::invalid_argument
  // when it is not a JSON object (an error to the native caller).
  void AndroidNotifyHandle(const std::string& jsonStr);
  // An image event; the image is kept alive until the next one (scripts hold it meanwhile).
  void TextureNotifyHandle(const std::string& name, std::shared_ptr<engine::Texture2D> image);
  void didReceiveConversionData(const std::string& text);
  void didReceiveConversionDataWithError(const std::string& text);
  void onAppOpenAttribution(const std::string& text);
  void onAppOpenAttributionFailure(const std::string& text);
  void SetDebugLevel(int) {}

  bool OnNativeMessage(const std::string& method, const std::string& arg) override;
  void Update() override;

  static std::size_t earlyMessages();
  static void ClearEarlyMessages();  // tests

 private:
  static void Flush(INativeModule* module);
  std::shared_ptr<engine::Texture2D> lastImage_;
};
