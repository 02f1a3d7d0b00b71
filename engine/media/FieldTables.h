// The sound source's field table (engine/core/FieldTable.h): read by the registry
// (engine/assets/MediaComponents.cpp) and the script binding (client/scripthost/bind_scene.cpp).
#pragma once
#include "engine/core/FieldTable.h"
#include "engine/media/AudioSource.h"

namespace engine {

template <>
struct FieldTable<AudioSource> {
  template <class F>
  static void Visit(F& f) {
    f.template Property<float, &AudioSource::volume, &AudioSource::set_volume>("volume");
    f.template Property<float, &AudioSource::pitch, &AudioSource::set_pitch>("pitch");
    f.template Field<&AudioSource::loop>("loop");
    f.template Field<&AudioSource::mute>("mute");
    f.template Field<&AudioSource::playOnAwake>("playOnAwake");
  }
};

}  // namespace engine
