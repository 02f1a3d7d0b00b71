// Host-side handles on script values: Reference (any value, kept alive in the registry), Value
// (a script result: nil, boolean, number, string, or a reference to anything else) and Function
// (a callable handle). Handles outlive their state safely: once it is closed they are inert, and
// calling through them does nothing. Calls run on the main thread only; a script error reaches
// the caller as a ScriptError with the script's message and stack.
#pragma once
#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/lua/Lua.h"
#include "engine/lua/Runtime.h"
#include "engine/lua/ScriptError.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

class Reference {
 public:
  Reference() = default;
  // A reference to the value at idx (the stack is left as it was).
  static Reference At(lua_State* L, int idx);
  // Set, and its state still open.
  bool alive() const { return h_ && h_->life->L; }
  // Pushes the value; false (and nothing pushed) when the state is gone.
  bool Push(lua_State* L) const;
  lua_State* state() const { return h_ ? h_->life->L : nullptr; }
  const std::shared_ptr<StateLife>& life() const;
  bool operator==(const Reference& o) const;

 private:
  friend class Function;
  struct Holder {
    std::shared_ptr<StateLife> life;
    int ref = LUA_NOREF;
    ~Holder();
  };
  std::shared_ptr<Holder> h_;
};

class Value {
 public:
  enum class Kind { Nil, Boolean, Number, String, Other };

  Value() = default;
  Value(bool b) : kind_(Kind::Boolean), number_(b ? 1 : 0) {}  // NOLINT
  Value(double d) : kind_(Kind::Number), number_(d) {}         // NOLINT
  Value(int i) : kind_(Kind::Number), number_(i) {}            // NOLINT
  Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}  // NOLINT
  Value(const char* s) : kind_(Kind::String), string_(s ? s : "") {}    // NOLINT
  static Value At(lua_State* L, int idx);

  Kind kind() const { return kind_; }
  bool isNil() const { return kind_ == Kind::Nil; }
  // The script's type name: "nil", "boolean", "number", "string", "table", "function", "userdata", ...
  const std::string& typeName() const { return typeName_.empty() ? KindName() : typeName_; }
  bool truthy() const { return kind_ != Kind::Nil && !(kind_ == Kind::Boolean && number_ == 0); }
  double number() const { return kind_ == Kind::Number ? number_ : 0; }
  bool boolean() const { return kind_ == Kind::Boolean && number_ != 0; }
  const std::string& string() const { return string_; }
  const Reference& reference() const { return ref_; }

  // The host object this value holds as a T (none when it holds none, or a destroyed one).
  template <class T>
  T* AsObject() const {
    lua_State* L = ref_.state();
    if (!L || !ref_.Push(L)) return nullptr;
    T* p = Stack<T*>::Get(L, -1);
    lua_pop(L, 1);
    return p;
  }

  void Push(lua_State* L) const;

 private:
  const std::string& KindName() const;
  Kind kind_ = Kind::Nil;
  double number_ = 0;
  std::string string_;
  std::string typeName_;
  Reference ref_;
};

template <>
struct Stack<Value> {
  static bool Is(lua_State*, int) { return true; }
  static Value Get(lua_State* L, int idx) { return Value::At(L, idx); }
  static void Push(lua_State* L, const Value& v) { v.Push(L); }
};

namespace detail {
// The handler that adds the stack to a script error: the message (any value made text) followed
// by the stack.
int ErrorHandler(lua_State* L);
// How many host functions called by scripts are running on this thread (in any state). Every
// function of this layer that scripts can call counts itself with a HostCall, so zero means the
// host is calling in from outside: the stack index 1 is then the bottom of the state's stack.
inline thread_local int hostCalls = 0;
struct HostCall {
  HostCall() { ++hostCalls; }
  ~HostCall() { --hostCalls; }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
};
// The index of the error handler for a protected call made now. The state keeps one at the bottom
// of its stack, so a call from outside any host function (the per-frame calls) pushes nothing;
// inside a host function index 1 is that function's argument, and a handler is pushed.
inline int PushErrorHandler(lua_State* L, const StateLife& life) {
  if (hostCalls == 0) return 1;
  lua_rawgeti(L, LUA_REGISTRYINDEX, life.errorHandler);
  return lua_gettop(L);
}
// Splits a handled error text into the message and the stack.
ScriptError SplitError(const std::string& text);
// Calls the function below the top `nargs` values with them and the error handler at `errfunc`.
// Results (all of them) are returned and the stack is back at base. A script error restores the
// stack and throws ScriptError.
std::vector<Value> ProtectedCall(lua_State* L, int base, int errfunc, int nargs, bool wantResults);
// The outermost script call the host makes now (for the per-call budget): its start, and whether
// its overrun was reported.
struct HostCallClock {
  int depth = 0;
  double start = 0;
  bool reported = false;
  bool timing = false;  // a budget is set
};
inline HostCallClock hostCallClock;
inline HostCallClock& CurrentHostCall() { return hostCallClock; }
double BudgetClock();
// Marks one script call made by the host (nested ones count as part of the outermost).
struct HostCallScope {
  HostCallScope() {
    if (hostCallClock.depth++ == 0 && hostCallClock.timing) {
      hostCallClock.start = BudgetClock();
      hostCallClock.reported = false;
    }
  }
  ~HostCallScope() { --hostCallClock.depth; }
  HostCallScope(const HostCallScope&) = delete;
  HostCallScope& operator=(const HostCallScope&) = delete;
};
// After a failed protected call: takes the handled error text off the stack with the `extra`
// values below it (the error handler when the caller pushed it) and throws it as a ScriptError.
[[noreturn]] void ThrowCallError(lua_State* L, int extra);
// Throws std::logic_error when called off the main thread of the state.
[[noreturn]] void WrongThread();
inline void RequireMainThread(const StateLife& life) {
  if (ThreadMark() != life.mainThreadMark) WrongThread();
}
// Restores the stack to its height at construction when a push throws.
struct StackRestore {
  lua_State* L;
  int top;
  bool armed = true;
  ~StackRestore() {
    if (armed) lua_settop(L, top);
  }
};
}  // namespace detail

class Function {
 public:
  Function() = default;
  explicit Function(Reference r) : ref_(std::move(r)) {}
  // The function at idx (none when the value there is not a function).
  static Function At(lua_State* L, int idx);

  bool alive() const { return ref_.alive(); }
  explicit operator bool() const { return alive(); }
  const Reference& reference() const { return ref_; }
  bool operator==(const Function& o) const { return ref_ == o.ref_; }

  // Calls with the arguments converted by type; returns every result. A closed state: nothing.
  template <class... A>
  std::vector<Value> Call(A&&... args) const {
    return Run(true, std::forward<A>(args)...);
  }
  // The same without collecting results. This is the per-frame path: with number and boolean
  // arguments (whose pushes cannot fail) it costs the interpreter's own call and little else.
  template <class... A>
  void Invoke(A&&... args) const {
    if constexpr ((std::is_arithmetic_v<Plain<A>> && ...)) {
      lua_State* L = ref_.state();
      if (!L) return;
      const StateLife& life = *ref_.h_->life;
      detail::RequireMainThread(life);
      if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 2)) throw std::runtime_error("script stack overflow");
      int errfunc = detail::PushErrorHandler(L, life);
      bool pushed = errfunc != 1;
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref_.h_->ref);
      (Stack<Plain<A>>::Push(L, args), ...);
      int status;
      {
        detail::HostCallScope call;
        status = lua_pcall(L, static_cast<int>(sizeof...(A)), 0, errfunc);
      }
      if (status != 0) detail::ThrowCallError(L, pushed ? 1 : 0);
      if (pushed) lua_pop(L, 1);
    } else {
      Run(false, std::forward<A>(args)...);
    }
  }
  // Calls with a list of host "object" values, each pushed by the type it holds.
  std::vector<Value> CallWith(const std::vector<std::any>& args, bool wantResults = true) const;

 private:
  template <class... A>
  std::vector<Value> Run(bool wantResults, A&&... args) const {
    lua_State* L = ref_.state();
    if (!L) return {};
    detail::RequireMainThread(*ref_.life());
    int base = lua_gettop(L);
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 4)) throw std::runtime_error("script stack overflow");
    detail::StackRestore restore{L, base};
    int errfunc = detail::PushErrorHandler(L, *ref_.life());
    ref_.Push(L);
    (Stack<Plain<A>>::Push(L, args), ...);
    restore.armed = false;
    return detail::ProtectedCall(L, base, errfunc, static_cast<int>(sizeof...(A)), wantResults);
  }
  Reference ref_;
};

template <>
struct Stack<Function> {
  static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || lua_isfunction(L, idx); }
  static Function Get(lua_State* L, int idx) { return Function::At(L, idx); }
  static void Push(lua_State* L, const Function& f) {
    if (!f.reference().Push(L)) lua_pushnil(L);
  }
};

}  // namespace engine::lua
