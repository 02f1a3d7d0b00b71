/*
 * Keeps a list of voices in place of playing them. Play appends an entry, Update and Seek change
 * it, and Stop removes it; time does not advance by itself, and no voice ends on its own.
 */
#include "engine/media/null/NullAudioDevice.h"

#include <algorithm>

namespace engine::media {

bool NullAudioDevice::Open(const AudioFormat& format, std::string* /*error*/) {
  format_ = format;
  open_ = true;
  return true;
}

void NullAudioDevice::Close() {
  // next_ and the counters are kept, so ids are not reused after reopening.
  open_ = false;
  voices_.clear();
}

AudioDevice::Voice NullAudioDevice::Play(Held<AudioClip> clip, double time, const VoiceSettings& settings) {
  if (!clip) return 0;
  // Ids start at 1, which leaves 0 to mean that no voice was started.
  voices_.push_back({++next_, std::move(clip), time, settings});
  ++started_;
  return next_;
}

// The pointer leads into voices_, so it must not be kept across Play, Stop or Close.
NullAudioDevice::VoiceState* NullAudioDevice::Find(Voice id) {
  for (VoiceState& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

const NullAudioDevice::VoiceState* NullAudioDevice::voice(Voice id) const {
  return const_cast<NullAudioDevice*>(this)->Find(id);
}

void NullAudioDevice::Update(Voice voice, const VoiceSettings& settings) {
  if (VoiceState* v = Find(voice)) v->settings = settings;
}

void NullAudioDevice::Seek(Voice voice, double time) {
  if (VoiceState* v = Find(voice)) v->time = time;
}

void NullAudioDevice::Stop(Voice voice) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [voice](const VoiceState& v) { return v.id == voice; });
  if (it == voices_.end()) return;
  voices_.erase(it);
  ++stopped_;
}

}  // namespace engine::media
