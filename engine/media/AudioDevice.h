// Sound output: the device audio sources play through. The engine keeps one, chosen at start-up
// (the player picks it by name); without a choice it is the null device, which hears nothing but
// keeps what would be sounding, so tests can see it. Sources stay the authority on playing state and
// position (they move on the engine clock); the device is told when a clip starts sounding, when
// its volume, pitch, loop or pause change, when it is moved and when it stops, and mixes what it
// was given (the null device mixes nothing). Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Held.h"
#include "engine/media/AudioClip.h"

namespace engine {

struct AudioFormat {
  int frequency = 48000;    // output frames per second
  int channels = 2;
  int bufferFrames = 1024;  // frames per device period
  bool operator==(const AudioFormat&) const = default;
};

// How one voice sounds. volume has the source's mute folded in (0 while muted).
struct VoiceSettings {
  float volume = 1;   // 0..1
  float pitch = 1;    // -3..3; negative plays backwards
  bool loop = false;
  bool paused = false;
  bool operator==(const VoiceSettings&) const = default;
};

class AudioDevice {
 public:
  using Voice = std::uint64_t;  // a sounding clip; 0 is none

  virtual ~AudioDevice() = default;
  virtual std::string name() const = 0;  // the backend's name, as the factory knows it

  // Opens the output with the format asked for; format() then tells what the device gave.
  virtual bool Open(const AudioFormat& format, std::string* error = nullptr) = 0;
  // Closes the output; every voice ends.
  virtual void Close() = 0;
  virtual bool isOpen() const = 0;
  virtual AudioFormat format() const = 0;

  // Starts `clip` sounding `time` seconds into it; its voice, or 0 when nothing can sound.
  virtual Voice Play(Held<AudioClip> clip, double time, const VoiceSettings& settings) = 0;
  // Changes of a voice; an unknown (ended) voice is ignored.
  virtual void Update(Voice voice, const VoiceSettings& settings) = 0;
  virtual void Seek(Voice voice, double time) = 0;
  virtual void Stop(Voice voice) = 0;
};

namespace media {

// The engine's output: the chosen device, or the built-in null device.
AudioDevice& audioDevice();
// Chooses the output (none: the built-in null device again). The device before is let go with
// its voices; playing sources start their clip again on the new device at their next Update.
void SetAudioDevice(std::shared_ptr<AudioDevice> device);
// Counts the choices: a voice belongs to the device of the generation it was started in.
std::uint64_t audioDeviceGeneration();

// The output backends by name ("null", and "sdl" where SDL2 is found: sdl/SdlAudioDevice.h); none,
// and *error set, for a name it does not know.
std::shared_ptr<AudioDevice> CreateAudioDevice(std::string_view name, std::string* error = nullptr);
std::vector<std::string> AudioDeviceNames();

}  // namespace media
}  // namespace engine
