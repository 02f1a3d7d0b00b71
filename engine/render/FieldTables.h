// The field tables of the render components (engine/core/FieldTable.h): read by the registry
// (Render.cpp) and the script binding (client/scripthost/bind_scene.cpp).
#pragma once
#include "engine/core/FieldTable.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

// One Visit serves every reader: the visitor F decides what Field and Property do with a member.
// Members arrive as template arguments, so a visitor has them at compile time, and it sees them in
// the order of the calls.
template <>
struct FieldTable<Camera> {
  template <class F>
  static void Visit(F& f) {
    using C = Camera;
    f.template Field<&C::depth>("depth");
    f.template Field<&C::orthographic>("orthographic");
    f.template Field<&C::orthographicSize>("orthographicSize");
    f.template Field<&C::fieldOfView>("fieldOfView");
    f.template Field<&C::nearClipPlane>("nearClipPlane");
    f.template Field<&C::farClipPlane>("farClipPlane");
    f.template Field<&C::cullingMask>("cullingMask");
    f.template Field<&C::clearFlags>("clearFlags");
    f.template Field<&C::backgroundColor>("backgroundColor");
    // rect goes through its getter and setter, so a write under this name runs set_rect, while the
    // plain fields around it name the data member itself.
    f.template Property<Rect, &C::rect, &C::set_rect>("rect");
    f.template Field<&C::renderingPath>("renderingPath");
  }
};

template <>
struct FieldTable<Renderer> {
  template <class F>
  static void Visit(F& f) {
    using R = Renderer;
    f.template Property<bool, &R::enabled, &R::set_enabled>("enabled");
    f.template Field<&R::sortingOrder>("sortingOrder");
    f.template Field<&R::sortingLayerName>("sortingLayerName");
  }
};

}  // namespace engine
