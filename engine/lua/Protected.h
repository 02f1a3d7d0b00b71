// The one boundary between host code and the interpreter: every C function that scripts can call
// (bound methods, hand-written functions, metamethods, module openers) reaches the interpreter
// through a wrapper from this header, so that no C++ exception ever crosses into LuaJIT:
//
//   int Answer(lua_State* L);                        // may throw
//   PushFunction<Answer>(L);                         // a guarded function on the stack
//   PushFunction<Counter>(L, 1);                     // a guarded closure over the top value
//   lua_CFunction f = Protected<Answer>();           // the guarded function itself
//   const GuardedReg kFunctions[] = {GuardedReg::Of<Load>("load"), ...};
//   SetFunctions(L, kFunctions, 2);                  // each one a closure over the top 2 values
//   PushFunction(L, f, "TrackedReference.__eq");     // a function known only at run time
//
// A C++ exception leaving the function becomes a script error carrying what() ("unknown C++
// exception" for one that is not a std::exception). The interpreter's own errors (lua_error,
// luaL_error inside the function) pass through unchanged. The wrapper copies the text onto the
// script stack inside the handler and raises only after the handler is left, so no C++ object is
// live in its frame when the interpreter unwinds.
//
// In debug builds (no NDEBUG) the wrapper also checks the result count the function returns: it
// must be 0..top (the results are the top values of the stack). A violation is logged to stderr
// and raised as "stack imbalance in NAME: N results returned with M values on the stack".
// Protected<F, true>() and detail::ResultCountFits check in any build (tests use them).
//
// Nothing else in engine/lua or client/ pushes a C function (tests/lua checks the sources).
#pragma once
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "engine/lua/Lua.h"

namespace engine::lua {

#ifdef NDEBUG
inline constexpr bool kCheckResultCounts = false;
#else
inline constexpr bool kCheckResultCounts = true;
#endif

namespace detail {

// Whether a C function's result count n fits the stack it leaves (0 <= n <= top). When it does
// not, logs the violation and pushes its text (the caller raises it).
inline bool ResultCountFits(lua_State* L, int n, const char* name) {
  int top = lua_gettop(L);
  if (n >= 0 && n <= top) return true;
  std::fprintf(stderr, "stack imbalance in %s: %d results returned with %d values on the stack\n", name, n, top);
  lua_pushfstring(L, "stack imbalance in %s: %d results returned with %d values on the stack", name, n, top);
  return false;
}

// The function named in a template's signature text ("... [with ... F = ns::Name]").
inline std::string NameInSignature(std::string_view signature) {
  auto at = signature.rfind(" = ");
  if (at == std::string_view::npos) return std::string(signature);
  signature.remove_prefix(at + 3);
  if (!signature.empty() && signature.front() == '&') signature.remove_prefix(1);
  return std::string(signature.substr(0, signature.find_first_of(";]")));
}

// The function named in a signature text, kept until the thread's next call (one buffer for every
// function: read at once by the result count check).
inline const char* NameOf(std::string_view signature) {
  static thread_local std::string name;
  name = NameInSignature(signature);
  return name.c_str();
}

// The name of F as the compiler spells it (only read when a check fails).
template <lua_CFunction F>
const char* FunctionName() {
  return NameOf(__PRETTY_FUNCTION__);
}

// Calls f(L); a C++ exception becomes a script error with its text, raised once the handler is
// left. name() names f for the result count check (kCheck).
template <bool kCheck, class Call, class Name>
inline int RunProtected(lua_State* L, Call f, Name name) {
  int n = 0;
  bool failed = false;
  try {
    n = f(L);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
    failed = true;
  } catch (...) {
    if (!std::current_exception()) throw;  // the interpreter's own error unwinding: let it go on
    lua_pushliteral(L, "unknown C++ exception");
    failed = true;
  }
  if (failed) return lua_error(L);
  if constexpr (kCheck)
    if (!ResultCountFits(L, n, name())) return lua_error(L);
  return n;
}

template <lua_CFunction F, bool kCheck>
int ProtectedCall(lua_State* L) {
  return RunProtected<kCheck>(L, F, &FunctionName<F>);
}

// A guarded function known only at run time: upvalue 1 a userdata holding it, upvalue 2 its name.
template <bool kCheck>
int StoredCall(lua_State* L) {
  auto f = *static_cast<lua_CFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
  return RunProtected<kCheck>(L, f, [L] { return lua_tostring(L, lua_upvalueindex(2)); });
}

}  // namespace detail

// F as a guarded lua_CFunction, made at compile time (a try block and a call: nothing more runs
// unless F throws).
template <lua_CFunction F, bool kCheck = kCheckResultCounts>
constexpr lua_CFunction Protected() {
  return &detail::ProtectedCall<F, kCheck>;
}

// Runs a C function known only at run time as the wrapper runs its own (for callers that hold a
// function pointer: indexers); name names it for the result count check.
inline int CallProtected(lua_State* L, lua_CFunction f, const char* name) {
  return detail::RunProtected<kCheckResultCounts>(L, f, [name] { return name; });
}

// Pushes F guarded, as a closure over the top `upvalues` values (popped).
template <lua_CFunction F>
void PushFunction(lua_State* L, int upvalues = 0) {
  lua_pushcclosure(L, Protected<F>(), upvalues);
}

// Pushes a function known only at run time, guarded (it gets no upvalues of its own).
inline void PushFunction(lua_State* L, lua_CFunction f, const char* name) {
  *static_cast<lua_CFunction*>(lua_newuserdata(L, sizeof(lua_CFunction))) = f;
  lua_pushstring(L, name);
  lua_pushcclosure(L, &detail::StoredCall<kCheckResultCounts>, 2);
}

// A guarded function kept as a value, chosen at compile time and pushed later (the binding's
// direct calls); only GuardedFunction::Of makes a non-empty one.
class GuardedFunction {
 public:
  constexpr GuardedFunction() = default;
  template <lua_CFunction F>
  static constexpr GuardedFunction Of() {
    return GuardedFunction(Protected<F>());
  }
  explicit operator bool() const { return function_ != nullptr; }

 private:
  friend void PushFunction(lua_State* L, GuardedFunction f, int upvalues);
  constexpr explicit GuardedFunction(lua_CFunction f) : function_(f) {}
  lua_CFunction function_ = nullptr;
};

// Pushes a kept guarded function as a closure over the top `upvalues` values (popped).
inline void PushFunction(lua_State* L, GuardedFunction f, int upvalues) { lua_pushcclosure(L, f.function_, upvalues); }

// A named guarded function for SetFunctions; only GuardedReg::Of makes one.
class GuardedReg {
 public:
  template <lua_CFunction F>
  static constexpr GuardedReg Of(const char* name) {
    return GuardedReg(name, Protected<F>());
  }
  const char* name() const { return name_; }
  lua_CFunction function() const { return function_; }

 private:
  constexpr GuardedReg(const char* name, lua_CFunction f) : name_(name), function_(f) {}
  const char* name_;
  lua_CFunction function_;
};

// Sets each function into the table below the top `upvalues` values, each a closure over copies
// of them; pops the upvalues.
inline void SetFunctions(lua_State* L, std::span<const GuardedReg> functions, int upvalues = 0) {
  int table = lua_gettop(L) - upvalues;
  for (const GuardedReg& r : functions) {
    for (int i = 1; i <= upvalues; ++i) lua_pushvalue(L, table + i);
    lua_pushcclosure(L, r.function(), upvalues);
    lua_setfield(L, table, r.name());
  }
  lua_settop(L, table);
}

}  // namespace engine::lua
