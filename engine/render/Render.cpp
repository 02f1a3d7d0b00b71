#include "engine/render/Render.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/FieldTables.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace engine::render {

void RegisterComponents() {
  // enabled: scripts see it as Behaviour.enabled. The rest: FieldTables.h.
  ComponentRegistry::Register<Camera>("Camera")
      .Property<bool>("enabled", &Camera::enabled, &Camera::set_enabled)
      .FieldsFrom<Camera>();

  ComponentRegistry::Register<Renderer>("Renderer")
      .FieldsFrom<Renderer>()
      // Files only: a file names the shader of the renderer's material; scripts set materials.
      .Property<std::string>("shader", &Renderer::shaderName, &Renderer::set_shaderName)
      .TemplateOnly();

  // Files set a particle system up by these flat settings (constants of the main and emission
  // modules); scripts reach the same settings through ps.main and ps.emission, which take curves
  // and gradients too, so these names are files only.
  using PS = ParticleSystem;
  ComponentRegistry::Register<PS>("ParticleSystem")
      .Property<float>(
          "duration", [](const PS& p) { return p.mainSettings().duration; },
          [](PS& p, float v) { p.main().set_duration(v); })
      .TemplateOnly()
      .Property<bool>(
          "loop", [](const PS& p) { return p.mainSettings().loop; }, [](PS& p, bool v) { p.mainSettings().loop = v; })
      .TemplateOnly()
      .Property<float>(
          "startLifetime", [](const PS& p) { return p.mainSettings().startLifetime.constant(); },
          [](PS& p, float v) { p.main().set_startLifetime(v); })
      .TemplateOnly()
      .Property<float>(
          "startSpeed", [](const PS& p) { return p.mainSettings().startSpeed.constant(); },
          [](PS& p, float v) { p.mainSettings().startSpeed = v; })
      .TemplateOnly()
      .Property<float>(
          "startSize", [](const PS& p) { return p.mainSettings().startSize.constant(); },
          [](PS& p, float v) { p.mainSettings().startSize = v; })
      .TemplateOnly()
      .Property<Color>(
          "startColor", [](const PS& p) { return p.mainSettings().startColor.color(); },
          [](PS& p, Color c) { p.mainSettings().startColor = c; })
      .TemplateOnly()
      .Property<int>(
          "maxParticles", [](const PS& p) { return p.mainSettings().maxParticles; },
          [](PS& p, int v) { p.main().set_maxParticles(v); })
      .TemplateOnly()
      .Property<bool>(
          "playOnAwake", [](const PS& p) { return p.mainSettings().playOnAwake; },
          [](PS& p, bool v) { p.mainSettings().playOnAwake = v; })
      .TemplateOnly()
      .Property<float>(
          "simulationSpeed", [](const PS& p) { return p.mainSettings().simulationSpeed; },
          [](PS& p, float v) { p.main().set_simulationSpeed(v); })
      .TemplateOnly()
      .Property<bool>(
          "emissionEnabled", [](const PS& p) { return p.emissionSettings().enabled; },
          [](PS& p, bool v) { p.emissionSettings().enabled = v; })
      .TemplateOnly()
      .Property<float>(
          "rateOverTime", [](const PS& p) { return p.emissionSettings().rateOverTime.constant(); },
          [](PS& p, float v) { p.emission().set_rateOverTime(v); })
      .TemplateOnly();
}

}  // namespace engine::render
