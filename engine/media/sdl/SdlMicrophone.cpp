/*
 * Records from a system device into a clip, in two stages. SDL's callback only appends samples to
 * queue_ under mutex_; Drain later takes them out and writes them into the clip, so the clip
 * itself is not touched on the audio thread. Drain runs from a frame handler and from the calls
 * that ask about or end the recording, and it closes the device once a clip that does not loop is
 * full. Start and Close bracket the life of the device and the handler.
 */
#include "engine/media/sdl/SdlMicrophone.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Player.h"

namespace engine::media {

std::shared_ptr<SdlMicrophone> SdlMicrophone::Create(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  // The object exists only once the subsystem has started, so the destructor's SDL_QuitSubSystem
  // has a matching start. The private constructor rules out make_shared.
  return std::shared_ptr<SdlMicrophone>(new SdlMicrophone());
}

SdlMicrophone::~SdlMicrophone() {
  Close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> SdlMicrophone::devices() const {
  std::vector<std::string> names;
  // The 1 asks for capture devices. SDL may answer -1 when it cannot list them, which skips the
  // loop and gives an empty list.
  const int n = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < n; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  return names;
}

void SdlMicrophone::Captured(void* self, std::uint8_t* stream, int len) {
  auto* mic = static_cast<SdlMicrophone*>(self);
  const auto* samples = reinterpret_cast<const float*>(stream);
  const std::size_t n = std::size_t(len) / sizeof(float);
  std::lock_guard lock(mic->mutex_);
  mic->queue_.insert(mic->queue_.end(), samples, samples + n);
}

std::shared_ptr<AudioClip> SdlMicrophone::Start(const std::string& device, bool loop, int lengthSec, int frequency,
                                                std::string* error) {
  if (!CheckShape(lengthSec, frequency, error)) return nullptr;
  // A refused shape above leaves the current recording running; from here on it is stopped, even
  // if the new device fails to open.
  Close();  // starting again starts over
  auto clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  if (!clip) {
    if (error) *error = "cannot make a clip of that shape";
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlMicrophone::Captured;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
  if (id == 0) {
    if (error) *error = "no microphone '" + device + "': " + SDL_GetError();
    return nullptr;
  }
  {
    std::lock_guard lock(mutex_);
    // Close leaves unread samples in the queue, and they must not turn up in the new clip. The
    // device opens paused, so none of its own are lost here.
    queue_.clear();
  }
  id_ = id;
  // A recording started with the empty name answers only to the empty name, as that is what Names
  // compares with.
  device_ = device;
  clip_ = clip;
  recording_ = true;
  loop_ = loop;
  released_ = 0;
  frameHook_ = Player::platformEvents.Add([this] { Drain(); });
  // Capture begins last, when the clip and the counters are ready.
  SDL_PauseAudioDevice(id_, 0);
  return clip;
}

void SdlMicrophone::Drain() {
  if (!recording_) return;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short, so the callback hardly waits while the clip is written. The
    // lock must also be released before the Close below, which waits for a callback that may want
    // it.
    taken_.swap(queue_);
    queue_.clear();
  }
  const long long length = clip_->samples();
  std::size_t from = 0;
  std::vector<float> run;
  while (from < taken_.size()) {
    if (!loop_ && released_ >= length) break;
    const long long at = loop_ ? released_ % length : released_;
    // Each run stops at the clip's end. With length 100, released_ 90 and 30 samples taken, a loop
    // writes 10 at position 90 and 20 at position 0; without a loop the last 20 are dropped.
    const auto n = std::size_t(std::min<long long>(length - at, (long long)(taken_.size() - from)));
    run.assign(taken_.begin() + std::ptrdiff_t(from), taken_.begin() + std::ptrdiff_t(from + n));
    clip_->SetData(run, int(at));
    released_ += (long long)n;
    from += n;
  }
  taken_.clear();
  if (!loop_ && released_ >= length) Close();  // a full clip ends the recording
}

// Can be called again at no cost, since the device id and the handler are zeroed once released.
// End relies on this when its Drain has already closed a full clip.
void SdlMicrophone::Close() {
  if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a running callback
  id_ = 0;
  recording_ = false;
  if (frameHook_) Player::platformEvents.RemoveHandle(frameHook_);
  frameHook_ = 0;
}

void SdlMicrophone::End(const std::string& device) {
  if (!Names(device) || !recording_) return;
  // Pausing first stops new samples from arriving, so the drain that follows takes the last of
  // them.
  if (id_ != 0) SDL_PauseAudioDevice(id_, 1);
  Drain();  // what was heard until now stays in the clip
  Close();
}

bool SdlMicrophone::IsRecording(const std::string& device) {
  if (!Names(device)) return false;
  Drain();
  return recording_;
}

int SdlMicrophone::GetPosition(const std::string& device) {
  if (!Names(device)) return 0;
  // Drained before recording_ is tested, as the waiting samples may fill the clip and end the
  // recording, which makes the position 0.
  Drain();
  if (!recording_) return 0;
  return static_cast<int>(loop_ ? released_ % clip_->samples() : released_);
}

void SdlMicrophone::GetDeviceCaps(const std::string& /*device*/, int& minFrequency, int& maxFrequency) {
  minFrequency = maxFrequency = 0;  // SDL converts to any frequency
}

}  // namespace engine::media
