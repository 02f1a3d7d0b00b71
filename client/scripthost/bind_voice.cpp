// Voice clips: MicrophoneManager and VoiceData in the global table, VoiceControllerBase in the
// voice kit's table (VoIP). The controller's members are bound on MicrophoneManager too: the
// global table is registered before the kit's, so the manager cannot name the kit's class as its
// base. Registering also points the controller's events at the native event module (found by
// name in the host's module registry at each event; none there: the event is logged and dropped).
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "client/base/HostServices.h"
#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/NativeModule.h"
#include "client/voice/MicrophoneManager.h"
#include "client/voice/VoiceControllerBase.h"
#include "client/voice/VoiceData.h"
#include "client/voice/VoiceEvents.h"

namespace luabind {
namespace {

using VoIP::VoiceControllerBase;

template <class T>
void ControllerMembers(engine::lua::ClassBuilder<T>& c) {
  c  // controller:RecordeStartTime() -> game time in seconds (stored); controller:CalcEndTime() -> seconds since
      .Method("RecordeStartTime", [](T& v) { return v.RecordeStartTime(); })
      .Method("CalcEndTime", [](T& v) { return v.CalcEndTime(); })
      // controller.DebugAudio, controller.Mute: boolean
      .Property("DebugAudio", [](T& v) { return v.DebugAudio; }, [](T& v, bool on) { v.DebugAudio = on; })
      .Property("Mute", [](T& v) { return v.Mute; }, [](T& v, bool on) { v.Mute = on; })
      // controller.IsLocal: boolean (read-only)
      .Getter("IsLocal", [](T& v) { return v.IsLocal(); })
      // controller.AudioInputDevice, controller.AudioOutputDevice: the components (read-only; nil when missing)
      .Getter("AudioInputDevice", [](T& v) -> engine::Behaviour* { return v.AudioInputDevice(); })
      .Getter("AudioOutputDevice",
              [](T& v) -> engine::Behaviour* { return dynamic_cast<engine::Behaviour*>(v.AudioOutputDevice()); })
      // Controller.Quality: number (0..10), Controller.VBR: boolean; for controllers made afterwards
      .StaticField("Quality", &VoiceControllerBase::Quality)
      .StaticField("VBR", &VoiceControllerBase::VBR);
}

NativeModule* Native() {
  auto* native = Brennic::HostServices::FindModule<NativeModule>("NativeModule");
  if (!native) throw std::runtime_error("no NativeModule");
  return native;
}

}  // namespace

void RegisterVoiceGlobals(engine::lua::Binder& b) {
  VoIP::VoiceEvents::notifyJson = [](const std::string& json) { Native()->NotifyHandle(json); };
  VoIP::VoiceEvents::notifyVoiceData = [](const std::string& name, std::shared_ptr<VoiceData> data) {
    Native()->NotifyHandle(name, std::move(data));
  };
  auto manager = b.Class<MicrophoneManager, engine::Behaviour>("MicrophoneManager");
  manager
      // MicrophoneManager.Instance() -> the one manager (made with its object on first call)
      .Static("Instance", [] { return MicrophoneManager::Instance(); })
      // manager:TryStartRecording(), manager:FinishRecording(), manager:CancelRecording()
      .Method("TryStartRecording", &MicrophoneManager::TryStartRecording)
      .Method("FinishRecording", &MicrophoneManager::FinishRecording)
      .Method("CancelRecording", &MicrophoneManager::CancelRecording)
      // manager:Decode(seconds, bytes) -> AudioClip; a malformed clip raises
      .Method("Decode",
              [](MicrophoneManager& m, int seconds, const engine::lua::Bytes& bytes) {
                return m.Decode(seconds, std::span<const std::uint8_t>(bytes));
              })
      // manager:SetMicphoneRecordingMode(level): 1 narrow, 3 ultra-wide, else wide (from the next start)
      .Method("SetMicphoneRecordingMode", &MicrophoneManager::SetMicphoneRecordingMode)
      // manager:SetMaxRecordingTime(seconds) (from the next start)
      .Method("SetMaxRecordingTime", &MicrophoneManager::SetMaxRecordingTime)
      // manager.PacketLoss: number 0..1 (0: keep every frame)
      .Property("PacketLoss", [](MicrophoneManager& m) { return m.PacketLoss; },
                [](MicrophoneManager& m, float p) { m.PacketLoss = p < 0 ? 0 : p > 1 ? 1 : p; });
  ControllerMembers(manager);

  b.Class<VoiceData>("VoiceData")
      // VoiceData.New() / VoiceData.New(length, bytes)
      .Constructor<>()
      .Factory([](std::int32_t length, engine::lua::Bytes bytes) {
        return std::make_shared<VoiceData>(length, std::move(bytes));
      })
      // data.length: number (whole seconds); data.byteData: byte string
      .Field("length", &VoiceData::length)
      .Field("byteData", &VoiceData::byteData);
}

void RegisterVoice(engine::lua::Binder& b) {
  b.BeginNamespace("VoIP");
  auto controller = b.Class<VoiceControllerBase, engine::Behaviour>("VoiceControllerBase");
  ControllerMembers(controller);
  b.EndNamespace();
}

}  // namespace luabind
