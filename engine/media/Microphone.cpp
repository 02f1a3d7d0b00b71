/*
 * Routes the game's static microphone calls to one process-wide backend and builds backends by
 * name. Each call looks the backend up afresh, so a new choice takes effect with the next call.
 * CreateMicrophone only builds; nothing changes until its result is given to SetMicrophone.
 * Failures travel back as a null clip or backend with a text in *error, and Microphone::Start
 * turns that text into a log warning.
 */
#include "engine/media/Microphone.h"

#include "engine/core/Log.h"
#include "engine/media/file/WavFileMicrophone.h"
#include "engine/media/null/NullMicrophone.h"
#if PC_MEDIA_SDL2
#include "engine/media/sdl/SdlMicrophone.h"
#endif

namespace engine {

namespace {

// Never freed, like the audio output (a backend may be asked from late destructors).
struct MicrophoneChoice {
  media::NullMicrophone builtIn;
  std::shared_ptr<MicrophoneDevice> chosen;
};

MicrophoneChoice& Choice() {
  static MicrophoneChoice* c = new MicrophoneChoice;
  return *c;
}

}  // namespace

// Both ends of each range are accepted. The largest shape, 3600 x 384000 = 1,382,400,000 frames,
// still fits the int that clips count frames in.
bool MicrophoneDevice::CheckShape(int lengthSec, int frequency, std::string* error) {
  if (lengthSec < 1 || lengthSec > kMaxLengthSec) {
    if (error)
      *error = "recording length " + std::to_string(lengthSec) + " s is outside 1.." + std::to_string(kMaxLengthSec);
    return false;
  }
  if (frequency < 1 || frequency > AudioClip::kMaxFrequency) {
    if (error)
      *error = "recording frequency " + std::to_string(frequency) + " Hz is outside 1.." +
               std::to_string(AudioClip::kMaxFrequency);
    return false;
  }
  return true;
}

namespace media {

// Fails for any request; the device name only shapes the text: "no microphone" for the empty name,
// "no microphone 'x'" for x.
std::shared_ptr<AudioClip> NullMicrophone::Start(const std::string& device, bool /*loop*/, int /*lengthSec*/,
                                                 int /*frequency*/, std::string* error) {
  if (error) *error = "no microphone" + (device.empty() ? std::string() : " '" + device + "'");
  return nullptr;
}

MicrophoneDevice& microphone() {
  MicrophoneChoice& c = Choice();
  // The cast gives both branches one type, so the result is a reference to the backend itself.
  return c.chosen ? *c.chosen : static_cast<MicrophoneDevice&>(c.builtIn);
}

void SetMicrophone(std::shared_ptr<MicrophoneDevice> device) { Choice().chosen = std::move(device); }

std::shared_ptr<MicrophoneDevice> CreateMicrophone(std::string_view name, std::string* error) {
  if (name == "null") return std::make_shared<NullMicrophone>();
  // A bare "wav:" names no file and falls through to the unknown-name error; "wav:a.wav" loads
  // "a.wav". A failed load returns its own error from here.
  if (name.starts_with("wav:") && name.size() > 4) return WavFileMicrophone::Load(std::string(name.substr(4)), error);
#if PC_MEDIA_SDL2
  if (name == "sdl") return SdlMicrophone::Create(error);
#endif
  if (error) {
    std::string known;
    // Joins the names with commas, for example "null, wav:FILE".
    for (const std::string& n : MicrophoneNames()) known += (known.empty() ? "" : ", ") + n;
    *error = "unknown microphone '" + std::string(name) + "' (known: " + known + ")";
  }
  return nullptr;
}

// These are texts for people: "wav:FILE" shows a pattern, so not every entry can be passed to
// CreateMicrophone as it stands. A new backend needs its entry here and its branch there, under
// the same condition.
std::vector<std::string> MicrophoneNames() {
#if PC_MEDIA_SDL2
  return {"null", "wav:FILE", "sdl"};
#else
  return {"null", "wav:FILE"};
#endif
}

}  // namespace media

std::vector<std::string> Microphone::devices() { return media::microphone().devices(); }

std::shared_ptr<AudioClip> Microphone::Start(const std::string& deviceName, bool loop, int lengthSec, int frequency) {
  std::string error;
  auto clip = media::microphone().Start(deviceName, loop, lengthSec, frequency, &error);
  // error holds a reason only if the backend set one, so a backend that returns null should fill
  // it in.
  if (!clip) Log::Warning("Microphone.Start: " + error);
  return clip;
}

void Microphone::End(const std::string& deviceName) { media::microphone().End(deviceName); }
bool Microphone::IsRecording(const std::string& deviceName) { return media::microphone().IsRecording(deviceName); }
int Microphone::GetPosition(const std::string& deviceName) { return media::microphone().GetPosition(deviceName); }
void Microphone::GetDeviceCaps(const std::string& deviceName, int& minFrequency, int& maxFrequency) {
  media::microphone().GetDeviceCaps(deviceName, minFrequency, maxFrequency);
}

}  // namespace engine
