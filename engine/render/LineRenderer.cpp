/*
 * Registers the line's widths, colours and space flag on top of the field table it shares with
 * Renderer; the points get no entry here, so they are set through the position methods.
 */
#include "engine/render/LineRenderer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/FieldTables.h"

namespace engine {

void LineRenderer::RegisterType() {
  ComponentRegistry::Register<LineRenderer>("LineRenderer")
      .FieldsFrom<Renderer>()
      .Property<std::string>("shader", &Renderer::shaderName, &Renderer::set_shaderName)
      .TemplateOnly()
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("startColor", &LineRenderer::startColor)
      .Field("endColor", &LineRenderer::endColor)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace);
}

}  // namespace engine
