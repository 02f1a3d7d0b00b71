#include "engine/assets/MediaComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/media/AudioSource.h"
#include "engine/media/FieldTables.h"

namespace engine {

void RegisterMediaComponents() {
  // enabled: scripts see it as Behaviour.enabled. The rest: engine/media/FieldTables.h.
  ComponentRegistry::Register<AudioSource>("AudioSource")
      .Property<bool>("enabled", &AudioSource::enabled, &AudioSource::set_enabled)
      .FieldsFrom<AudioSource>();
}

}  // namespace engine
