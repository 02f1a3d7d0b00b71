// The media layer's components in the component table (the media library sits below this one).
#pragma once

namespace engine {

// Registers AudioSource with its fields. Repeating it is harmless.
void RegisterMediaComponents();

}  // namespace engine
