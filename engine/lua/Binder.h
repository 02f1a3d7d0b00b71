// Registers host classes into a state as script tables inside namespace tables:
//
//   engine::lua::Binder b(state);
//   b.BeginNamespace("Brennic").BeginNamespace("TCP");
//   b.Class<Packet>("Packet")
//       .Getter("CommandID", &Packet::CommandID)                         // read-only property
//       .Property("ErrorCode", [](const Packet& p) { return p.ErrorCode(); },
//                              [](Packet& p, std::int16_t v) { p.ErrorCode(v); });
//   b.Class<InputPacket, Packet>("InputPacket")                          // derives from Packet
//       .Constructor<int, Bytes>()                                       // InputPacket.New(id, bytes)
//       .Method("ReadInt", &InputPacket::ReadInt);                       // p:ReadInt()
//   b.Callback<TcpInputDelegate>("TcpInputDelegate");                    // script functions become handlers
//   b.Class<Spinner, Behaviour>("Spinner").FieldsFrom();                 // the component's field table
//   b.EndNamespace().EndNamespace();
//
// Members registered under one name are overloads: a call takes the first whose argument count
// and types fit; none fitting raises "invalid arguments to method: <Qualified>.<name>" (for New:
// "invalid arguments to ctor method: <Qualified>.New"). Register the more specific overload first.
// Instance members check that the object still lives; a destroyed one raises
// "attempt to use a destroyed <Type> (<Type>.<member>)". C++ exceptions never reach a script:
// each bound call turns them into script errors.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/FieldTable.h"
#include "engine/lua/Callbacks.h"
#include "engine/lua/Function.h"
#include "engine/lua/Runtime.h"
#include "engine/lua/Stack.h"
#include "engine/lua/ValueTypes.h"

namespace engine::lua {

class State;

namespace detail {

// ---- signatures of callables ----
template <class R, class... A>
struct Sig {
  using Ret = R;
  using Args = std::tuple<A...>;
};

template <class F>
struct MemberSig;
template <class C, class R, class... A>
struct MemberSig<R (C::*)(A...)> : Sig<R, A...> {};
template <class C, class R, class... A>
struct MemberSig<R (C::*)(A...) const> : Sig<R, A...> {};
template <class C, class R, class... A>
struct MemberSig<R (C::*)(A...) noexcept> : Sig<R, A...> {};
template <class C, class R, class... A>
struct MemberSig<R (C::*)(A...) const noexcept> : Sig<R, A...> {};

template <class F, class = void>
struct CallableSig;
template <class F>
struct CallableSig<F, std::void_t<decltype(&F::operator())>> : MemberSig<decltype(&F::operator())> {};
template <class R, class... A>
struct CallableSig<R (*)(A...)> : Sig<R, A...> {};
template <class R, class... A>
struct CallableSig<R (*)(A...) noexcept> : Sig<R, A...> {};

// A function or member function given as a template argument, as a stateless functor (a member
// function takes the object first).
template <auto F, class P = decltype(F)>
struct Fixed;
template <auto F, class R, class... A>
struct Fixed<F, R (*)(A...)> {
  R operator()(A... a) const { return F(std::forward<A>(a)...); }
};
template <auto F, class R, class... A>
struct Fixed<F, R (*)(A...) noexcept> {
  R operator()(A... a) const { return F(std::forward<A>(a)...); }
};
template <auto F, class C, class R, class... A>
struct Fixed<F, R (C::*)(A...)> {
  R operator()(C& self, A... a) const { return (self.*F)(std::forward<A>(a)...); }
};
template <auto F, class C, class R, class... A>
struct Fixed<F, R (C::*)(A...) const> {
  R operator()(const C& self, A... a) const { return (self.*F)(std::forward<A>(a)...); }
};
template <auto F, class C, class R, class... A>
struct Fixed<F, R (C::*)(A...) noexcept> {
  R operator()(C& self, A... a) const { return (self.*F)(std::forward<A>(a)...); }
};
template <auto F, class C, class R, class... A>
struct Fixed<F, R (C::*)(A...) const noexcept> {
  R operator()(const C& self, A... a) const { return (self.*F)(std::forward<A>(a)...); }
};

// A data member given as a template argument: its reader and writer as stateless functors.
template <auto M, class P = decltype(M)>
struct FieldOf;
template <auto M, class C, class V>
struct FieldOf<M, V C::*> {
  static_assert(!std::is_function_v<V>, "a data member is expected");
  struct Get {
    V& operator()(C& self) const { return self.*M; }
  };
  struct Set {
    void operator()(C& self, V v) const { self.*M = std::move(v); }
  };
};

template <class Tuple>
struct TupleTail;
template <class H, class... T>
struct TupleTail<std::tuple<H, T...>> {
  using type = std::tuple<T...>;
};

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

// Pushes a call's result; returns how many values it pushed. A reference to a host object is
// pushed as that object (borrowed), everything else by its Stack conversion; tuples spread.
template <class R, class V>
int PushResult(lua_State* L, V&& v) {
  using P = Plain<R>;
  if constexpr (std::is_lvalue_reference_v<R> && IsObjectType<P>::value) {
    PushPointer(L, &v);
    return 1;
  } else if constexpr (IsTuple<P>::value) {
    std::apply([L](const auto&... e) { (Stack<Plain<decltype(e)>>::Push(L, e), ...); }, v);
    return static_cast<int>(std::tuple_size_v<P>);
  } else {
    Stack<P>::Push(L, v);
    return 1;
  }
}

enum class CallKind { Static, Member, SelfRef, SelfPtr };

// Where a converted argument waits for the call: values by value, objects by pointer. One per
// plain argument type (A without references and const).
template <class A>
struct Slot {
  using Got = decltype(Stack<A>::Get(std::declval<lua_State*>(), 0));
  static constexpr bool kRef = std::is_reference_v<Got>;
  using type = std::conditional_t<kRef, std::remove_reference_t<Got>*, Plain<Got>>;
  // Converts the argument at idx when it fits; one look at the script value for numbers.
  static bool Fill(lua_State* L, int idx, type& out) {
    if constexpr (requires(A& v) { Stack<A>::TryGet(L, idx, v); } && !kRef) {
      return Stack<A>::TryGet(L, idx, out);
    } else {
      if (!Stack<A>::Is(L, idx)) return false;
      if constexpr (kRef)
        out = &Stack<A>::Get(L, idx);
      else
        out = Stack<A>::Get(L, idx);
      return true;
    }
  }
  static decltype(auto) Use(type& v) {
    if constexpr (kRef)
      return *v;
    else
      return std::move(v);
  }
};

// The converted arguments of one call, each in its own member (no tuple to instantiate).
template <size_t I, class S>
struct SlotLeaf {
  S value{};
};
template <class Seq, class... P>
struct SlotPack;
template <size_t... I, class... P>
struct SlotPack<std::index_sequence<I...>, P...> : SlotLeaf<I, typename Slot<P>::type>... {};

// What depends on the argument types alone, shared by every callable taking them (P: the plain
// argument types): the overload's type check and the conversion into slots.
template <class... P>
struct ArgList {
  using Seq = std::index_sequence_for<P...>;
  using Slots = SlotPack<Seq, P...>;
  static constexpr int kArgc = static_cast<int>(sizeof...(P));

  static bool Match([[maybe_unused]] lua_State* L, [[maybe_unused]] int first) { return MatchAt(L, first, Seq{}); }
  // Inline into every call when optimising; one shared copy per argument list otherwise.
#ifdef __OPTIMIZE__
  [[gnu::always_inline]]
#endif
  static bool Fill([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, [[maybe_unused]] Slots& slots) {
    return FillAt(L, first, slots, Seq{});
  }

 private:
  template <size_t... I>
  static bool MatchAt([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
    return (Stack<P>::Is(L, first + static_cast<int>(I)) && ...);
  }
  template <size_t... I>
  static bool FillAt([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, [[maybe_unused]] Slots& slots,
                     std::index_sequence<I...>) {
    return (Slot<P>::Fill(L, first + static_cast<int>(I), static_cast<SlotLeaf<I, typename Slot<P>::type>&>(slots).value) &&
            ...);
  }
};

// What Overload::call returns when the arguments do not fit its parameters.
inline constexpr int kNoMatch = -2;

template <class T, CallKind K, class F, class R, class Args>
struct Invoker;

template <class T, CallKind K, class F, class R, class... A>
struct Invoker<T, K, F, R, std::tuple<A...>> {
  using Self = T;
  using Arguments = ArgList<Plain<A>...>;
  static constexpr int kArgc = Arguments::kArgc;
  // The callable is known from its type alone (a function or member given as a template
  // argument, a lambda capturing nothing): calls need no stored copy of it (fn is none).
  static constexpr bool kStateless = std::is_empty_v<F> && std::is_default_constructible_v<F>;

  // Converts and calls: the result count, kNoMatch when an argument does not fit, or -1 with
  // `error` set when the call failed.
  static int Call(lua_State* L, int first, void* self, void* fn, CallError& error) {
    return Run(L, first, self, fn, error);
  }
  // The same for the direct functions: optimised builds take the call inline (the hot path in one
  // piece); unoptimised ones call the overload's own copy rather than compile a second one.
  [[gnu::always_inline]] static int Direct(lua_State* L, int first, void* self, void* fn, CallError& error) {
#ifdef __OPTIMIZE__
    return Run(L, first, self, fn, error);
#else
    return Call(L, first, self, fn, error);
#endif
  }
  [[gnu::always_inline]] static int Run(lua_State* L, int first, void* self, [[maybe_unused]] void* fn,
                                        CallError& error) {
    try {
      typename Arguments::Slots args;
      if (!Arguments::Fill(L, first, args)) return kNoMatch;
      if constexpr (kStateless) {
        F f{};
        return Finish(L, static_cast<T*>(self), f, args, typename Arguments::Seq{});
      } else {
        return Finish(L, static_cast<T*>(self), *static_cast<F*>(fn), args, typename Arguments::Seq{});
      }
    } catch (...) {
      CatchToError(error);
      return -1;
    }
  }

 private:
  template <size_t... I>
  [[gnu::always_inline]] static int Finish([[maybe_unused]] lua_State* L, [[maybe_unused]] T* self, F& f,
                                           [[maybe_unused]] typename Arguments::Slots& args,
                                           std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      Do(self, f, Slot<Plain<A>>::Use(static_cast<SlotLeaf<I, typename Slot<Plain<A>>::type>&>(args).value)...);
      return 0;
    } else {
      return PushResult<R>(L, Do(self, f, Slot<Plain<A>>::Use(static_cast<SlotLeaf<I, typename Slot<Plain<A>>::type>&>(args).value)...));
    }
  }
  template <class... X>
  [[gnu::always_inline]] static decltype(auto) Do([[maybe_unused]] T* self, F& f, X&&... x) {
    if constexpr (K == CallKind::Static)
      return f(std::forward<X>(x)...);
    else if constexpr (K == CallKind::Member)
      return (self->*f)(std::forward<X>(x)...);
    else if constexpr (K == CallKind::SelfRef)
      return f(*self, std::forward<X>(x)...);
    else
      return f(self, std::forward<X>(x)...);
  }
};

// ---- direct calls: one C function per bound callable, its checks and conversions inline ----

// What an overload is for: which direct C function it gets.
enum class Use { Method, Getter, Setter };

// The cold paths of the direct calls (Binder.cpp): each raises the text the general dispatch
// raises in the same case.
int GeneralCall(lua_State* L, const MethodSet* m);  // the overloads one by one, injections included
[[noreturn]] int RaiseInvalidArguments(lua_State* L, const MethodSet* m);
[[noreturn]] int RaiseDestroyed(lua_State* L, const Box* box, const std::string& member);
[[noreturn]] int RaiseText(lua_State* L, const std::string& text);
// After a failed call (n < 0): raises the error, or "invalid value" for a property.
[[noreturn]] int RaiseCallFailure(lua_State* L, const std::string& where, int n, CallError& error);
[[noreturn]] int RaiseImbalance(lua_State* L, const std::string& where, int extra);
// The careful paths of the direct functions of stateless callables, the same for every one of
// them: they run the record's single overload through its call pointer (upvalue 1 the MethodSet
// or Property; called inside the direct function's HostCall).
int CarefulMethod(lua_State* L);
int CarefulAccessor(lua_State* L, bool setter);

inline int Balanced(lua_State* L, const Runtime* rt, const std::string& where, int expected, int n) {
  if (rt->checkStack && lua_gettop(L) != expected) [[unlikely]]
    return RaiseImbalance(L, where, lua_gettop(L) - expected);
  return n;
}

// The object at 1 as a T for a lean path: none when it is not one, or destroyed.
template <class T>
[[gnu::always_inline]] inline void* LeanSelf(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (!box || !box->cls || box->dead()) [[unlikely]]
    return nullptr;
  return box->cls->type == &typeid(T) ? box->ptr : Upcast(box, typeid(T));
}

// The lean path of a direct method or accessor with a stateless callable, taken while nothing
// asks for care (carefulCalls): the argument count (methods), the object and the arguments
// checked inline, the callable called with no look at the record. -1 when something does not
// fit: the careful path then checks again and raises its text. Raises itself only when the call
// failed.
template <class Inv, CallKind K, bool kCountArgs>
[[gnu::always_inline]] inline int Lean(lua_State* L) {
  constexpr int kFirst = K == CallKind::Static ? 1 : 2;
  if constexpr (kCountArgs)
    if (lua_gettop(L) != kFirst - 1 + Inv::kArgc) [[unlikely]]
      return -1;
  void* self = nullptr;
  if constexpr (K != CallKind::Static) {
    self = LeanSelf<typename Inv::Self>(L);
    if (!self) [[unlikely]]
      return -1;
  }
  int n;
  {
    CallError error;
    n = Inv::Direct(L, kFirst, self, nullptr, error);
    if (n == -1) [[unlikely]] {
      const std::string& qualified = kCountArgs
                                         ? static_cast<const MethodSet*>(lua_touserdata(L, lua_upvalueindex(1)))->qualified
                                         : static_cast<const Property*>(lua_touserdata(L, lua_upvalueindex(1)))->qualified;
      return RaiseCallFailure(L, qualified, n, error);
    }
  }
  return n < 0 ? -1 : n;  // kNoMatch: an argument does not fit, nothing was called
}

// The care count of the direct methods of one stateless callable type (see carefulCalls).
template <class Inv>
inline std::atomic<int> carefulOf{0};

template <class Inv, CallKind K>
[[gnu::always_inline]] inline int DirectMethod(lua_State* L) {
  HostCall host;
  if constexpr (Inv::kStateless) {
    if ((carefulCalls.load(std::memory_order_relaxed) | carefulOf<Inv>.load(std::memory_order_relaxed)) == 0)
        [[likely]]
      if (int n = Lean<Inv, K, true>(L); n >= 0) [[likely]]
        return n;
    return CarefulMethod(L);
  } else {
    const auto* m = static_cast<const MethodSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (m->injected != LUA_NOREF || m->overloads.size() != 1) [[unlikely]]
      return GeneralCall(L, m);
    const int top = lua_gettop(L);
    void* self = nullptr;
    int first = 1;
    if constexpr (K != CallKind::Static) {
      Box* box = ToBox(L, 1);
      self = box ? Upcast(box, *m->cls->type) : nullptr;
      if (!self) [[unlikely]]
        return RaiseInvalidArguments(L, m);
      if (box->dead()) [[unlikely]]
        return RaiseDestroyed(L, box, m->name);
      first = 2;
    }
    if (top - (first - 1) != Inv::kArgc) [[unlikely]]
      return RaiseInvalidArguments(L, m);
    int n;
    {
      CallError error;
      n = Inv::Direct(L, first, self, m->overloads.front().fn.get(), error);
      if (n == kNoMatch) [[unlikely]]
        return RaiseInvalidArguments(L, m);
      if (n < 0) [[unlikely]]
        return RaiseCallFailure(L, m->qualified, n, error);
    }
    return Balanced(L, m->rt, m->qualified, top + n, n);
  }
}

// A property accessor: get(obj) / set(obj, value) for instances, get() / set(value) for statics.
template <class Inv, CallKind K, Use U>
[[gnu::always_inline]] inline int DirectAccessor(lua_State* L) {
  HostCall host;
  if constexpr (Inv::kStateless) {
    if (carefulCalls.load(std::memory_order_relaxed) == 0) [[likely]]
      if (int n = Lean<Inv, K, false>(L); n >= 0) [[likely]]
        return n;
    return CarefulAccessor(L, U == Use::Setter);
  } else {
    const auto* p = static_cast<const Property*>(lua_touserdata(L, lua_upvalueindex(1)));
    constexpr bool kInstance = K != CallKind::Static;
    // The member lookup calls an accessor with exactly its arguments (the object, the value); the
    // results are the values pushed above what it was called with.
    const int top = p->rt->checkStack ? lua_gettop(L) : 0;
    void* self = nullptr;
    if constexpr (kInstance) {
      Box* box = ToBox(L, 1);
      self = box ? Upcast(box, *p->cls->type) : nullptr;
      if (!self) [[unlikely]]
        return RaiseText(L, "invalid arguments to method: " + p->qualified);
      if (box->dead()) [[unlikely]]
        return RaiseDestroyed(L, box, p->name);
    }
    const Overload& o = U == Use::Setter ? p->set : p->get;
    int n;
    {
      CallError error;
      n = Inv::Direct(L, kInstance ? 2 : 1, self, o.fn.get(), error);
      if (n == kNoMatch && U == Use::Setter) [[unlikely]]
        return RaiseText(L, "invalid value for property: " + p->qualified);
      if (n < 0) [[unlikely]]
        return RaiseCallFailure(L, p->qualified, n, error);
    }
    return Balanced(L, p->rt, p->qualified, top + n, n);
  }
}

// A stored callable's copy, deleted through one shared kind of control block.
template <class F>
void DeleteCallable(void* p) {
  delete static_cast<F*>(p);
}

// The overload record of one bound callable: its direct function, its shared type check and
// call, and a stored copy of the callable unless it is stateless.
template <class Inv, Use U, CallKind K, class F>
Overload MakeOverload(F&& f) {
  Overload o;
  o.argc = Inv::kArgc;
  o.match = &Inv::Arguments::Match;
  o.call = &Inv::Call;
  if constexpr (U == Use::Method)
    o.direct = GuardedFunction::Of<&DirectMethod<Inv, K>>();
  else
    o.direct = GuardedFunction::Of<&DirectAccessor<Inv, K, U>>();
  if constexpr (Inv::kStateless) {
    if constexpr (U == Use::Method) o.careful = &carefulOf<Inv>;
  } else {
    using S = std::decay_t<F>;
    o.fn = std::shared_ptr<void>(static_cast<void*>(new S(std::forward<F>(f))), &DeleteCallable<S>);
  }
  return o;
}

// The overload for an instance member: a member function pointer, or a callable whose first
// parameter is the object (T&, const T& or T*).
template <class T, Use U = Use::Method, class F>
Overload InstanceOverload(F f) {
  if constexpr (std::is_member_function_pointer_v<F>) {
    using S = MemberSig<F>;
    return MakeOverload<Invoker<T, CallKind::Member, F, typename S::Ret, typename S::Args>, U, CallKind::Member>(
        std::move(f));
  } else {
    using S = CallableSig<F>;
    using Self = std::tuple_element_t<0, typename S::Args>;
    using Rest = typename TupleTail<typename S::Args>::type;
    if constexpr (std::is_pointer_v<std::remove_reference_t<Self>>) {
      static_assert(std::is_convertible_v<T*, Self>, "the first parameter must take the object");
      return MakeOverload<Invoker<T, CallKind::SelfPtr, F, typename S::Ret, Rest>, U, CallKind::SelfPtr>(std::move(f));
    } else {
      static_assert(std::is_convertible_v<T&, Self>, "the first parameter must take the object");
      return MakeOverload<Invoker<T, CallKind::SelfRef, F, typename S::Ret, Rest>, U, CallKind::SelfRef>(std::move(f));
    }
  }
}

template <Use U = Use::Method, class F>
Overload StaticOverload(F f) {
  using S = CallableSig<F>;
  return MakeOverload<Invoker<void, CallKind::Static, F, typename S::Ret, typename S::Args>, U, CallKind::Static>(
      std::move(f));
}

template <class D>
struct CallbackSig;
template <class... A>
struct CallbackSig<engine::Delegate<A...>> {
  static constexpr bool kMulticast = true;
  using Invoke = void (*)(engine::Delegate<A...>&, A...);
  static void Call(engine::Delegate<A...>& d, A... a) { d.Invoke(a...); }
};
template <class R, class... A>
struct CallbackSig<std::function<R(A...)>> {
  static constexpr bool kMulticast = false;
  static R Call(std::function<R(A...)>& f, A... a) {
    if (!f) throw std::runtime_error("the callback is empty");
    return f(a...);
  }
};

// Script-side operators of multicast handler values: d + f, f + d, d - f.
template <class D>
int DelegateAdd(lua_State* L);
template <class D>
int DelegateSub(lua_State* L);

}  // namespace detail

enum class Access { ReadWrite, ReadOnly, WriteOnly };

template <class T>
class ClassBuilder;
template <class E>
class EnumBuilder;

class Binder {
 public:
  explicit Binder(State& state);
  ~Binder();
  Binder(const Binder&) = delete;
  Binder& operator=(const Binder&) = delete;

  // Enters the table `name` inside the current namespace (the global table at first), making it if missing.
  Binder& BeginNamespace(const std::string& name);
  Binder& EndNamespace();
  // "Brennic.TCP." inside Brennic.TCP, "" at the global level.
  const std::string& prefix() const { return prefixes_.back(); }
  lua_State* L() const { return L_; }
  State& state() const { return state_; }

  // A class T (deriving from the registered class Base, when given).
  template <class T, class Base = void>
  ClassBuilder<T> Class(const std::string& name);
  // An enumeration: a table of named numbers.
  template <class E>
  EnumBuilder<E> Enum(const std::string& name);
  // A handler type (engine::Delegate<A...> or std::function<R(A...)>): scripts pass functions where
  // it is expected, read handler fields as values that support d + f / d - f, call them as d(...),
  // and make one from a function with Name(f) or Name.New(f). Handler types that are the same C++
  // type under several names (a text handler of the TCP client and of the HTTP client) share one
  // class table; the later names are aliases of the first.
  template <class D>
  void Callback(const std::string& name);
  // A class registered on first use, by a script reading it from its namespace table or by the
  // host handing one of its objects to a script: configure(ClassBuilder<T>&) adds its members
  // then. Only inside a namespace table (not the global table). Base, when given, must be
  // registered by the time the class is.
  template <class T, class Base = void, class Configure>
  void Lazy(const std::string& name, Configure configure);
  // Puts the class table of an already registered type under `name` in the current namespace.
  void Alias(const std::type_info& type, const std::string& name);

  // ---- used by the builders ----
  detail::ClassInfo* NewClass(const std::string& name, const std::type_info& type, const std::type_info* base,
                              bool engineObject, bool polymorphic);
  void AddMethod(detail::ClassInfo* cls, const std::string& name, bool instance, bool ctor, detail::Overload o);
  void AddProperty(detail::ClassInfo* cls, const std::string& name, bool instance, detail::Overload getter,
                   detail::Overload setter, Access access);
  void AddConstant(detail::ClassInfo* cls, const std::string& name, const std::function<void(lua_State*)>& push);
  void SetMetamethod(detail::ClassInfo* cls, const char* event, lua_CFunction f);
  // Makes an instance method also the metamethod `event` of instances.
  void AliasMetamethod(detail::ClassInfo* cls, const char* event, const std::string& method);
  // Makes the class table callable: Name(...) runs its New.
  void CallableTable(detail::ClassInfo* cls);
  void SealTable(detail::ClassInfo* cls);  // no new keys on the class table (enumerations)
  // Lets host "object" values (std::any) holding a T*, shared_ptr<T> or Ref<T> reach scripts.
  template <class T>
  void AddAnyPushers();
  // Makes missing keys of the current namespace table look for lazy classes.
  void InstallLazyLookup();
  detail::Runtime& runtime() const { return *rt_; }

 private:
  State& state_;
  lua_State* L_;
  detail::Runtime* rt_;
  std::vector<int> namespaces_;  // registry references; the global table first
  std::vector<std::string> prefixes_;
  std::vector<std::string> path_;  // the namespace names below the global table
};

template <class T>
class ClassBuilder {
 public:
  ClassBuilder(Binder& b, detail::ClassInfo* cls) : b_(b), cls_(cls) {}

  // An instance method: a member function pointer or a callable taking the object first.
  template <class F>
  ClassBuilder& Method(const std::string& name, F f) {
    b_.AddMethod(cls_, name, true, false, detail::InstanceOverload<T>(std::move(f)));
    return *this;
  }
  template <class F>
  ClassBuilder& Static(const std::string& name, F f) {
    b_.AddMethod(cls_, name, false, false, detail::StaticOverload(std::move(f)));
    return *this;
  }
  // The same with the function (or member function) known at compile time: the leanest call,
  // checks and errors as above. Method<&T::Bump>("Bump"), Static<&T::Add>("Add").
  template <auto F>
  ClassBuilder& Method(const std::string& name) {
    return Method(name, detail::Fixed<F>{});
  }
  template <auto F>
  ClassBuilder& Static(const std::string& name) {
    return Static(name, detail::Fixed<F>{});
  }
  // A hand-written binding taking any arguments (self first for instance methods). It must leave
  // its arguments in place and push exactly the results it returns. Its C++ exceptions become
  // script errors "Q.name: what()" (the method's dispatch guards it).
  ClassBuilder& RawMethod(const std::string& name, lua_CFunction f) { return Raw(name, true, f); }
  ClassBuilder& RawStatic(const std::string& name, lua_CFunction f) { return Raw(name, false, f); }

  // New(A...) making a script-owned T.
  template <class... A>
  ClassBuilder& Constructor() {
    return Factory([](A... a) { return std::make_shared<T>(std::forward<A>(a)...); });
  }
  // New(...) from a callable returning the new object (a shared_ptr, a pointer or a value).
  template <class F>
  ClassBuilder& Factory(F f) {
    b_.AddMethod(cls_, "New", false, true, detail::StaticOverload(std::move(f)));
    return *this;
  }

  template <class V>
  ClassBuilder& Field(const std::string& name, V T::*member, Access access = Access::ReadWrite) {
    return Property(
        name, [member](T& self) -> V& { return self.*member; },
        [member](T& self, V v) { self.*member = std::move(v); }, access);
  }
  // The same with the member known at compile time: Field<&T::value>("value").
  template <auto M>
  ClassBuilder& Field(const std::string& name, Access access = Access::ReadWrite) {
    using F = detail::FieldOf<M>;
    return Property(name, typename F::Get{}, typename F::Set{}, access);
  }
  template <class G, class S>
  ClassBuilder& Property(const std::string& name, G getter, S setter, Access access = Access::ReadWrite) {
    b_.AddProperty(cls_, name, true,
                   access == Access::WriteOnly ? detail::Overload{} : detail::InstanceOverload<T, detail::Use::Getter>(getter),
                   access == Access::ReadOnly ? detail::Overload{} : detail::InstanceOverload<T, detail::Use::Setter>(setter),
                   access);
    return *this;
  }
  // The fields of T's field table (engine/core/FieldTable.h), in its order: a data member as Field,
  // a getter and setter as Property; the same direct accessors as binding them one by one.
  ClassBuilder& FieldsFrom() {
    TableFields fields{*this};
    engine::FieldTable<T>::Visit(fields);
    return *this;
  }
  template <class G>
  ClassBuilder& Getter(const std::string& name, G getter) {
    b_.AddProperty(cls_, name, true, detail::InstanceOverload<T, detail::Use::Getter>(std::move(getter)), {},
                   Access::ReadOnly);
    return *this;
  }
  template <class S>
  ClassBuilder& Setter(const std::string& name, S setter) {
    b_.AddProperty(cls_, name, true, {}, detail::InstanceOverload<T, detail::Use::Setter>(std::move(setter)),
                   Access::WriteOnly);
    return *this;
  }

  template <class V>
  ClassBuilder& StaticField(const std::string& name, V* variable, Access access = Access::ReadWrite) {
    return StaticProperty(
        name, [variable]() -> V& { return *variable; }, [variable](V v) { *variable = std::move(v); }, access);
  }
  template <class G, class S>
  ClassBuilder& StaticProperty(const std::string& name, G getter, S setter, Access access = Access::ReadWrite) {
    b_.AddProperty(cls_, name, false,
                   access == Access::WriteOnly ? detail::Overload{} : detail::StaticOverload<detail::Use::Getter>(getter),
                   access == Access::ReadOnly ? detail::Overload{} : detail::StaticOverload<detail::Use::Setter>(setter),
                   access);
    return *this;
  }
  template <class G>
  ClassBuilder& StaticGetter(const std::string& name, G getter) {
    b_.AddProperty(cls_, name, false, detail::StaticOverload<detail::Use::Getter>(std::move(getter)), {},
                   Access::ReadOnly);
    return *this;
  }
  template <class S>
  ClassBuilder& StaticSetter(const std::string& name, S setter) {
    b_.AddProperty(cls_, name, false, {}, detail::StaticOverload<detail::Use::Setter>(std::move(setter)),
                   Access::WriteOnly);
    return *this;
  }
  // A fixed value in the class table.
  template <class V>
  ClassBuilder& Constant(const std::string& name, V value) {
    b_.AddConstant(cls_, name, [value](lua_State* L) { Stack<Plain<V>>::Push(L, value); });
    return *this;
  }
  // Metamethods and indexers are called by scripts directly: a function given here that runs host
  // code must count itself with a detail::HostCall first (see Function.h), as this layer's own do.
  // Both run guarded (Protected.h): a C++ exception becomes a script error with its text.
  ClassBuilder& Metamethod(const char* event, lua_CFunction f) {
    b_.SetMetamethod(cls_, event, f);
    return *this;
  }
  // Numeric keys on instances (obj[i], obj[i] = v); either may be none.
  ClassBuilder& Indexer(lua_CFunction get, lua_CFunction set) {
    cls_->indexGet = get;
    cls_->indexSet = set;
    return *this;
  }

  detail::ClassInfo* info() const { return cls_; }

 private:
  // What a field table calls, forwarded to this builder (the file's value type V is not needed here).
  struct TableFields {
    ClassBuilder& c;
    template <class V, class B>
    void Field(const std::string& name, V B::*member) {
      static_assert(std::is_base_of_v<B, T>, "the member must belong to the class or a base of it");
      c.Field(name, static_cast<V T::*>(member));
    }
    // The same with the member known at compile time (f.template Field<&S::speed>("speed")): the
    // accessors take the lean path of Field<&T::m>.
    template <auto M>
    void Field(const std::string& name) {
      c.template Field<M>(name);
    }
    template <class V, class G, class S>
    void Property(const std::string& name, G getter, S setter) {
      c.Property(name, std::move(getter), std::move(setter));
    }
    // The same with the member functions known at compile time: lean accessors.
    template <class V, auto G, auto S>
    void Property(const std::string& name) {
      c.Property(name, detail::Fixed<G>{}, detail::Fixed<S>{});
    }
  };
  ClassBuilder& Raw(const std::string& name, bool instance, lua_CFunction f) {
    detail::Overload o;
    o.argc = -1;
    o.raw = f;
    b_.AddMethod(cls_, name, instance, false, std::move(o));
    return *this;
  }
  Binder& b_;
  detail::ClassInfo* cls_;
};

template <class E>
class EnumBuilder {
 public:
  EnumBuilder(Binder& b, detail::ClassInfo* cls) : b_(b), cls_(cls) {}
  EnumBuilder& Value(const std::string& name, E v) {
    values_.push_back(v);
    b_.AddConstant(cls_, name, [v](lua_State* L) { Stack<E>::Push(L, v); });
    return *this;
  }
  ~EnumBuilder() {
    // IntToEnum(n): the member with that number; anything else is not one of ours.
    auto values = values_;
    b_.AddMethod(cls_, "IntToEnum", false, false, detail::StaticOverload([values](int n) {
                   for (E v : values)
                     if (static_cast<int>(v) == n) return v;
                   throw std::invalid_argument("no member with the number " + std::to_string(n));
                 }));
    b_.SealTable(cls_);
  }
  EnumBuilder(const EnumBuilder&) = delete;

 private:
  Binder& b_;
  detail::ClassInfo* cls_;
  std::vector<E> values_;
};

template <class T, class Base>
ClassBuilder<T> Binder::Class(const std::string& name) {
  const std::type_info* base = nullptr;
  if constexpr (!std::is_void_v<Base>) {
    static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
    base = &typeid(Base);
  }
  detail::ClassInfo* cls =
      NewClass(name, typeid(T), base, std::is_base_of_v<Object, T>, std::is_polymorphic_v<T>);
  if constexpr (!std::is_void_v<Base>) {
    cls->toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    if constexpr (std::is_polymorphic_v<Base>)
      cls->fromBase = [](void* p) -> void* { return dynamic_cast<T*>(static_cast<Base*>(p)); };
    else
      cls->fromBase = [](void* p) -> void* { return static_cast<T*>(static_cast<Base*>(p)); };
  }
  cls->toAny = [](const detail::Box& b) -> std::any {
    T* p = static_cast<T*>(detail::Upcast(&b, typeid(T)));
    if constexpr (std::is_base_of_v<Object, T>) return Ref<T>(b.dead() ? nullptr : p);
    if (b.keep) return std::shared_ptr<T>(b.keep, p);
    return p;
  };
  AddAnyPushers<T>();
  return ClassBuilder<T>(*this, cls);
}

template <class T>
void Binder::AddAnyPushers() {
  // Host "object" values holding this class push as it.
  auto& pushers = rt_->anyPushers;
  pushers[typeid(T*)] = [](lua_State* L, const std::any& a) { Stack<T*>::Push(L, std::any_cast<T*>(a)); };
  pushers[typeid(std::shared_ptr<T>)] = [](lua_State* L, const std::any& a) {
    Stack<std::shared_ptr<T>>::Push(L, std::any_cast<const std::shared_ptr<T>&>(a));
  };
  if constexpr (std::is_base_of_v<Object, T>)
    pushers[typeid(Ref<T>)] = [](lua_State* L, const std::any& a) {
      Stack<Ref<T>>::Push(L, std::any_cast<const Ref<T>&>(a));
    };
}

template <class E>
EnumBuilder<E> Binder::Enum(const std::string& name) {
  static_assert(std::is_enum_v<E>);
  detail::ClassInfo* cls = NewClass(name, typeid(E), nullptr, false, false);
  return EnumBuilder<E>(*this, cls);
}

template <class D>
void Binder::Callback(const std::string& name) {
  using Sig = detail::CallbackSig<D>;
  if (rt_->Find(typeid(D))) return Alias(typeid(D), name);
  ClassBuilder<D> c = Class<D>(name);
  c.info()->callback = true;
  c.Method("Invoke", &Sig::Call);
  c.Factory([](D d) { return d; });
  AliasMetamethod(c.info(), "__call", "Invoke");  // d(...) invokes
  if constexpr (Sig::kMulticast) {
    c.Metamethod("__add", &detail::DelegateAdd<D>);
    c.Metamethod("__sub", &detail::DelegateSub<D>);
  }
  CallableTable(c.info());
}

template <class T, class Base, class Configure>
void Binder::Lazy(const std::string& name, Configure configure) {
  if (path_.empty()) throw std::logic_error("lazy classes live inside a namespace table: " + name);
  std::string qualified = prefix() + name;
  State* state = &state_;
  std::vector<std::string> where = path_;
  rt_->lazyByName[qualified] = [state, where, name, configure]() mutable {
    Binder b(*state);
    for (const auto& n : where) b.BeginNamespace(n);
    ClassBuilder<T> c = b.template Class<T, Base>(name);
    configure(c);
  };
  rt_->lazyByType[typeid(T)] = qualified;
  AddAnyPushers<T>();
  InstallLazyLookup();
}

namespace detail {

// d + f (or f + d) adds the function; d + e adds the handlers of e, as one entry, after d's.
template <class D>
int DelegateAdd(lua_State* L) {
  HostCall host;
  int di = BoxedPointer<D>(L, 1) ? 1 : 2;
  int oi = 3 - di;
  D* d = BoxedPointer<D>(L, di);
  D* other = BoxedPointer<D>(L, oi);
  if (!d || (!lua_isfunction(L, oi) && !other)) {
    lua_pushstring(L, "a handler can only be combined with a function or a handler");
    return lua_error(L);
  }
  return Guard(L, [&] {
    auto sum = std::make_shared<D>(*d);
    if (other)
      AddHandlers(*sum, *other);
    else
      AddScriptFunction(*sum, L, oi);
    Stack<std::shared_ptr<D>>::Push(L, sum);
    return 1;
  });
}

template <class D>
int DelegateSub(lua_State* L) {
  HostCall host;
  D* d = BoxedPointer<D>(L, 1);
  if (!d || !lua_isfunction(L, 2)) {
    lua_pushstring(L, "a function can only be removed from a handler");
    return lua_error(L);
  }
  return Guard(L, [&] {
    auto rest = std::make_shared<D>(*d);
    rest->RemoveKey(FunctionKey(L, 2));
    Stack<std::shared_ptr<D>>::Push(L, rest);
    return 1;
  });
}

}  // namespace detail
}  // namespace engine::lua
