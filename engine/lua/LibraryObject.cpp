// System.Object (and the methods every class falls back to), System.Delegate, the null marker.
#include "engine/lua/LanguageLibrary.h"

#include <cstdio>
#include <stdexcept>

#include "engine/lua/Binder.h"
#include "engine/lua/Function.h"

namespace engine::lua::library {

// ---- text of any value ----

std::string Text(lua_State* L, int idx) {
  // Calls below push onto the stack, so a negative index is made absolute first: with three values
  // on the stack, -1 becomes 3.
  if (idx < 0) idx = lua_gettop(L) + idx + 1;
  // luaL_callmeta pushes a result only if the metamethod exists. A result that is neither a string
  // nor a number gives an empty text.
  if (luaL_callmeta(L, idx, "__tostring")) {
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
  }
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return "";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      // lua_tolstring turns a number into a string in place, so it works on a copy and the
      // caller's value stays a number. The length is taken along to keep zero bytes inside a
      // string.
      lua_pushvalue(L, idx);
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      std::string out(s, n);
      lua_pop(L, 1);
      return out;
    }
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "%s: %p", luaL_typename(L, idx), lua_topointer(L, idx));
      return text;
    }
  }
}

// ---- System.Object ----

int ObjectEquals(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    bool same = Item::FromScript(L, 1) == Item::FromScript(L, 2);
    lua_pushboolean(L, same);
    return 1;
  });
}

int ObjectReferenceEquals(lua_State* L) {
  detail::HostCall host;
  detail::Box* a = detail::ToBox(L, 1);
  detail::Box* b = detail::ToBox(L, 2);
  // Two host boxes are compared by identity, so separate boxes of one object are equal, while a
  // box whose ptr is null equals nothing, itself included. Other pairs are compared raw, without
  // calling __eq.
  lua_pushboolean(L, a && b ? a->ptr && a->identity() == b->identity() : lua_rawequal(L, 1, 2));
  return 1;
}

int ObjectToString(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    std::string s = Text(L, 1);
    lua_pushlstring(L, s.data(), s.size());
    return 1;
  });
}

int ObjectGetType(lua_State* L) { return TypeOfFunction(L); }

// ---- System.Delegate ----

// Combine(a, b): a + b for handler values (either may be nil); Remove(a, f): a - f.
int DelegateCombine(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return lua_pushvalue(L, 2), 1;
  if (lua_isnoneornil(L, 2)) return lua_pushvalue(L, 1), 1;
  // luaL_getmetafield leaves the metamethod on the stack, where lua_call needs it, below the
  // operands. It may come from either operand, but the call always passes a before b.
  int holder = luaL_getmetafield(L, 1, "__add") ? 1 : luaL_getmetafield(L, 2, "__add") ? 2 : 0;
  if (!holder) throw std::invalid_argument("Combine takes handler values (a function alone has no handler type)");
  (void)holder;
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

int DelegateRemove(lua_State* L) {
  // Both cases return the first argument: nil minus anything stays nil, and a handler minus nil
  // stays as it was.
  if (lua_isnoneornil(L, 1) || lua_isnoneornil(L, 2)) return lua_pushvalue(L, 1), 1;
  if (!luaL_getmetafield(L, 1, "__sub")) throw std::invalid_argument("Remove takes a handler value first");
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

int NullText(lua_State* L) {
  lua_pushliteral(L, "null");
  return 1;
}

}  // namespace engine::lua::library
