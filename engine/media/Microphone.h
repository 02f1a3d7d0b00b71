// Sound input. Microphone is what games call: the device names, Start(device, loop, lengthSec,
// frequency) giving a mono clip that fills as the recording goes, IsRecording, GetPosition (the
// next frame to be written in that clip), End. It speaks to the engine's microphone backend,
// chosen at start-up (the player picks it by name): the null backend is "no device" (an empty
// list; Start fails cleanly with a warning and gives none); the WAV-file backend hears a file's
// sound as the engine clock moves (file/WavFileMicrophone.h); the SDL2 backend hears a real one
// (sdl/SdlMicrophone.h, where SDL2 is found). The empty device name is the first device. Main thread only.
//
// Recording: lengthSec (1..3600) x frequency (1..384000) frames of one channel. A recording that
// does not loop ends by itself when its clip is full; a looping one writes on from the start of
// the clip. Starting a device that records starts it over with a new clip. GetPosition is 0
// while a device does not record.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/AudioClip.h"

namespace engine {

class MicrophoneDevice {
 public:
  static constexpr int kMaxLengthSec = 3600;

  virtual ~MicrophoneDevice() = default;
  virtual std::string name() const = 0;  // the backend's name, as the factory knows it
  virtual std::vector<std::string> devices() const = 0;
  // The clip being filled; none, and *error set, when it cannot record.
  virtual std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec, int frequency,
                                           std::string* error = nullptr) = 0;
  virtual void End(const std::string& device) = 0;
  virtual bool IsRecording(const std::string& device) = 0;
  virtual int GetPosition(const std::string& device) = 0;
  // The frequencies the device records at; both 0 when it takes any.
  virtual void GetDeviceCaps(const std::string& device, int& minFrequency, int& maxFrequency) = 0;

  // The shape every backend accepts (see above); false with *error set otherwise.
  static bool CheckShape(int lengthSec, int frequency, std::string* error);
};

class Microphone {
 public:
  static std::vector<std::string> devices();
  // None (and a warning in the log) when the backend cannot record.
  static std::shared_ptr<AudioClip> Start(const std::string& deviceName, bool loop, int lengthSec, int frequency);
  static void End(const std::string& deviceName);
  static bool IsRecording(const std::string& deviceName);
  static int GetPosition(const std::string& deviceName);
  static void GetDeviceCaps(const std::string& deviceName, int& minFrequency, int& maxFrequency);
};

namespace media {

// The engine's microphone backend: the chosen one, or the built-in null backend.
MicrophoneDevice& microphone();
// Chooses the backend (none: the built-in null backend again); the one before is let go.
void SetMicrophone(std::shared_ptr<MicrophoneDevice> device);

// Backends by name: "null", "wav:FILE" (the WAV-file backend on FILE) or, where SDL2 is found,
// "sdl" (capture devices); none, and *error set, for a name it does not know, a file it cannot
// read or audio that cannot start.
std::shared_ptr<MicrophoneDevice> CreateMicrophone(std::string_view name, std::string* error = nullptr);
std::vector<std::string> MicrophoneNames();  // as a usage text shows them: "null", "wav:FILE"[, "sdl"]

}  // namespace media
}  // namespace engine
