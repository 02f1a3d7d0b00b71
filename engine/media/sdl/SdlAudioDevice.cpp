/*
 * Mixes playing voices into the buffers that SDL requests on its audio thread. Play, Update, Seek
 * and Stop edit the list of sounds under mutex_, and the mixing callback holds the same mutex
 * while it reads and advances them. Open starts the callback as its last step, and Close ends it
 * before emptying the list. A voice that runs out is dropped by the mix itself, after which calls
 * with its id have no effect.
 */
#include "engine/media/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::media {

SdlAudioDevice::~SdlAudioDevice() {
  // The device has to be closed before the subsystem it belongs to is shut down.
  Close();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Open(const AudioFormat& format, std::string* error) {
  // Opening again drops the previous device and its voices, even if the new format is then
  // refused.
  Close();
  if (format.frequency < 1 || format.frequency > AudioClip::kMaxFrequency || format.channels < 1 ||
      format.channels > 8 || format.bufferFrames < 16 || format.bufferFrames > 65536) {
    if (error) *error = "audio format out of range";
    return false;
  }
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (error) *error = std::string("SDL audio: ") + SDL_GetError();
      return false;
    }
    subsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = format.frequency;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(format.channels);
  // The field has 16 bits, so an accepted bufferFrames of 65536 would turn into 0 without this
  // cap.
  want.samples = static_cast<Uint16>(std::min(format.bufferFrames, 32768));
  want.callback = &SdlAudioDevice::Mix;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device
  if (id == 0) {
    if (error) *error = std::string("SDL audio output: ") + SDL_GetError();
    return false;
  }
  id_ = id;
  // Set while the device is still paused, as SDL opens it, because the callback divides by the
  // channel count. No changes were allowed in the call above, so rate and channels are as
  // requested; the buffer size is read back.
  format_ = format;
  format_.bufferFrames = have.samples;
  SDL_PauseAudioDevice(id_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  // Must happen before the lock is taken: closing waits for the callback, and the callback waits
  // for mutex_, so holding it here could block both forever.
  if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a running mix
  id_ = 0;
  std::lock_guard lock(mutex_);
  sounds_.clear();
}

AudioDevice::Voice SdlAudioDevice::Play(Held<AudioClip> clip, double time, const VoiceSettings& settings) {
  if (id_ == 0 || !clip || clip->samples() == 0) return 0;
  // The copy is made before locking, so a long clip does not hold up the audio thread. The
  // position is in frames: 1.5 seconds at 44100 is 66150. Empty clips were turned away above,
  // which keeps the mixer from wrapping by a length of 0.
  Sound s{++next_, std::make_shared<const std::vector<float>>(clip->data()), clip->channels(), clip->frequency(),
          std::clamp(time, 0.0, double(clip->length())) * clip->frequency(), settings};
  std::lock_guard lock(mutex_);
  sounds_.push_back(std::move(s));
  return next_;
}

void SdlAudioDevice::Update(Voice voice, const VoiceSettings& settings) {
  std::lock_guard lock(mutex_);
  for (Sound& s : sounds_)
    if (s.id == voice) s.settings = settings;
}

void SdlAudioDevice::Seek(Voice voice, double time) {
  std::lock_guard lock(mutex_);
  for (Sound& s : sounds_)
    if (s.id == voice) {
      // The samples are interleaved, so frames are samples divided by channels.
      const double frames = double(s.samples->size() / std::size_t(s.channels));
      s.position = std::clamp(time * s.frequency, 0.0, frames);
    }
}

void SdlAudioDevice::Stop(Voice voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(sounds_, [voice](const Sound& s) { return s.id == voice; });
}

int SdlAudioDevice::sounding() {
  std::lock_guard lock(mutex_);
  return int(sounds_.size());
}

void SdlAudioDevice::Mix(void* self, std::uint8_t* stream, int len) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  // Voices are added onto the buffer, so it has to start as silence.
  std::memset(stream, 0, std::size_t(len));
  // Bytes to frames: 4096 bytes of stereo floats are 512 frames.
  device->MixInto(reinterpret_cast<float*>(stream), len / int(sizeof(float)) / device->format_.channels);
}

void SdlAudioDevice::MixInto(float* out, int frames) {
  const int channels = format_.channels;
  std::lock_guard lock(mutex_);
  for (Sound& s : sounds_) {
    // A paused voice keeps its position and its place in the list.
    if (s.settings.paused) continue;
    const std::vector<float>& data = *s.samples;
    const long long length = (long long)(data.size() / std::size_t(s.channels));
    // Clip frames per output frame: a 22050 clip on a 44100 output moves by 0.5 at pitch 1 and by
    // 1 at pitch 2.
    const double step = double(s.frequency) / double(format_.frequency) * s.settings.pitch;
    for (int f = 0; f < frames; ++f) {
      if (s.position < 0 || s.position >= double(length)) {
        if (!s.settings.loop) {
          s.position = -1;  // ended
          break;
        }
        // fmod keeps the sign, so playing backwards needs the correction: with length 100, 100.5
        // becomes 0.5 and -0.5 becomes 99.5.
        s.position = std::fmod(s.position, double(length));
        if (s.position < 0) s.position += double(length);
      }
      const auto i = (long long)s.position;
      const float t = float(s.position - double(i));
      // The frame to blend towards. After the last frame a loop blends into frame 0, so the seam
      // has no jump; otherwise the last frame is held.
      const long long j = i + 1 < length ? i + 1 : (s.settings.loop ? 0 : i);
      for (int c = 0; c < channels; ++c) {
        // Output channels beyond the clip's last repeat that one: a stereo clip on four channels
        // is read as 0, 1, 1, 1.
        const int from = std::min(c, s.channels - 1);
        const float a = data[std::size_t(i * s.channels + from)];
        const float b = data[std::size_t(j * s.channels + from)];
        out[f * channels + c] += (a + (b - a) * t) * s.settings.volume;
      }
      s.position += step;
    }
  }
  // Catches voices marked as ended and those that have just stepped below 0 backwards. It waits
  // until after the loop, since erasing inside would upset the iteration.
  std::erase_if(sounds_, [](const Sound& s) { return s.position < 0 && !s.settings.loop; });
  // Done once on the finished sum, not per voice: 0.7 and 0.6 give 1.3, which becomes 1, while a
  // later voice of -0.5 would still have brought it to 0.8.
  for (int k = 0; k < frames * channels; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

}  // namespace engine::media
