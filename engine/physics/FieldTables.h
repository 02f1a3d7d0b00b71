// The colliders' field tables (engine/core/FieldTable.h): read by the registry (Physics2D.cpp)
// and the script binding (client/scripthost/bind_scene.cpp).
#pragma once
#include "engine/core/FieldTable.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"

namespace engine {

template <>
struct FieldTable<Collider> {
  template <class F>
  static void Visit(F& f) {
    f.Field("isTrigger", &Collider::isTrigger);
  }
};

template <>
struct FieldTable<BoxCollider> {
  template <class F>
  static void Visit(F& f) {
    f.Field("center", &BoxCollider::center);
    f.Field("size", &BoxCollider::size);
  }
};

template <>
struct FieldTable<Collider2D> {
  template <class F>
  static void Visit(F& f) {
    f.Field("isTrigger", &Collider2D::isTrigger);
    f.Field("offset", &Collider2D::offset);
  }
};

template <>
struct FieldTable<BoxCollider2D> {
  template <class F>
  static void Visit(F& f) {
    f.Field("size", &BoxCollider2D::size);
  }
};

template <>
struct FieldTable<CircleCollider2D> {
  template <class F>
  static void Visit(F& f) {
    f.Field("radius", &CircleCollider2D::radius);
  }
};

}  // namespace engine
