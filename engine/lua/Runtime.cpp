/*
 * Carries host objects and values between C++ and one interpreter state. InstallRuntime stores the
 * Runtime's address in the registry, and later pushes reach the classes, metatables and converters
 * through it. PushObject finds the class, registering a lazy one if need be, then reuses or builds
 * a box; small values become plain number tables, and std::any picks a conversion by the type it
 * holds. InstallRuntime must come before PushObject, which throws without a runtime, whereas value
 * tables then simply go without a metatable.
 */
#include "engine/lua/Runtime.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/Callbacks.h"
#include "engine/lua/Function.h"
#include "engine/lua/ScriptError.h"
#include "engine/lua/Stack.h"
#include "engine/lua/ValueTypes.h"

namespace engine::lua {
namespace detail {

// Both bytes serve by address alone, which no other object in the process shares; their value is
// not read.
const char kBoxTag = 0;
static const char kRuntimeKey = 0;

Runtime* Runtime::OfSlow(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kRuntimeKey));
  // In a state without a runtime this pushes nil, for which lua_touserdata gives null, so the
  // caller gets null.
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* rt = static_cast<Runtime*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  // Only the main thread of a state is remembered: a coroutine's address may be reused by a
  // coroutine of another state, the main thread's not while its runtime lives.
  if (rt && rt->L == L) lastRuntime = LastRuntime{L, rt};
  return rt;
}


bool Runtime::RegisterLazy(const std::string& qualified) {
  auto it = lazyByName.find(qualified);
  if (it == lazyByName.end()) return false;
  // The entry is taken out before it runs, so a registration that asks for the same name again
  // gets false instead of recursing, and one that adds lazy classes cannot invalidate an iterator
  // still in use.
  std::function<void()> run = std::move(it->second);
  lazyByName.erase(it);
  for (auto t = lazyByType.begin(); t != lazyByType.end(); ++t)
    if (t->second == qualified) {
      lazyByType.erase(t);
      break;
    }
  run();
  return true;
}

void InstallRuntime(lua_State* L, Runtime* rt) {
  lua_pushlightuserdata(L, const_cast<char*>(&kRuntimeKey));
  lua_pushlightuserdata(L, rt);
  lua_rawset(L, LUA_REGISTRYINDEX);
  // Drops this thread's remembered runtime, so the next Of(L) reads the registry entry just
  // written, even if L is the remembered address.
  Runtime::lastRuntime = LastRuntime{nullptr, nullptr};
}

namespace {

std::string Demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : name;
  // The demangler allocates its result with malloc; on failure it is null, which free accepts, and
  // the mangled name is returned.
  std::free(d);
  return out;
}

// The registered class for the object's most derived type when it derives from staticCls, with the
// pointer moved down to it; otherwise staticCls and the pointer as given.
const ClassInfo* MostDerived(const Runtime& rt, const ClassInfo* staticCls, const std::type_info& dynamicType,
                             void*& ptr) {
  const ClassInfo* d = rt.Find(dynamicType);
  if (!d || d == staticCls) return staticCls;
  // Holds the classes from the dynamic type up to, but not including, staticCls. For C derived
  // from B derived from A, with A static, it becomes {C, B} and n is 2. More than 32 steps fall
  // back to staticCls.
  const ClassInfo* path[32];
  int n = 0;
  for (const ClassInfo* c = d; c && c != staticCls; c = c->base) {
    if (n == 32) return staticCls;
    path[n++] = c;
    if (!c->base) return staticCls;  // not below staticCls after all
  }
  void* p = ptr;
  // Casts run from the base downwards, one level at a time: B from A, then C from B in the same
  // example.
  for (int i = n - 1; i >= 0; --i) {
    p = path[i]->fromBase(p);
    if (!p) return staticCls;
  }
  // The caller's pointer changes only after every cast has succeeded, so each early return leaves
  // it matching staticCls.
  ptr = p;
  return d;
}

}  // namespace

void PushObject(lua_State* L, const std::type_info& staticType, void* ptr, const std::type_info* dynamicType,
                Object* engineObject, std::shared_ptr<void> keep) {
  Runtime* rt = Runtime::Of(L);
  if (!rt) throw std::runtime_error("this interpreter has no binding runtime");
  const ClassInfo* cls = rt->Find(staticType);
  if (!cls) {
    auto lazy = rt->lazyByType.find(staticType);
    // The name is copied because RegisterLazy erases the map entry that holds it.
    if (lazy != rt->lazyByType.end() && rt->RegisterLazy(std::string(lazy->second))) cls = rt->Find(staticType);
  }
  // An object whose own type is a lazy class registers that class, so it reaches the script as
  // what it is rather than as its registered base.
  if (dynamicType && *dynamicType != staticType && !rt->lazyByType.empty()) {
    auto lazy = rt->lazyByType.find(*dynamicType);
    if (lazy != rt->lazyByType.end()) rt->RegisterLazy(std::string(lazy->second));
  }
  void* p = ptr;
  if (cls && dynamicType && *dynamicType != staticType) cls = MostDerived(*rt, cls, *dynamicType, p);
  if (!cls && dynamicType) cls = rt->Find(*dynamicType);  // only the derived type is registered
  if (!cls) throw std::runtime_error("no script class is registered for " + Demangle(staticType.name()));
  // Four slots cover the deepest point: cache, key, new box, and its metatable or a second
  // reference to the box.
  if (!lua_checkstack(L, 4)) throw std::runtime_error("script stack overflow");

  lua_rawgeti(L, LUA_REGISTRYINDEX, rt->objectCache);
  // A number and a light userdata are never equal as table keys, so an instance ID cannot clash
  // with an address.
  if (engineObject)
    lua_pushnumber(L, engineObject->GetInstanceID());
  else
    lua_pushlightuserdata(L, p);
  lua_pushvalue(L, -1);
  lua_rawget(L, -3);  // cache key cached
  // A cached box is reused only if its class is cls or derives from it. One made earlier as a mere
  // base, or for an unrelated type at the same address, fails the cast and is replaced in the
  // cache below.
  if (Box* b = ToBox(L, -1); b && Upcast(b, *cls->type)) {
    // A box first made without ownership takes a share now; one that already has a share keeps its
    // own.
    if (keep && !b->keep) b->keep = std::move(keep);
    lua_replace(L, -3);
    lua_pop(L, 1);
    return;
  }
  lua_pop(L, 1);  // cache key
  void* mem = lua_newuserdata(L, sizeof(Box));
  // The userdata is raw memory, so the Box is constructed in place, and before the metatable goes
  // on: no metamethod can meet an unbuilt box.
  new (mem) Box{&kBoxTag, cls, p, engineObject ? engineObject->life() : nullptr, std::move(keep)};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_insert(L, -4);  // box cache key box
  lua_rawset(L, -3);  // box cache
  lua_pop(L, 1);
}

std::string DestroyedText(const Box* box, const std::string& member) {
  // Without a box or class the text reads "attempt to use a destroyed object (object.name)" for
  // member "name".
  const std::string& type = box && box->cls ? box->cls->name : std::string("object");
  return "attempt to use a destroyed " + type + " (" + type + "." + member + ")";
}

void CatchToError(CallError& error) {
  std::exception_ptr e = std::current_exception();
  if (!e) throw;  // the interpreter's own error unwinding through: let it go on
  // Rethrowing gives the exception its type back. ScriptError is tried first so that fromScript
  // gets set.
  try {
    std::rethrow_exception(e);
  } catch (const ScriptError& s) {
    error.text = s.what();
    error.fromScript = true;
  } catch (const std::exception& x) {
    error.text = x.what();
  } catch (...) {
    error.text = "unknown C++ exception";
  }
}

void PostToMainThread(std::function<void()> work) {
  // The closure owns the work, but whatever the work refers to must still exist when the player
  // runs it. Script errors and standard exceptions end here, as reports.
  Player::Post([work = std::move(work)] {
    try {
      work();
    } catch (const ScriptError& e) {
      ReportScriptError(e, "a script handler");
    } catch (const std::exception& e) {
      Log::Error(std::string("script callback failed: ") + e.what());
    }
  });
}

// ---- value tables ----

void PushValueTable(lua_State* L, const std::type_info& type, std::initializer_list<NumberField> fields) {
  lua_createtable(L, 0, static_cast<int>(fields.size()));
  for (const auto& f : fields) {
    lua_pushnumber(L, f.value);
    lua_setfield(L, -2, f.name);
  }
  // With no runtime, or no metatable registered for the type, the fields stay in a plain table.
  if (Runtime* rt = Runtime::Of(L)) {
    auto it = rt->valueMetatables.find(type);
    if (it != rt->valueMetatables.end()) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
      lua_setmetatable(L, -2);
    }
  }
}

bool IsValueTable(lua_State* L, int idx, std::initializer_list<const char*> required,
                  std::initializer_list<const char*> optional) {
  if (lua_type(L, idx) != LUA_TTABLE) return false;
  // Turns a relative index into an absolute one: with 5 values on the stack, -1 gives 5 and -2
  // gives 4. Pass stack slots only, as a pseudo-index would be miscounted.
  int abs = idx > 0 ? idx : lua_gettop(L) + idx + 1;
  for (const char* name : required) {
    lua_getfield(L, abs, name);
    // The type itself is tested, so a numeric string does not count: with x and y required, {x=1,
    // y="2"} is refused. Fields supplied through __index do count.
    bool ok = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    if (!ok) return false;
  }
  for (const char* name : optional) {
    lua_getfield(L, abs, name);
    int t = lua_type(L, -1);
    lua_pop(L, 1);
    // An optional field may be absent, but one present with another type rejects the whole table.
    if (t != LUA_TNUMBER && t != LUA_TNIL) return false;
  }
  return true;
}

lua_Number NumberAt(lua_State* L, int idx, const char* name, lua_Number fallback) {
  // The value at idx must be indexable, or the interpreter raises an error here.
  lua_getfield(L, idx, name);
  lua_Number v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : fallback;
  lua_pop(L, 1);
  return v;
}

}  // namespace detail

// ---- host "object" values ----

std::any Stack<std::any>::Get(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return {};
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER:
      // Script numbers arrive as double whatever the host once pushed: for 3, any_cast<double>
      // works and any_cast<int> throws.
      return static_cast<double>(lua_tonumber(L, idx));
    case LUA_TSTRING:
      return Stack<std::string>::Get(L, idx);
    case LUA_TUSERDATA:
      if (detail::Box* b = detail::ToBox(L, idx); b && b->cls->toAny) return b->cls->toAny(*b);
      [[fallthrough]];
    default:
      // Tables, functions, coroutines, FFI data and userdata without a toAny conversion end up
      // here as a Value.
      return Value::At(L, idx);
  }
}

void Stack<std::any>::Push(lua_State* L, const std::any& v) {
  if (!v.has_value()) {
    lua_pushnil(L);
    return;
  }
  const std::type_info& t = v.type();
  // Types are compared exactly, without conversions: a short or a non-const char* matches none of
  // these lines and goes on to anyPushers, then to the throw.
  if (t == typeid(bool)) return Stack<bool>::Push(L, std::any_cast<bool>(v));
  if (t == typeid(int)) return Stack<int>::Push(L, std::any_cast<int>(v));
  if (t == typeid(unsigned)) return Stack<unsigned>::Push(L, std::any_cast<unsigned>(v));
  if (t == typeid(long)) return Stack<long>::Push(L, std::any_cast<long>(v));
  if (t == typeid(long long)) return Stack<long long>::Push(L, std::any_cast<long long>(v));
  if (t == typeid(float)) return Stack<float>::Push(L, std::any_cast<float>(v));
  if (t == typeid(double)) return Stack<double>::Push(L, std::any_cast<double>(v));
  if (t == typeid(std::string)) return Stack<std::string>::Push(L, std::any_cast<const std::string&>(v));
  if (t == typeid(Bytes)) return Stack<Bytes>::Push(L, std::any_cast<const Bytes&>(v));
  if (t == typeid(const char*)) return Stack<const char*>::Push(L, std::any_cast<const char*>(v));
  if (t == typeid(Value)) return std::any_cast<const Value&>(v).Push(L);
  if (t == typeid(Function)) return Stack<Function>::Push(L, std::any_cast<const Function&>(v));
  if (t == typeid(Vector2)) return Stack<Vector2>::Push(L, std::any_cast<const Vector2&>(v));
  if (t == typeid(Vector3)) return Stack<Vector3>::Push(L, std::any_cast<const Vector3&>(v));
  if (t == typeid(Color)) return Stack<Color>::Push(L, std::any_cast<const Color&>(v));
  if (detail::Runtime* rt = detail::Runtime::Of(L)) {
    auto it = rt->anyPushers.find(t);
    if (it != rt->anyPushers.end()) return it->second(L, v);
  }
  throw std::runtime_error("no script conversion for a host value of type " + detail::Demangle(t.name()));
}

}  // namespace engine::lua
