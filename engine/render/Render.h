// The scene's render kinds: cameras, shaders, materials, renderers and particle systems.
#pragma once

namespace engine::render {

// Registers Camera, Renderer and ParticleSystem with their fields in the component table, so
// templates and scene files can carry them. Repeating it is harmless.
void RegisterComponents();

}  // namespace engine::render
