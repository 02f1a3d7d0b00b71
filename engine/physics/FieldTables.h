// The colliders' field tables (engine/core/FieldTable.h): read by the registry (Physics2D.cpp)
// and the script binding (client/scripthost/bind_scene.cpp).
#pragma once
#include "engine/core/FieldTable.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"

namespace engine {

// Lists, for each collider type, the fields shown to a visitor, each as a member pointer with its
// name. A table holds only the fields its own type declares, so a reader that wants the inherited
// ones must visit the base type's table too, as the component registration does.
template <>
struct FieldTable<Collider> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&Collider::isTrigger>("isTrigger");
  }
};

template <>
struct FieldTable<BoxCollider> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&BoxCollider::center>("center");
    f.template Field<&BoxCollider::size>("size");
  }
};

template <>
struct FieldTable<Collider2D> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&Collider2D::isTrigger>("isTrigger");
    // Boxes and circles share the offset, so their own tables leave it out.
    f.template Field<&Collider2D::offset>("offset");
  }
};

template <>
struct FieldTable<BoxCollider2D> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&BoxCollider2D::size>("size");
  }
};

template <>
struct FieldTable<CircleCollider2D> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&CircleCollider2D::radius>("radius");
  }
};

}  // namespace engine
