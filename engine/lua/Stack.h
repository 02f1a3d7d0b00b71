// Conversions between C++ values and script values, one Stack<T> per kind of type:
//   Is(L, i)   does the script value at i fit a T (overloads are chosen with it; it never raises)
//   Get(L, i)  the T (only after Is said yes; never raises)
//   Push(L, v) the script value for v (may throw std::runtime_error for an unregistered class)
//
// Plain values travel as script values: numbers, booleans, strings and byte strings (Bytes, as a
// script string). Host objects travel as userdata: engine objects by liveness handle (a destroyed
// one stays a stale reference that raises on use), shared_ptr objects with shared ownership, other
// pointers and references borrowed (the host keeps them alive: singletons and the like).
#pragma once
#include <any>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/Runtime.h"

namespace engine::lua {

using Bytes = std::vector<std::uint8_t>;

template <class T>
inline constexpr bool kAlwaysFalse = false;

template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// Pushes a host object by pointer (borrowed unless keep shares ownership).
template <class T>
void PushPointer(lua_State* L, T* p, std::shared_ptr<void> keep = nullptr) {
  using U = std::remove_cv_t<T>;
  U* q = const_cast<U*>(p);
  Object* engineObject = nullptr;
  if constexpr (std::is_base_of_v<Object, U>) engineObject = q;
  const std::type_info* dynamicType = nullptr;
  if constexpr (std::is_polymorphic_v<U>) dynamicType = &typeid(*q);
  detail::PushObject(L, typeid(U), static_cast<void*>(q), dynamicType, engineObject, std::move(keep));
}

// The host object at idx as a T*, stale or not; none when it is not a T.
template <class T>
T* BoxedPointer(lua_State* L, int idx, detail::Box** boxOut = nullptr) {
  detail::Box* b = detail::ToBox(L, idx);
  if (boxOut) *boxOut = b;
  return b ? static_cast<T*>(detail::Upcast(b, typeid(T))) : nullptr;
}

// ---- host classes: a registered class by reference (the fallback for every class type) ----
template <class T, class Enable = void>
struct Stack {
  static_assert(std::is_class_v<T>, "no script conversion for this type");
  static constexpr bool kObject = true;
  static bool Is(lua_State* L, int idx) {
    detail::Box* b = nullptr;
    return BoxedPointer<T>(L, idx, &b) && !b->dead();
  }
  static T& Get(lua_State* L, int idx) { return *BoxedPointer<T>(L, idx); }
  // A value is copied into an object the script owns.
  static void Push(lua_State* L, const T& v) {
    if constexpr (std::is_copy_constructible_v<T> && !std::is_base_of_v<Object, T>) {
      auto copy = std::make_shared<T>(v);
      detail::PushObject(L, typeid(T), copy.get(), nullptr, nullptr, copy);
    } else {
      static_assert(kAlwaysFalse<T>, "push engine objects and non-copyable objects by pointer");
    }
  }
};

template <class T, class = void>
struct IsObjectType : std::false_type {};
template <class T>
struct IsObjectType<T, std::void_t<decltype(Stack<T>::kObject)>> : std::true_type {};

template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  using U = std::remove_cv_t<T>;
  static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || BoxedPointer<U>(L, idx); }
  // None for nil and for a destroyed engine object.
  static T* Get(lua_State* L, int idx) {
    detail::Box* b = nullptr;
    U* p = BoxedPointer<U>(L, idx, &b);
    return p && !b->dead() ? p : nullptr;
  }
  static void Push(lua_State* L, T* p) {
    if (p)
      PushPointer(L, p);
    else
      lua_pushnil(L);
  }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  using U = std::remove_cv_t<T>;
  static bool Is(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return true;
    detail::Box* b = nullptr;
    return BoxedPointer<U>(L, idx, &b) && b->keep;
  }
  static std::shared_ptr<T> Get(lua_State* L, int idx) {
    detail::Box* b = nullptr;
    U* p = BoxedPointer<U>(L, idx, &b);
    if (!p || !b->keep) return nullptr;
    return std::shared_ptr<T>(b->keep, p);
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    if (p)
      PushPointer(L, p.get(), std::const_pointer_cast<void>(std::static_pointer_cast<const void>(p)));
    else
      lua_pushnil(L);
  }
};

template <class T>
struct Stack<Ref<T>> {
  static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || BoxedPointer<T>(L, idx); }
  static Ref<T> Get(lua_State* L, int idx) { return Ref<T>(Stack<T*>::Get(L, idx)); }
  static void Push(lua_State* L, const Ref<T>& r) { Stack<T*>::Push(L, r.get()); }
};

// ---- plain values ----
template <>
struct Stack<bool> {
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
  static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

namespace detail {
// An integral T takes numbers inside its range (fractions are cut off, as a cast does).
template <class T>
bool FitsIntegral(lua_Number d) {
  // 2^digits, exact in a double for every integral type (max() rounds up to it beyond 53 bits).
  constexpr lua_Number limit = static_cast<lua_Number>(std::numeric_limits<T>::max()) + lua_Number(1);
  if constexpr (std::is_signed_v<T>)
    return d >= -limit && d < limit;
  else
    return d > lua_Number(-1) && d < limit;
}
}  // namespace detail

template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Is(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return false;
    if constexpr (std::is_integral_v<T>) return detail::FitsIntegral<T>(lua_tonumber(L, idx));
    return true;
  }
  static T Get(lua_State* L, int idx) { return static_cast<T>(lua_tonumber(L, idx)); }
  // Is and Get together (strings that look like numbers do not count).
  static bool TryGet(lua_State* L, int idx, T& out) {
    if (lua_type(L, idx) != LUA_TNUMBER) return false;
    lua_Number d = lua_tonumber(L, idx);
    if constexpr (std::is_integral_v<T>)
      if (!detail::FitsIntegral<T>(d)) return false;
    out = static_cast<T>(d);
    return true;
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static bool Is(lua_State* L, int idx) { return Stack<U>::Is(L, idx); }
  static T Get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::Get(L, idx)); }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v))); }
};

// Strings take nil as the empty string (a host string may be "none").
template <>
struct Stack<std::string> {
  static bool Is(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TSTRING || t == LUA_TNIL;
  }
  static std::string Get(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return s ? std::string(s, n) : std::string();
  }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<std::string_view> {
  static bool Is(lua_State* L, int idx) { return Stack<std::string>::Is(L, idx); }
  // Valid while the script value stays on the stack (the whole bound call).
  static std::string_view Get(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return s ? std::string_view(s, n) : std::string_view();
  }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<const char*> {
  static bool Is(lua_State* L, int idx) { return Stack<std::string>::Is(L, idx); }
  static const char* Get(lua_State* L, int idx) {
    const char* s = lua_tostring(L, idx);
    return s ? s : "";
  }
  static void Push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
  }
};

// Byte strings are script strings.
template <>
struct Stack<Bytes> {
  static bool Is(lua_State* L, int idx) { return Stack<std::string>::Is(L, idx); }
  static Bytes Get(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return s ? Bytes(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<const std::uint8_t*>(s) + n) : Bytes();
  }
  static void Push(lua_State* L, const Bytes& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

template <class T>
struct Stack<std::optional<T>> {
  static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || Stack<T>::Is(L, idx); }
  static std::optional<T> Get(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return std::nullopt;
    return Stack<T>::Get(L, idx);
  }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v)
      Stack<T>::Push(L, *v);
    else
      lua_pushnil(L);
  }
};

// Lists of plain values are script sequences (1-based); nil is the empty list.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
  static bool Is(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return true;
    if (lua_type(L, idx) != LUA_TTABLE) return false;
    int abs = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    int n = static_cast<int>(lua_objlen(L, abs));
    if (!lua_checkstack(L, 1)) return false;
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, abs, i);
      bool ok = Stack<T>::Is(L, -1);
      lua_pop(L, 1);
      if (!ok) return false;
    }
    return true;
  }
  static std::vector<T> Get(lua_State* L, int idx) {
    std::vector<T> out;
    if (lua_isnil(L, idx)) return out;
    int abs = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    int n = static_cast<int>(lua_objlen(L, abs));
    out.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, abs, i);
      out.push_back(Stack<T>::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    int i = 0;
    for (const auto& e : v) {
      Stack<T>::Push(L, e);
      lua_rawseti(L, -2, ++i);
    }
  }
};

// Maps with plain keys are script tables.
template <class K, class V>
struct Stack<std::map<K, V>> {
  static bool Is(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return true;
    if (lua_type(L, idx) != LUA_TTABLE || !lua_checkstack(L, 3)) return false;
    int abs = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    lua_pushnil(L);
    while (lua_next(L, abs)) {
      bool ok = Stack<K>::Is(L, -2) && Stack<V>::Is(L, -1);
      lua_pop(L, 1);
      if (!ok) {
        lua_pop(L, 1);
        return false;
      }
    }
    return true;
  }
  static std::map<K, V> Get(lua_State* L, int idx) {
    std::map<K, V> out;
    if (lua_isnil(L, idx)) return out;
    int abs = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    lua_pushnil(L);
    while (lua_next(L, abs)) {
      out.emplace(Stack<K>::Get(L, -2), Stack<V>::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::map<K, V>& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      Stack<K>::Push(L, k);
      Stack<V>::Push(L, v);
      lua_rawset(L, -3);
    }
  }
};

// A host "object": whatever the script passes (nil, boolean, number, string, a host object as
// the pointer type its class registered, anything else as a Value); pushed by the type it holds.
template <>
struct Stack<std::any> {
  static bool Is(lua_State*, int) { return true; }
  static std::any Get(lua_State* L, int idx);
  static void Push(lua_State* L, const std::any& v);
};

}  // namespace engine::lua
