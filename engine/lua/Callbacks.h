// Script functions as host handlers. Where a handler type (engine::Delegate<A...> or
// std::function<R(A...)>) is expected a script may pass a function: it is wrapped in a host handler
// that calls the function with the handler's arguments. The wrapper runs the script on the main
// thread: raised from another thread it is posted there (handlers without a result only). Once the
// state is closed the wrapper does nothing. The wrapper is a boundary: a script error ends that
// one call (a handler with a result then gives its type's default value) and goes to the script
// error sink (ScriptError.h), never to the host code that raised the handler.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/Delegate.h"
#include "engine/lua/Function.h"
#include "engine/lua/ScriptError.h"
#include "engine/lua/Stack.h"

namespace engine::lua {
namespace detail {

// The identity under which a script function is added to a multicast handler, so that the same
// function removes it again.
inline std::uintptr_t FunctionKey(lua_State* L, int idx) {
  return reinterpret_cast<std::uintptr_t>(lua_topointer(L, idx));
}

// Runs `work` on the main thread at the start of the next frame; a failure there is logged.
void PostToMainThread(std::function<void()> work);

template <class R>
R ResultAs(lua_State* L, const std::vector<Value>& results) {
  if (results.empty() || !L) {
    if constexpr (std::is_default_constructible_v<R>) return R{};
    throw std::runtime_error("the script callback returned nothing");
  }
  results[0].Push(L);
  if (!Stack<Plain<R>>::Is(L, -1)) {
    lua_pop(L, 1);
    throw std::runtime_error("the script callback returned a " + results[0].typeName() + " value of the wrong kind");
  }
  R r = Stack<Plain<R>>::Get(L, -1);
  lua_pop(L, 1);
  return r;
}

template <class R, class... A>
class ScriptCallback {
 public:
  explicit ScriptCallback(Function f) : fn_(std::move(f)) {}

  R operator()(A... args) const {
    const auto& life = fn_.reference().life();
    if (!life || !life->L) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R{};
    }
    if (std::this_thread::get_id() != life->mainThread) {
      if constexpr (std::is_void_v<R>) {
        PostToMainThread([fn = fn_, saved = std::make_tuple(std::decay_t<A>(args)...)]() mutable {
          std::apply([&fn](auto&... a) { fn.Invoke(a...); }, saved);
        });
        return;
      } else {
        throw std::logic_error("a script callback with a result can only be called on the main thread");
      }
    }
    try {
      if constexpr (std::is_void_v<R>)
        fn_.Invoke(args...);
      else
        return ResultAs<R>(life->L, fn_.Call(args...));
    } catch (const ScriptError& e) {
      ReportScriptError(e, "a script handler");
      if constexpr (std::is_void_v<R>)
        return;
      else if constexpr (std::is_default_constructible_v<R>)
        return R{};
      else
        throw;
    }
  }

 private:
  Function fn_;
};

template <class... A>
void AddScriptFunction(engine::Delegate<A...>& d, lua_State* L, int idx) {
  d.Add(ScriptCallback<void, A...>(Function::At(L, idx)), FunctionKey(L, idx));
}

template <class... A>
void AddHandlers(engine::Delegate<A...>& d, const engine::Delegate<A...>& other) {
  if (!other.Empty()) d.Add([other](A... a) { other.Invoke(a...); });
}

}  // namespace detail

template <class... A>
struct Stack<engine::Delegate<A...>> {
  using D = engine::Delegate<A...>;
  static bool Is(lua_State* L, int idx) {
    return lua_isnil(L, idx) || lua_isfunction(L, idx) || BoxedPointer<D>(L, idx);
  }
  // nil: no handlers; a function: that one; a handler value: a copy of it.
  static D Get(lua_State* L, int idx) {
    D d;
    if (lua_isfunction(L, idx))
      detail::AddScriptFunction(d, L, idx);
    else if (D* boxed = BoxedPointer<D>(L, idx))
      d = *boxed;
    return d;
  }
  // Handler fields are read as values (a copy), as a multicast handler is.
  static void Push(lua_State* L, const D& d) { Stack<std::shared_ptr<D>>::Push(L, std::make_shared<D>(d)); }
};

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  using F = std::function<R(A...)>;
  static bool Is(lua_State* L, int idx) {
    return lua_isnil(L, idx) || lua_isfunction(L, idx) || BoxedPointer<F>(L, idx);
  }
  static F Get(lua_State* L, int idx) {
    if (lua_isfunction(L, idx)) return detail::ScriptCallback<R, A...>(Function::At(L, idx));
    if (F* boxed = BoxedPointer<F>(L, idx)) return *boxed;
    return {};
  }
  static void Push(lua_State* L, const F& f) {
    if (f)
      Stack<std::shared_ptr<F>>::Push(L, std::make_shared<F>(f));
    else
      lua_pushnil(L);
  }
};

}  // namespace engine::lua
