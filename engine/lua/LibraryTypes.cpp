// System.Type and typeof: the type descriptions of script values.
#include "engine/lua/LanguageLibrary.h"

#include <stdexcept>
#include <utility>

#include "engine/lua/Binder.h"
#include "engine/lua/Function.h"
#include "engine/lua/ValueTypes.h"

namespace engine::lua::library {

namespace {

// Describes script values as TypeInfo objects, for typeof, GetType and System.Type. TypeOf picks a
// description by the value's Lua type: TypeOfClass builds it from a registered class, and
// Synthetic makes one for kinds without a class. Both build a new object on each call and fill in
// its chain of bases. The functions at the end push the result, look a type up by name, or compare
// and print types.
const ClassInfo* ClassNamed(Runtime& rt, const std::string& fullName) {
  for (const auto& c : rt.classes)
    if (c->qualified == fullName) return c.get();
  return nullptr;
}

std::shared_ptr<const TypeInfo> TypeOfClass(Runtime& rt, const ClassInfo* c);

// The base stays empty when hasBase is false or System.Object is not registered.
std::shared_ptr<const TypeInfo> Synthetic(Runtime& rt, std::string name, std::string fullName, bool hasBase = true) {
  auto t = std::make_shared<TypeInfo>();
  t->name = std::move(name);
  t->fullName = std::move(fullName);
  if (hasBase)
    if (const ClassInfo* o = ClassNamed(rt, "System.Object")) t->base = TypeOfClass(rt, o);
  return t;
}

std::shared_ptr<const TypeInfo> TypeOfClass(Runtime& rt, const ClassInfo* c) {
  auto t = std::make_shared<TypeInfo>();
  t->name = c->name;
  t->fullName = c->qualified;
  if (c->base) {
    t->base = TypeOfClass(rt, c->base);
  } else if (*c->type != typeid(ObjectClass)) {
    // A class without a registered base gets one by name: System.Delegate if its callback member
    // is set, otherwise System.Object. ObjectClass is excluded above and b is compared with c,
    // since a class that became its own base would make this recursion endless.
    const ClassInfo* b = ClassNamed(rt, c->callback ? "System.Delegate" : "System.Object");
    if (b && b != c) t->base = TypeOfClass(rt, b);
  }
  return t;
}

}  // namespace

// The registered class whose class table is at idx.
const ClassInfo* ClassOfTable(lua_State* L, Runtime& rt, int idx) {
  for (const auto& c : rt.classes) {
    // Each pass pushes one table, so idx must be absolute. The raw comparison tests for the very
    // same table and runs no __eq.
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->table);
    bool same = lua_rawequal(L, -1, idx) != 0;
    lua_pop(L, 1);
    if (same) return c.get();
  }
  return nullptr;
}

namespace {

const char* ValueTypeName(lua_State* L, Runtime& rt, int idx) {
  static const std::pair<const std::type_info*, const char*> kinds[] = {
      {&typeid(Vector2), "Vector2"}, {&typeid(Vector3), "Vector3"}, {&typeid(Quaternion), "Quaternion"},
      {&typeid(Color), "Color"},     {&typeid(Rect), "Rect"}};
  // With no metatable nothing was pushed, so returning at once keeps the stack level. Otherwise
  // the value's metatable stays on the stack through the loop, at -2 during each comparison, and
  // the last pop removes it whether or not a match was found.
  if (!lua_getmetatable(L, idx)) return nullptr;
  const char* found = nullptr;
  for (const auto& [type, name] : kinds) {
    auto it = rt.valueMetatables.find(*type);
    if (it == rt.valueMetatables.end()) continue;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    if (same) {
      found = name;
      break;
    }
  }
  lua_pop(L, 1);
  return found;
}

// The type of the script value at idx: a host object's class, a class table's class, the
// language's kinds for plain values; none for nil.
std::shared_ptr<const TypeInfo> TypeOf(lua_State* L, int idx) {
  Runtime& rt = *Runtime::Of(L);
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return nullptr;
    case LUA_TBOOLEAN:
      return Synthetic(rt, "Boolean", "System.Boolean");
    case LUA_TNUMBER:
      return Synthetic(rt, "Double", "System.Double");
    case LUA_TSTRING:
      if (const ClassInfo* s = ClassNamed(rt, "System.String")) return TypeOfClass(rt, s);
      return Synthetic(rt, "String", "System.String");
    case LUA_TTABLE:
      // A class table describes its class, so typeof(List) and typeof of a list object give equal
      // types. A Vector3 becomes "engine.Vector3" with System.Object as its base, and any other
      // table is plain "table" without a base.
      if (const ClassInfo* c = ClassOfTable(L, rt, idx)) return TypeOfClass(rt, c);
      if (const char* v = ValueTypeName(L, rt, idx)) return Synthetic(rt, v, std::string("engine.") + v);
      return Synthetic(rt, "table", "table", false);
    case LUA_TUSERDATA:
      // Userdata that is no host box, or a box without a class, falls through and is described by
      // its Lua type name.
      if (detail::Box* b = detail::ToBox(L, idx); b && b->cls) return TypeOfClass(rt, b->cls);
      [[fallthrough]];
    default:
      return Synthetic(rt, luaL_typename(L, idx), luaL_typename(L, idx), false);
  }
}

int PushType(lua_State* L, std::shared_ptr<const TypeInfo> t) {
  Stack<std::shared_ptr<const TypeInfo>>::Push(L, t);
  return 1;
}

}  // namespace

int TypeOfFunction(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] { return PushType(L, TypeOf(L, 1)); });
}

// System.Type.GetType(fullName): the bound class of that name (a lazy one is registered now), or nil.
int TypeGetType(lua_State* L) {
  return detail::Guard(L, [&] {
    Runtime& rt = *Runtime::Of(L);
    std::string name = luaL_checkstring(L, 1);
    const ClassInfo* c = ClassNamed(rt, name);
    // RegisterLazy can add the class to the runtime's list, so the name is searched again
    // afterwards.
    if (!c && rt.RegisterLazy(name)) c = ClassNamed(rt, name);
    if (!c) {
      lua_pushnil(L);
      return 1;
    }
    return PushType(L, TypeOfClass(rt, c));
  });
}

int TypeEq(lua_State* L) {
  detail::HostCall host;
  auto* a = BoxedPointer<TypeInfo>(L, 1);
  auto* b = BoxedPointer<TypeInfo>(L, 2);
  // Types are compared by full name because each typeof call builds a new TypeInfo, so two
  // descriptions of one class have different addresses. An operand that is not a type makes the
  // result false.
  lua_pushboolean(L, a && b && a->fullName == b->fullName);
  return 1;
}

int TypeText(lua_State* L) {
  detail::HostCall host;
  auto* t = BoxedPointer<TypeInfo>(L, 1);
  lua_pushstring(L, t ? t->fullName.c_str() : "(type)");
  return 1;
}

}  // namespace engine::lua::library
