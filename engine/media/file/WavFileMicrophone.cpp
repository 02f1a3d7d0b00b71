/*
 * Plays the part of a recording device by copying a sound, held in memory as one channel, into a
 * clip as the engine clock advances. Start makes the clip and registers a frame handler; CatchUp,
 * run by that handler and by the calls that ask about or end the recording, works out how many
 * frames should exist by now and writes the ones still due. released_ counts the frames since the
 * start and keeps growing past the clip's length when looping, so positions in the clip are taken
 * modulo that length.
 */
#include "engine/media/file/WavFileMicrophone.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Player.h"
#include "engine/core/Time.h"

namespace engine::media {

WavFileMicrophone::WavFileMicrophone(const AudioClip& sound, std::string deviceName)
    : soundFrequency_(sound.frequency()), deviceName_(std::move(deviceName)) {
  int channels = sound.channels();
  const std::vector<float>& data = sound.data();
  sound_.resize(size_t(sound.samples()));
  for (size_t i = 0; i < sound_.size(); ++i) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) sum += data[i * size_t(channels) + size_t(c)];
    // The channels are averaged, not just summed, so the mix stays within the range of its
    // sources: 0.5 and 0.1 give 0.3.
    sound_[i] = channels == 1 ? sum : sum / float(channels);
  }
}

WavFileMicrophone::~WavFileMicrophone() {
  // The handler holds a bare this, so it must be gone before the object is.
  if (frameHook_) Player::platformEvents.RemoveHandle(frameHook_);
}

std::shared_ptr<WavFileMicrophone> WavFileMicrophone::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read the microphone's WAV file " + path;
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  auto sound = AudioClip::DecodeWav(bytes, "", &why);
  if (!sound) {
    if (error) *error = "the microphone's WAV file " + path + ": " + why;
    return nullptr;
  }
  return std::make_shared<WavFileMicrophone>(*sound, std::filesystem::path(path).filename().string());
}

std::shared_ptr<AudioClip> WavFileMicrophone::Start(const std::string& device, bool loop, int lengthSec,
                                                    int frequency, std::string* error) {
  if (!Names(device)) {
    if (error) *error = "no microphone '" + device + "'";
    return nullptr;
  }
  if (!CheckShape(lengthSec, frequency, error)) return nullptr;
  auto clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  if (!clip) {
    if (error) *error = "cannot make a clip of that shape";
    return nullptr;
  }
  // Comes after the checks, so a refused Start leaves a running recording alone. It also removes
  // the old frame handler, which would otherwise stay registered once frameHook_ is overwritten.
  Finish();
  clip_ = clip;
  recording_ = true;
  loop_ = loop;
  frequency_ = frequency;
  start_ = Time::realtimeSinceStartup();
  released_ = 0;
  frameHook_ = Player::platformEvents.Add([this] { CatchUp(); });
  return clip;
}

// Can be called repeatedly: a zero frameHook_ means no handler is registered. clip_ is kept.
void WavFileMicrophone::Finish() {
  recording_ = false;
  if (frameHook_) Player::platformEvents.RemoveHandle(frameHook_);
  frameHook_ = 0;
}

void WavFileMicrophone::End(const std::string& device) {
  if (!Names(device) || !recording_) return;
  CatchUp();  // what was heard until now stays in the clip
  Finish();
}

bool WavFileMicrophone::IsRecording(const std::string& device) {
  if (!Names(device)) return false;
  // Catching up first matters, since the clock may have filled the clip since the last frame,
  // which turns recording_ off.
  CatchUp();
  return recording_;
}

int WavFileMicrophone::GetPosition(const std::string& device) {
  if (!Names(device)) return 0;
  CatchUp();
  if (!recording_) return 0;
  // In a looping clip of 100 frames, 250 released frames give position 50.
  return static_cast<int>(loop_ ? released_ % clip_->samples() : released_);
}

void WavFileMicrophone::GetDeviceCaps(const std::string& /*device*/, int& minFrequency, int& maxFrequency) {
  minFrequency = maxFrequency = 0;  // any: the sound is resampled
}

// Resamples by linear interpolation. With a sound at 8000 and a recording at 16000, frame 3 gives
// num 24000, so i is 1 and rest 8000: halfway between sound frames 1 and 2. The last frame has no
// successor and is held; past the end there is silence.
float WavFileMicrophone::Heard(long long frame) const {
  // The sound's position of this frame, exact in whole numbers: frame x soundFrequency / frequency.
  long long num = frame * soundFrequency_;
  long long i = num / frequency_;
  if (i >= static_cast<long long>(sound_.size())) return 0;
  float a = sound_[size_t(i)];
  long long rest = num % frequency_;
  if (rest == 0) return a;
  float b = size_t(i) + 1 < sound_.size() ? sound_[size_t(i) + 1] : a;
  return a + (b - a) * float(double(rest) / double(frequency_));
}

void WavFileMicrophone::CatchUp() {
  if (!recording_) return;
  double elapsed = Time::realtimeSinceStartup() - start_;
  // The small addition makes up for rounding: a product of 479.9999999 that stands for 480 frames
  // would otherwise be floored to 479.
  long long target = elapsed > 0 ? static_cast<long long>(std::floor(elapsed * frequency_ + 1e-6)) : 0;
  long long length = clip_->samples();
  if (!loop_ && target > length) target = length;
  if (target > released_) {
    // When looping, frames that would be overwritten in this same call are skipped. With length
    // 100, released_ 50 and target 320, writing begins at 220: 80 frames at position 20, then 20
    // at position 0.
    long long from = loop_ ? std::max(released_, target - length) : released_;
    std::vector<float> run;
    while (from < target) {
      long long at = loop_ ? from % length : from;
      long long n = std::min(target - from, length - at);  // up to the clip's end
      run.resize(size_t(n));
      for (long long k = 0; k < n; ++k) run[size_t(k)] = Heard(from + k);
      clip_->SetData(run, static_cast<int>(at));
      from += n;
    }
    released_ = target;
  }
  if (!loop_ && released_ >= length) Finish();  // a full clip ends the recording
}

}  // namespace engine::media
