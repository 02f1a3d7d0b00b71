// The field tables of the render components (engine/core/FieldTable.h): read by the registry
// (Render.cpp) and the script binding (client/scripthost/bind_scene.cpp).
#pragma once
#include "engine/core/FieldTable.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

template <>
struct FieldTable<Camera> {
  template <class F>
  static void Visit(F& f) {
    using C = Camera;
    f.Field("depth", &C::depth);
    f.Field("orthographic", &C::orthographic);
    f.Field("orthographicSize", &C::orthographicSize);
    f.Field("fieldOfView", &C::fieldOfView);
    f.Field("nearClipPlane", &C::nearClipPlane);
    f.Field("farClipPlane", &C::farClipPlane);
    f.Field("cullingMask", &C::cullingMask);
    f.Field("clearFlags", &C::clearFlags);
    f.Field("backgroundColor", &C::backgroundColor);
    f.template Property<Rect>("rect", &C::rect, &C::set_rect);
    f.Field("renderingPath", &C::renderingPath);
  }
};

template <>
struct FieldTable<Renderer> {
  template <class F>
  static void Visit(F& f) {
    using R = Renderer;
    f.template Property<bool>("enabled", &R::enabled, &R::set_enabled);
    f.Field("sortingOrder", &R::sortingOrder);
    f.Field("sortingLayerName", &R::sortingLayerName);
  }
};

}  // namespace engine
