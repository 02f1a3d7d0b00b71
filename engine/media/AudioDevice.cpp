/*
 * Holds the process-wide choice of sound output and builds backends by name. Creating a device
 * does not select it: the caller passes it to SetAudioDevice, which also moves the generation on
 * so that voices of the earlier device are no longer addressed.
 */
#include "engine/media/AudioDevice.h"

#include "engine/media/null/NullAudioDevice.h"
#if PC_MEDIA_SDL2
#include "engine/media/sdl/SdlAudioDevice.h"
#endif

namespace engine::media {

namespace {

// Never freed: sources let go of their voices from their destructors, which may run late in
// the process's exit.
struct AudioOutput {
  NullAudioDevice builtIn;
  std::shared_ptr<AudioDevice> chosen;
  // Starts at 1 so that a voice reference's default generation 0 matches no device.
  std::uint64_t generation = 1;
};

AudioOutput& Output() {
  static AudioOutput* out = new AudioOutput;
  return *out;
}

}  // namespace

AudioDevice& audioDevice() {
  AudioOutput& o = Output();
  return o.chosen ? *o.chosen : static_cast<AudioDevice&>(o.builtIn);
}

void SetAudioDevice(std::shared_ptr<AudioDevice> device) {
  AudioOutput& o = Output();
  o.chosen = std::move(device);
  // Counts on every call, even when the same device is set again.
  ++o.generation;
}

std::uint64_t audioDeviceGeneration() { return Output().generation; }

std::shared_ptr<AudioDevice> CreateAudioDevice(std::string_view name, std::string* error) {
  if (name == "null") return std::make_shared<NullAudioDevice>();
#if PC_MEDIA_SDL2
  if (name == "sdl") return std::make_shared<SdlAudioDevice>();
#endif
  if (error) {
    std::string known;
    for (const std::string& n : AudioDeviceNames()) known += (known.empty() ? "" : ", ") + n;
    *error = "unknown audio output '" + std::string(name) + "' (known: " + known + ")";
  }
  return nullptr;
}

// Keep in step with the names CreateAudioDevice accepts.
std::vector<std::string> AudioDeviceNames() {
#if PC_MEDIA_SDL2
  return {"null", "sdl"};
#else
  return {"null"};
#endif
}

}  // namespace engine::media
