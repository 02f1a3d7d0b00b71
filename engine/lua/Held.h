// Script values for engine::Held<T>: an object the script owns is held with shared ownership, one
// the host lends (a cached clip or texture) is followed by its liveness only; nil holds none.
#pragma once
#include "engine/core/Held.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

template <class T>
struct Stack<Held<T>> {
  static bool Is(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return true;
    detail::Box* b = nullptr;
    return BoxedPointer<T>(L, idx, &b) && !b->dead();
  }
  static Held<T> Get(lua_State* L, int idx) {
    detail::Box* b = nullptr;
    T* p = BoxedPointer<T>(L, idx, &b);
    if (!p || b->dead()) return {};
    if (b->keep) return std::shared_ptr<T>(b->keep, p);
    return p;
  }
  static void Push(lua_State* L, const Held<T>& h) {
    if (h.owner())
      Stack<std::shared_ptr<T>>::Push(L, h.owner());
    else
      Stack<T*>::Push(L, h.get());
  }
};

}  // namespace engine::lua
