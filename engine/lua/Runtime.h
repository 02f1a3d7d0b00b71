// The binding layer's bookkeeping inside one interpreter state: the registered classes, their
// methods and properties, and the userdata ("box") through which a script holds a host object.
// Binding code uses it through Stack.h and Binder.h; nothing outside engine/lua needs it.
#pragma once
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/Lua.h"
#include "engine/lua/Protected.h"

namespace engine::lua {

class State;

// What outlives the state (function handles, callback wrappers, script tasks) looks here first:
// L is none once the state is closed.
struct StateLife {
  lua_State* L = nullptr;
  std::thread::id mainThread;
  const void* mainThreadMark = nullptr;  // ThreadMark() on the main thread: a test without a call
  int errorHandler = LUA_NOREF;  // registry reference of the function that adds the stack to errors
};

// An address that differs from thread to thread and costs no call to take (the per-frame calls
// check their thread with it).
inline thread_local char threadMarkByte;
inline const void* ThreadMark() { return &threadMarkByte; }

namespace detail {

struct ClassInfo;

// Marks the userdata that are boxes: the first word of every box points at it.
extern const char kBoxTag;

// The userdata behind every host object a script holds.
struct Box {
  const void* tag = &kBoxTag;
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;                // a pointer of cls's C++ type
  std::shared_ptr<ObjectLife> life;   // engine objects: their liveness record
  std::shared_ptr<void> keep;         // objects whose ownership the script shares
  bool dead() const { return life && !life->object; }
  const void* identity() const { return life ? static_cast<const void*>(life.get()) : ptr; }
};

struct ClassInfo {
  std::string name;       // "TcpClient"
  std::string qualified;  // "Brennic.TCP.TcpClient"
  const std::type_info* type = &typeid(void);
  const ClassInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;    // a pointer of this type to one of base's
  void* (*fromBase)(void*) = nullptr;  // base's pointer to this type's, for an object known to be one
  bool engineObject = false;
  bool polymorphic = false;
  // Registry references.
  int metatable = LUA_NOREF;  // of instances
  int table = LUA_NOREF;      // the class table in its namespace
  int methods = LUA_NOREF, getters = LUA_NOREF, setters = LUA_NOREF;
  int staticGetters = LUA_NOREF, staticSetters = LUA_NOREF;
  // Instances as arrays: numeric keys (optional).
  lua_CFunction indexGet = nullptr;
  lua_CFunction indexSet = nullptr;
  bool indexAnyKey = false;  // the indexers take every key a member lookup misses (dictionaries)
  bool callback = false;     // a handler type (Binder::Callback)
  bool nullMarker = false;   // the class of System.Null: equal to destroyed objects and to itself
  // The box's object as a std::any (for host "object" values that come back from scripts).
  std::any (*toAny)(const Box&) = nullptr;
  // The instance members registered on this class itself (its methods, getters and setters
  // tables also hold copies of its bases' members, so that a lookup is one table access).
  std::unordered_set<std::string> ownMethods, ownProperties;
  bool hasDerived = false;  // a registered class derives from this one
};

// A failure inside a bound call, raised as a script error once the C++ frames are left.
struct CallError {
  std::string text;
  bool fromScript = false;  // a script error that came back through host code: raised as it is
};

struct Overload {
  int argc = 0;  // arguments after self; -1: the raw function takes any
  bool (*match)(lua_State*, int first) = nullptr;
  int (*call)(lua_State*, int first, void* self, void* fn, CallError& error) = nullptr;
  lua_CFunction raw = nullptr;
  std::shared_ptr<void> fn;
  // The same call as a C function of its own, made at compile time for the overload's use (a
  // method, a getter or a setter: upvalue 1 is its MethodSet or Property); it checks and converts
  // inline and goes to the general dispatch only when the method has more than one overload or an
  // injection. None for raw functions.
  GuardedFunction direct;
  // The care count of the direct function's callable type (none unless it is stateless).
  std::atomic<int>* careful = nullptr;
};

struct Runtime;

// How a script function injected into a bound method runs (see Injection.h).
enum class InjectionKind { Before = 1, After = 2, Replace = 3, Wrap = 4 };

struct MethodSet {
  Runtime* rt = nullptr;
  const ClassInfo* cls = nullptr;
  std::string name;
  std::string qualified;  // "Brennic.TCP.TcpClient.send"
  bool instance = false;
  bool ctor = false;
  std::vector<Overload> overloads;
  // A script function injected into the method (registry references; LUA_NOREF when none) and the
  // function that runs the host method itself, bypassing the injection (Wrap hands it over).
  int injected = LUA_NOREF;
  int original = LUA_NOREF;
  InjectionKind injection = InjectionKind::Replace;
};

struct Property {
  Runtime* rt = nullptr;
  const ClassInfo* cls = nullptr;
  std::string name;
  std::string qualified;
  bool instance = false;
  Overload get;  // no arguments, pushes the value
  Overload set;  // one argument: the new value
};

// The direct calls whose callable is known at compile time (a stateless functor, Static<&F>,
// Method<&M>) run without reading their method record while nothing asks them for care. What
// asks: a state checking the stack balance of bound calls (this count, for every call), and an
// injected method (a count per callable type, beside its direct function: Overload::careful).
// Overloads added later need none: the lean path calls the first overload only when its count
// and kinds fit, which is what the dispatch would choose, and hands every other call to it. Each
// runtime keeps its shares (Runtime::AddCareful) and gives them back when it goes.
inline std::atomic<int> carefulCalls{0};

struct Runtime;
// The runtime a thread asked for last, with the main thread of its state.
struct LastRuntime {
  lua_State* L;
  Runtime* rt;
};

struct Runtime {
  State* state = nullptr;
  lua_State* L = nullptr;
  std::shared_ptr<StateLife> life;
  bool checkStack = false;  // set through SetCheckStack
  std::unordered_map<std::atomic<int>*, int> carefulShares;  // what this runtime added to each count

  std::unordered_map<std::type_index, ClassInfo*> byType;
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<MethodSet>> methodSets;
  std::unordered_map<std::string, MethodSet*> methodIndex;  // "Q.name" (static) / "Q:name" (instance)
  std::vector<std::unique_ptr<Property>> properties;
  std::unordered_map<std::type_index, int> valueMetatables;  // Vector3 & co.
  // Pushes a host "object" value holding one type (a plain pointer: one per registered class).
  using AnyPusher = void (*)(lua_State*, const std::any&);
  std::unordered_map<std::type_index, AnyPusher> anyPushers;

  // Classes registered on first use: by qualified name (a script reads it) and by type (the host
  // pushes one). Each entry runs once and is then forgotten.
  std::unordered_map<std::string, std::function<void()>> lazyByName;
  std::unordered_map<std::type_index, std::string> lazyByType;
  // Registers the lazy class `qualified` now; false when there is none under that name.
  bool RegisterLazy(const std::string& qualified);

  int objectCache = LUA_NOREF;  // weak-valued: object key -> box
  int boot = LUA_NOREF;         // the Lua-side factories of index functions
  int eq = LUA_NOREF, tostring = LUA_NOREF, gc = LUA_NOREF;
  // Methods every class without a registered base falls back to (GetType, Equals, ToString once
  // the language library is registered; empty before).
  int objectMethods = LUA_NOREF;

  Runtime() = default;
  ~Runtime() {
    for (auto& [count, share] : carefulShares) count->fetch_sub(share, std::memory_order_relaxed);
    Forget();
  }
  void AddCareful(std::atomic<int>* count, int delta) {
    if (!count) return;
    carefulShares[count] += delta;
    count->fetch_add(delta, std::memory_order_relaxed);
  }
  void SetCheckStack(bool on) {
    if (on != checkStack) AddCareful(&carefulCalls, on ? 1 : -1);
    checkStack = on;
  }
  // The state is closed: Of no longer answers from memory for it.
  void Forget() {
    if (lastRuntime.rt == this) lastRuntime = LastRuntime{nullptr, nullptr};
  }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime of L's state: the one this thread asked for last when L is its main thread,
  // otherwise looked up in L's registry.
  static Runtime* Of(lua_State* L) {
    const LastRuntime& last = lastRuntime;
    if (last.L == L && last.L) return last.rt;
    return OfSlow(L);
  }
  // The registered class of a type: first by the type's address in a small cache (no hashing of
  // its name), then by type.
  const ClassInfo* Find(const std::type_info& type) const {
    FoundClass& slot = findCache[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % kFindCache];
    if (slot.type == &type) return slot.cls;
    auto it = byType.find(type);
    if (it == byType.end()) return nullptr;
    slot = {&type, it->second};
    return it->second;
  }

 private:
  static Runtime* OfSlow(lua_State* L);
  static inline thread_local LastRuntime lastRuntime;
  friend void InstallRuntime(lua_State* L, Runtime* rt);
  struct FoundClass {
    const std::type_info* type = nullptr;
    const ClassInfo* cls = nullptr;
  };
  static constexpr std::size_t kFindCache = 64;
  mutable FoundClass findCache[kFindCache];  // classes are never unregistered: entries stay true
};

void InstallRuntime(lua_State* L, Runtime* rt);

// Runs a method's host overloads for the arguments on the stack, bypassing any injection; its
// upvalue 1 is the MethodSet (a light userdata).
int CallOriginal(lua_State* L);

// The box at idx, or none when the value is not one of ours. Only our code writes userdata
// memory (scripts cannot), so a userdata of a box's size starting with the tag is a box. (Box
// metatables also hold the tag in slot 1 and their ClassInfo in slot 2.)
inline Box* ToBox(lua_State* L, int idx) {
  // A light userdata also gives a pointer here, but its length reads 0: it is never looked into.
  auto* b = static_cast<Box*>(lua_touserdata(L, idx));
  if (!b || lua_objlen(L, idx) != sizeof(Box)) return nullptr;
  return b->tag == &kBoxTag ? b : nullptr;
}

// The box's object as a pointer to `target` (a registered class it is or derives from), or none.
inline void* Upcast(const Box* b, const std::type_info& target) {
  void* p = b->ptr;
  for (const ClassInfo* c = b->cls; c; c = c->base) {
    if (*c->type == target) return p;
    if (!c->base) break;
    p = c->toBase(p);
  }
  return nullptr;
}

// Pushes a host object. dynamicType: the object's most derived type when known; keep: shared
// ownership (none: the host keeps the object alive, or it is an engine object with a liveness record).
// Throws std::runtime_error when no registered class fits.
void PushObject(lua_State* L, const std::type_info& staticType, void* ptr, const std::type_info* dynamicType,
                Object* engineObject, std::shared_ptr<void> keep);

// The text scripts see for a destroyed object: "attempt to use a destroyed GameObject (GameObject.name)".
std::string DestroyedText(const Box* box, const std::string& member);

// Rethrows the interpreter's own errors unwinding through host frames; any C++ exception becomes
// the call's error. Call only from inside a catch block.
void CatchToError(CallError& error);

// Runs part of a C function's body (returning its result count) so that a C++ exception becomes a
// script error raised from there. Every C function given to scripts is guarded as a whole by
// Protected.h; this narrows the scope, e.g. to after a detail::HostCall or argument checks.
template <class Body>
int Guard(lua_State* L, Body&& body) {
  int n;
  {
    CallError error;
    try {
      n = body();
    } catch (...) {
      CatchToError(error);
      n = -1;
    }
    if (n < 0) lua_pushlstring(L, error.text.data(), error.text.size());
  }
  return n < 0 ? lua_error(L) : n;
}

}  // namespace detail
}  // namespace engine::lua
