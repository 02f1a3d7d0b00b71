#include "engine/render/Render.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace engine::render {

void RegisterComponents() {
  ComponentRegistry::Register<Camera>("Camera")
      .Property<bool>("enabled", &Camera::enabled, &Camera::set_enabled)
      .Field("depth", &Camera::depth)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Property<Rect>("rect", &Camera::rect, &Camera::set_rect)
      .Field("renderingPath", &Camera::renderingPath);

  ComponentRegistry::Register<Renderer>("Renderer")
      .Property<bool>("enabled", &Renderer::enabled, &Renderer::set_enabled)
      .Field("sortingOrder", &Renderer::sortingOrder)
      .Field("sortingLayerName", &Renderer::sortingLayerName)
      .Property<std::string>("shader", &Renderer::shaderName, &Renderer::set_shaderName);

  using PS = ParticleSystem;
  ComponentRegistry::Register<PS>("ParticleSystem")
      .Property<float>(
          "duration", [](const PS& p) { return p.mainSettings().duration; },
          [](PS& p, float v) { p.main().set_duration(v); })
      .Property<bool>(
          "loop", [](const PS& p) { return p.mainSettings().loop; }, [](PS& p, bool v) { p.mainSettings().loop = v; })
      .Property<float>(
          "startLifetime", [](const PS& p) { return p.mainSettings().startLifetime.constant(); },
          [](PS& p, float v) { p.main().set_startLifetime(v); })
      .Property<float>(
          "startSpeed", [](const PS& p) { return p.mainSettings().startSpeed.constant(); },
          [](PS& p, float v) { p.mainSettings().startSpeed = v; })
      .Property<float>(
          "startSize", [](const PS& p) { return p.mainSettings().startSize.constant(); },
          [](PS& p, float v) { p.mainSettings().startSize = v; })
      .Property<Color>(
          "startColor", [](const PS& p) { return p.mainSettings().startColor.color(); },
          [](PS& p, Color c) { p.mainSettings().startColor = c; })
      .Property<int>(
          "maxParticles", [](const PS& p) { return p.mainSettings().maxParticles; },
          [](PS& p, int v) { p.main().set_maxParticles(v); })
      .Property<bool>(
          "playOnAwake", [](const PS& p) { return p.mainSettings().playOnAwake; },
          [](PS& p, bool v) { p.mainSettings().playOnAwake = v; })
      .Property<float>(
          "simulationSpeed", [](const PS& p) { return p.mainSettings().simulationSpeed; },
          [](PS& p, float v) { p.main().set_simulationSpeed(v); })
      .Property<bool>(
          "emissionEnabled", [](const PS& p) { return p.emissionSettings().enabled; },
          [](PS& p, bool v) { p.emissionSettings().enabled = v; })
      .Property<float>(
          "rateOverTime", [](const PS& p) { return p.emissionSettings().rateOverTime.constant(); },
          [](PS& p, float v) { p.emission().set_rateOverTime(v); });
}

}  // namespace engine::render
