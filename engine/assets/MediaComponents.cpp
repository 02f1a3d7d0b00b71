#include "engine/assets/MediaComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/media/AudioSource.h"

namespace engine {

void RegisterMediaComponents() {
  ComponentRegistry::Register<AudioSource>("AudioSource")
      .Property<bool>("enabled", &AudioSource::enabled, &AudioSource::set_enabled)
      .Property<float>("volume", &AudioSource::volume, &AudioSource::set_volume)
      .Property<float>("pitch", &AudioSource::pitch, &AudioSource::set_pitch)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake);
}

}  // namespace engine
