// The engine's small value types travel as script tables with number fields, sharing one
// metatable per type that the binding layer's base scripts fill with methods and operators:
//   Vector2 {x, y}   Vector3 {x, y, z}   Quaternion {x, y, z, w}   Color {r, g, b, a}
//   Rect {x, y, width, height}
// A Vector3 parameter also takes a Vector2-shaped table (z = 0); Color's alpha defaults to 1.
#pragma once
#include <initializer_list>
#include <typeinfo>
#include <utility>

#include "engine/core/Math.h"
#include "engine/lua/Stack.h"

namespace engine::lua {
namespace detail {

struct NumberField {
  const char* name;
  lua_Number value;
};
// A table of the fields with the type's shared metatable.
void PushValueTable(lua_State* L, const std::type_info& type, std::initializer_list<NumberField> fields);
// A table whose `required` fields are numbers and whose `optional` fields are numbers or absent.
bool IsValueTable(lua_State* L, int idx, std::initializer_list<const char*> required,
                  std::initializer_list<const char*> optional = {});
lua_Number NumberAt(lua_State* L, int idx, const char* name, lua_Number fallback = 0);

}  // namespace detail

template <>
struct Stack<Vector2> {
  static bool Is(lua_State* L, int idx) { return detail::IsValueTable(L, idx, {"x", "y"}); }
  static Vector2 Get(lua_State* L, int idx) {
    return {static_cast<float>(detail::NumberAt(L, idx, "x")), static_cast<float>(detail::NumberAt(L, idx, "y"))};
  }
  static void Push(lua_State* L, const Vector2& v) { detail::PushValueTable(L, typeid(Vector2), {{"x", v.x}, {"y", v.y}}); }
};

template <>
struct Stack<Vector3> {
  static bool Is(lua_State* L, int idx) { return detail::IsValueTable(L, idx, {"x", "y"}, {"z"}); }
  static Vector3 Get(lua_State* L, int idx) {
    return {static_cast<float>(detail::NumberAt(L, idx, "x")), static_cast<float>(detail::NumberAt(L, idx, "y")),
            static_cast<float>(detail::NumberAt(L, idx, "z"))};
  }
  static void Push(lua_State* L, const Vector3& v) {
    detail::PushValueTable(L, typeid(Vector3), {{"x", v.x}, {"y", v.y}, {"z", v.z}});
  }
};

template <>
struct Stack<Quaternion> {
  static bool Is(lua_State* L, int idx) { return detail::IsValueTable(L, idx, {"x", "y", "z", "w"}); }
  static Quaternion Get(lua_State* L, int idx) {
    return {static_cast<float>(detail::NumberAt(L, idx, "x")), static_cast<float>(detail::NumberAt(L, idx, "y")),
            static_cast<float>(detail::NumberAt(L, idx, "z")), static_cast<float>(detail::NumberAt(L, idx, "w"))};
  }
  static void Push(lua_State* L, const Quaternion& q) {
    detail::PushValueTable(L, typeid(Quaternion), {{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}});
  }
};

template <>
struct Stack<Color> {
  static bool Is(lua_State* L, int idx) { return detail::IsValueTable(L, idx, {"r", "g", "b"}, {"a"}); }
  static Color Get(lua_State* L, int idx) {
    return {static_cast<float>(detail::NumberAt(L, idx, "r")), static_cast<float>(detail::NumberAt(L, idx, "g")),
            static_cast<float>(detail::NumberAt(L, idx, "b")), static_cast<float>(detail::NumberAt(L, idx, "a", 1))};
  }
  static void Push(lua_State* L, const Color& c) {
    detail::PushValueTable(L, typeid(Color), {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
  }
};

template <>
struct Stack<Rect> {
  static bool Is(lua_State* L, int idx) { return detail::IsValueTable(L, idx, {"x", "y", "width", "height"}); }
  static Rect Get(lua_State* L, int idx) {
    return {static_cast<float>(detail::NumberAt(L, idx, "x")), static_cast<float>(detail::NumberAt(L, idx, "y")),
            static_cast<float>(detail::NumberAt(L, idx, "width")), static_cast<float>(detail::NumberAt(L, idx, "height"))};
  }
  static void Push(lua_State* L, const Rect& r) {
    detail::PushValueTable(L, typeid(Rect), {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
  }
};

}  // namespace engine::lua
