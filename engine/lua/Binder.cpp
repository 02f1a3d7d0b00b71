/*
 * Builds the Lua view of host classes and runs the calls scripts make on it. Binder creates a
 * ClassInfo per class with registry-held member tables, an instance metatable and a class table,
 * and adds members as C closures whose first upvalue is their MethodSet or Property. When a script
 * uses a member, the boot chunk's lookup functions find the closure, which recovers the host
 * object, tries the overloads and turns failures into Lua errors. InstallBoot has to run before
 * the first NewClass, which uses the references it stores, and a base class must be registered
 * before the classes derived from it.
 */
#include "engine/lua/Binder.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/lua/Protected.h"
#include "engine/lua/State.h"

namespace engine::lua {
namespace detail {
namespace {

// The Lua side of member lookup: instance __index/__newindex and the class tables' metatables.
// Each class's method, getter and setter tables hold its own members and copies of its bases'
// (Binder keeps them so), so a method or a property is one raw lookup in a table of the class
// before the bound function runs; the tables' own __index (to the bases' tables, the methods
// every class has) serves what was put there otherwise.
const char kBootChunk[] = R"lua(
local rawset, rawget = rawset, rawget
local M = {}
function M.instance_index(methods, getters, missing)
  return function(obj, key)
    local m = rawget(methods, key)
    if m ~= nil then return m end
    local g = rawget(getters, key)
    if g ~= nil then return g(obj) end
    m = methods[key]
    if m ~= nil then return m end
    g = getters[key]
    if g ~= nil then return g(obj) end
    return missing(obj, key)
  end
end
function M.instance_newindex(setters, missing)
  return function(obj, key, value)
    local s = rawget(setters, key)
    if s ~= nil then return s(obj, value) end
    s = setters[key]
    if s ~= nil then return s(obj, value) end
    return missing(obj, key, value)
  end
end
function M.static_index(methods, getters, base)
  return function(t, key)
    local g = getters[key]
    if g ~= nil then return g() end
    local m = methods[key]
    if m ~= nil then return m end
    if base ~= nil then return base[key] end
    return nil
  end
end
function M.static_newindex(setters)
  return function(t, key, value)
    local s = setters[key]
    if s ~= nil then return s(value) end
    rawset(t, key, value)
  end
end
return M
)lua";

// lua_error does not return; the int result only lets callers write `return Raise(...)`.
int Raise(lua_State* L, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
  return lua_error(L);
}

// lua_tostring yields null for other types, which std::string cannot take, so those are shown by
// type name, such as "(table)".
std::string KeyText(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) return lua_tostring(L, idx);
  return std::string("(") + luaL_typename(L, idx) + ")";
}

// Whether a host error text already names the member it came from: it starts with `where`, or
// with a tail of it after a dot ("PanelManager.CreatePanel: ..." from Brennic.PanelManager.CreatePanel),
// followed by ": ". Such a text is not prefixed a second time.
bool NamesItsMember(const std::string& text, const std::string& where) {
  // Drops one leading segment per pass. For where "A.B.Run", the text "B.Run: failed" matches on
  // the second pass, from = 2; "Run: failed" does not, because the loop stops at a tail without a
  // dot.
  for (size_t from = 0; from != std::string::npos && from < where.size();) {
    std::string_view tail(where.data() + from, where.size() - from);
    if (tail.find('.') == std::string_view::npos) break;  // a bare method name is too weak a match
    if (text.size() > tail.size() + 1 && text.compare(0, tail.size(), tail) == 0 && text[tail.size()] == ':' &&
        text[tail.size() + 1] == ' ')
      return true;
    size_t dot = where.find('.', from);
    from = dot == std::string::npos ? dot : dot + 1;
  }
  return false;
}

// Leaves exactly one string on the stack and does not raise, so callers can let their CallError go
// out of scope before calling lua_error. Errors from scripts pass through unchanged.
void PushCallError(lua_State* L, const std::string& where, const CallError& e) {
  if (e.fromScript || NamesItsMember(e.text, where)) {
    lua_pushlstring(L, e.text.data(), e.text.size());
  } else {
    std::string text = where + ": " + e.text;
    lua_pushlstring(L, text.data(), text.size());
  }
}

int InvalidArguments(lua_State* L, const MethodSet* m) {
  return Raise(L, (m->ctor ? "invalid arguments to ctor method: " : "invalid arguments to method: ") + m->qualified);
}

// `expected` is the stack height before the call plus the n results. With 2 arguments and 1 result
// it is 3; a height of 4 reports 1 extra value, and a negative number means the call popped too
// much. Checked only when the runtime's checkStack is on.
inline int CheckBalance(lua_State* L, const Runtime* rt, const std::string& where, int expected, int n) {
  if (rt->checkStack && lua_gettop(L) != expected)
    return Raise(L, "stack imbalance in " + where + ": " + std::to_string(lua_gettop(L) - expected) + " extra values");
  return n;
}

// Runs a typed overload; kNoMatch (nothing done) when the arguments do not fit it.
int RunTyped(lua_State* L, const MethodSet* m, const Overload& o, void* self, int first, int top) {
  // The result is a count of pushed values, kNoMatch, or another negative number for failure.
  // kNoMatch goes back to the caller, so that it can try the next overload.
  int n;
  {
    // The inner scope destroys the CallError before lua_error leaves the function, since a Lua
    // error may jump out without running destructors.
    CallError error;
    n = o.call(L, first, self, o.fn.get(), error);
    if (n == kNoMatch) return n;
    if (n < 0) PushCallError(L, m->qualified, error);
  }
  if (n < 0) return lua_error(L);
  return CheckBalance(L, m->rt, m->qualified, top + n, n);
}

int RunRaw(lua_State* L, const MethodSet* m, const Overload& o, int top) {
  int n;
  {
    CallError error;
    // A raw function may throw; the exception is turned into a Lua error here instead of
    // travelling through the interpreter's frames.
    try {
      n = o.raw(L);
    } catch (...) {
      CatchToError(error);
      n = -1;
    }
    if (n < 0) PushCallError(L, m->qualified, error);
  }
  if (n < 0) return lua_error(L);
  return CheckBalance(L, m->rt, m->qualified, top + n, n);
}

// Copies every raw entry of the table `from` into `to` (both registry references).
void CopyEntries(lua_State* L, int from, int to) {
  // With both tables, the key and the value on the stack, the key is duplicated below the value;
  // lua_rawset then takes the copy and the value, leaving the original key for lua_next. The
  // destination is at -5 at that moment.
  lua_rawgeti(L, LUA_REGISTRYINDEX, to);
  lua_rawgeti(L, LUA_REGISTRYINDEX, from);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -5);
  }
  lua_pop(L, 2);
}

// Which of a class's member tables: the instance methods, getters or setters.
enum class MemberTable { Methods, Getters, Setters };

int TableOf(const ClassInfo* c, MemberTable which) {
  return which == MemberTable::Methods ? c->methods : which == MemberTable::Getters ? c->getters : c->setters;
}

// Getters and setters share one name set because AddProperty always registers both halves
// together.
bool Owns(const ClassInfo* c, MemberTable which, const std::string& name) {
  return which == MemberTable::Methods ? c->ownMethods.count(name) != 0 : c->ownProperties.count(name) != 0;
}

// The member `name` just registered on cls reaches the tables of the classes below it that do
// not register a member of that name nearer to themselves.
void Propagate(lua_State* L, const Runtime* rt, const ClassInfo* cls, MemberTable which, const std::string& name) {
  // Saves the scan over every class when nothing derives from this one; NewClass sets the flag on
  // all ancestors of a new class.
  if (!cls->hasDerived) return;
  // Walks up from each class until it meets cls or a class that registers the name itself. With C
  // derived from B and B from A, a method added to A is copied to both, but if B has its own
  // method of that name, C's walk stops at B and neither changes. This lets members be added to a
  // base after its derived classes exist.
  for (const auto& d : rt->classes) {
    const ClassInfo* c = d.get();
    if (c == cls) continue;
    while (c && c != cls && !Owns(c, which, name)) c = c->base;
    if (c != cls) continue;  // not below cls, or shadowed on the way
    lua_rawgeti(L, LUA_REGISTRYINDEX, TableOf(d.get(), which));
    lua_rawgeti(L, LUA_REGISTRYINDEX, TableOf(cls, which));
    lua_getfield(L, -1, name.c_str());
    lua_remove(L, -2);
    lua_setfield(L, -2, name.c_str());
    lua_pop(L, 1);
  }
}

// Argument 1 must be a box whose object converts to the method's class; otherwise the arguments
// are invalid. Upcast supplies the pointer for that class, and a destroyed object is refused
// before any overload runs.
int InstanceCall(lua_State* L, const MethodSet* m) {
  int top = lua_gettop(L);
  Box* box = ToBox(L, 1);
  void* self = box ? Upcast(box, *m->cls->type) : nullptr;
  if (!self) return InvalidArguments(L, m);
  if (box->dead()) return Raise(L, DestroyedText(box, m->name));
  for (const Overload& o : m->overloads) {
    // A raw overload checks its own arguments, so it ends the search; typed overloads must be
    // registered before it to be tried.
    if (o.raw) return RunRaw(L, m, o, top);
    // argc leaves out the object: with 3 values on the stack only overloads with argc 2 are tried,
    // reading from index 2. A type mismatch moves on to the next one.
    if (o.argc == top - 1)
      if (int n = RunTyped(L, m, o, self, 2, top); n != kNoMatch) return n;
  }
  return InvalidArguments(L, m);
}

// The same search without an object: arguments start at index 1 and self is null.
int StaticCall(lua_State* L, const MethodSet* m) {
  int top = lua_gettop(L);
  for (const Overload& o : m->overloads) {
    if (o.raw) return RunRaw(L, m, o, top);
    if (o.argc == top)
      if (int n = RunTyped(L, m, o, nullptr, 1, top); n != kNoMatch) return n;
  }
  return InvalidArguments(L, m);
}

// The call's arguments (stack 1..top) again on top of the stack, after the function at -1.
void PushArguments(lua_State* L, int top) {
  // The copies come on top of the originals, so the stack may need to grow by as many slots again,
  // plus some room for the call.
  luaL_checkstack(L, top + LUA_MINSTACK, "too many arguments");
  for (int i = 1; i <= top; ++i) lua_pushvalue(L, i);
}

// A method with a script function injected into it: the function runs before, after or in place of
// the host method, or around it (Wrap: it gets the host method first and decides when to call it).
int InjectedCall(lua_State* L, const MethodSet* m) {
  int top = lua_gettop(L);
  const int fn = m->injected;  // the injection may be removed while it runs; this call keeps it
  switch (m->injection) {
    case InjectionKind::Before:
      // The script function gets copies, so the originals stay at 1..top for the host method. Its
      // results are discarded, and an error it raises keeps the host method from running.
      lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
      PushArguments(L, top);
      lua_call(L, top, 0);
      return m->instance ? InstanceCall(L, m) : StaticCall(L, m);
    case InjectionKind::After: {
      int n = m->instance ? InstanceCall(L, m) : StaticCall(L, m);
      lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
      PushArguments(L, top);
      lua_call(L, top, 0);
      return n;  // the host method's results are still the top n values
    }
    case InjectionKind::Replace:
      // The function is moved below the arguments and consumes them, so everything left on the
      // stack afterwards is its results.
      lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
      lua_insert(L, 1);
      lua_call(L, top, LUA_MULTRET);
      return lua_gettop(L);
    case InjectionKind::Wrap:
      // The stack becomes function, original, arguments, hence top + 1 arguments in the call.
      lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
      lua_insert(L, 1);
      lua_rawgeti(L, LUA_REGISTRYINDEX, m->original);
      lua_insert(L, 2);
      lua_call(L, top + 1, LUA_MULTRET);
      return lua_gettop(L);
  }
  return Raise(L, "unknown injection kind in " + m->qualified);
}

// The injection is tested on each call. All tables that hold this method share one closure and one
// MethodSet, so injecting into it needs no change to the tables of derived classes.
int InstanceDispatch(lua_State* L) {
  detail::HostCall host;
  auto* m = static_cast<MethodSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (m->injected != LUA_NOREF) [[unlikely]]
    return InjectedCall(L, m);
  return InstanceCall(L, m);
}

int StaticDispatch(lua_State* L) {
  detail::HostCall host;
  auto* m = static_cast<MethodSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (m->injected != LUA_NOREF) [[unlikely]]
    return InjectedCall(L, m);
  return StaticCall(L, m);
}

// Property access: get(obj) / set(obj, value) for instances, get() / set(value) for statics.
int RunAccessor(lua_State* L, const Property* p, const Overload& o, void* self, int first, int top) {
  int n;
  {
    CallError error;
    n = o.call(L, first, self, o.fn.get(), error);
    // No other overload can be tried for a property, so a mismatch is an error here.
    if (n == kNoMatch) error.text = "invalid value";
    if (n < 0) PushCallError(L, p->qualified, error);
  }
  if (n < 0) return lua_error(L);
  return CheckBalance(L, p->rt, p->qualified, top + n, n);
}

void* PropertySelf(lua_State* L, const Property* p) {
  Box* box = ToBox(L, 1);
  void* self = box ? Upcast(box, *p->cls->type) : nullptr;
  // Raise does not return, so box is not null on the next line.
  if (!self) Raise(L, "invalid arguments to method: " + p->qualified);
  if (box->dead()) Raise(L, DestroyedText(box, p->name));
  return self;
}

int PropertyGet(lua_State* L) {
  detail::HostCall host;
  auto* p = static_cast<Property*>(lua_touserdata(L, lua_upvalueindex(1)));
  // Cuts extra arguments or pads with nil, which makes the stack height passed to RunAccessor true
  // whatever the caller supplied.
  lua_settop(L, 1);
  void* self = PropertySelf(L, p);
  return RunAccessor(L, p, p->get, self, 2, 1);
}

int PropertySet(lua_State* L) {
  detail::HostCall host;
  auto* p = static_cast<Property*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_settop(L, 2);
  void* self = PropertySelf(L, p);
  // Tested ahead of the call so that a value of the wrong type gets a message naming the property.
  if (!p->set.match(L, 2)) return Raise(L, "invalid value for property: " + p->qualified);
  return RunAccessor(L, p, p->set, self, 2, 2);
}

int StaticPropertyGet(lua_State* L) {
  detail::HostCall host;
  auto* p = static_cast<Property*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_settop(L, 0);
  return RunAccessor(L, p, p->get, nullptr, 1, 0);
}

int StaticPropertySet(lua_State* L) {
  detail::HostCall host;
  auto* p = static_cast<Property*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_settop(L, 1);
  if (!p->set.match(L, 1)) return Raise(L, "invalid value for property: " + p->qualified);
  return RunAccessor(L, p, p->set, nullptr, 1, 1);
}

int ReadOnly(lua_State* L) {
  auto* p = static_cast<Property*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Raise(L, "property " + p->qualified + " is read-only");
}

int WriteOnly(lua_State* L) {
  auto* p = static_cast<Property*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Raise(L, "property " + p->qualified + " is write-only");
}

// The class recorded in the box wins; the upvalue's class serves when argument 1 is not a box.
const ClassInfo* BoxClass(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (Box* b = ToBox(L, 1)) return b->cls;
  return cls;
}

// Reached when no method or getter has the key. The nearest class up the chain whose indexer
// accepts the key answers: obj[3] suits any indexGet, while obj.foo needs a class with
// indexAnyKey. Otherwise the error names the object's class.
int MissingGet(lua_State* L) {
  const ClassInfo* cls = BoxClass(L);
  for (const ClassInfo* c = cls; c; c = c->base)
    if (c->indexGet && (c->indexAnyKey || lua_type(L, 2) == LUA_TNUMBER))
      return CallProtected(L, c->indexGet, c->qualified.c_str());
  return Raise(L, "field or property '" + KeyText(L, 2) + "' does not exist in " + cls->qualified);
}

int MissingSet(lua_State* L) {
  const ClassInfo* cls = BoxClass(L);
  for (const ClassInfo* c = cls; c; c = c->base)
    if (c->indexSet && (c->indexAnyKey || lua_type(L, 2) == LUA_TNUMBER))
      return CallProtected(L, c->indexSet, c->qualified.c_str());
  return Raise(L, "field or property '" + KeyText(L, 2) + "' does not exist in " + cls->qualified);
}

int SealedSet(lua_State* L) {
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Raise(L, cls->qualified + " cannot be changed");
}

// __index of a namespace table with lazy classes: registers the class a script asks for.
int LazyIndexBody(lua_State* L) {
  detail::HostCall host;
  // Lazy classes are looked up by name only; other keys read as nil.
  if (lua_type(L, 2) != LUA_TSTRING) return 0;
  std::string qualified = std::string(lua_tostring(L, lua_upvalueindex(1))) + lua_tostring(L, 2);
  return Guard(L, [&] {
    Runtime* rt = Runtime::Of(L);
    if (!rt || !rt->RegisterLazy(qualified)) return 0;
    // Registration stores the class in this table, where a raw read finds it without entering this
    // function again. Later lookups of the name do not get here, since Lua calls __index only for
    // absent keys.
    lua_pushvalue(L, 2);
    lua_rawget(L, 1);
    return 1;
  });
}

// Serves __call on a class table: slot 1, the table, is replaced by its New. A call with (1, 2)
// has three values on the stack, so New receives two arguments and not the table.
int CallNew(lua_State* L) {
  detail::HostCall host;
  lua_getfield(L, 1, "New");
  lua_replace(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// ---- shared metamethods of boxes ----

int BoxEq(lua_State* L) {
  detail::HostCall host;
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  if (a && b && a->cls && b->cls && (a->cls->nullMarker || b->cls->nullMarker)) {
    // The null marker equals itself and every destroyed or emptied object.
    Box* other = a->cls->nullMarker ? b : a;
    // A null marker compared with a live object is false; with a destroyed object, an empty box or
    // another null marker it is true.
    lua_pushboolean(L, other->cls->nullMarker || other->dead() || !other->ptr);
    return 1;
  }
  // Two destroyed objects count as equal even when they were different objects. An empty box
  // matches nothing here.
  bool same = a && b && a->ptr && b->ptr && (a->identity() == b->identity() || (a->dead() && b->dead()));
  lua_pushboolean(L, same);
  return 1;
}

int BoxToString(lua_State* L) {
  detail::HostCall host;
  Box* b = ToBox(L, 1);
  if (!b || !b->cls) {
    lua_pushstring(L, "(host object)");
  } else if (b->life) {
    // The object's name is read only while it is alive.
    std::string text = b->cls->name + ": " + (b->dead() ? std::string("(destroyed)") : b->life->object->name());
    lua_pushlstring(L, text.data(), text.size());
  } else {
    lua_pushfstring(L, "%s: %p", b->cls->qualified.c_str(), b->ptr);
  }
  return 1;
}

// Collection (or a script calling __gc by hand): the box lets go of its object and is empty from
// then on; an empty box fits no parameter, so a script can never reach freed memory through it.
int BoxGc(lua_State* L) {
  detail::HostCall host;
  if (Box* b = ToBox(L, 1)) {
    b->life.reset();
    b->keep.reset();
    b->ptr = nullptr;
  }
  return 0;
}

void PushRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

int NewTable(lua_State* L) {
  detail::HostCall host;
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// t's lookups fall through to base's.
void Chain(lua_State* L, int t, int base) {
  // The metatable has nothing but __index, so writes to t stay in t, and a rawget on t does not
  // see base's entries.
  PushRef(L, t);
  lua_newtable(L);
  PushRef(L, base);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

// Calls boot[factory] with `nargs` values on the stack; leaves the result.
void CallFactory(lua_State* L, Runtime* rt, const char* factory, int nargs) {
  PushRef(L, rt->boot);
  lua_getfield(L, -1, factory);
  lua_remove(L, -2);
  // Moves the factory function below its arguments: with nargs 3, a b c f becomes f a b c.
  lua_insert(L, -(nargs + 1));
  lua_call(L, nargs, 1);
}

}  // namespace

int LazyIndex(lua_State* L) { return LazyIndexBody(L); }

// The full path, with injections and overload search, for callers that handle only the simple case
// themselves.
int GeneralCall(lua_State* L, const MethodSet* m) {
  if (m->injected != LUA_NOREF) return InjectedCall(L, m);
  return m->instance ? InstanceCall(L, m) : StaticCall(L, m);
}

int RaiseInvalidArguments(lua_State* L, const MethodSet* m) {
  InvalidArguments(L, m);
  std::abort();  // lua_error does not return
}

int RaiseDestroyed(lua_State* L, const Box* box, const std::string& member) {
  Raise(L, DestroyedText(box, member));
  std::abort();
}

int RaiseText(lua_State* L, const std::string& text) {
  Raise(L, text);
  std::abort();
}

int RaiseCallFailure(lua_State* L, const std::string& where, int n, CallError& error) {
  if (n == kNoMatch) error.text = "invalid value";
  PushCallError(L, where, error);
  lua_error(L);
  std::abort();
}

int RaiseImbalance(lua_State* L, const std::string& where, int extra) {
  Raise(L, "stack imbalance in " + where + ": " + std::to_string(extra) + " extra values");
  std::abort();
}

// A shorter path for a method with a single overload and no injection. Both conditions are tested
// on every call, because AddMethod can append overloads and an injection can appear after this
// closure was installed.
int CarefulMethod(lua_State* L) {
  const auto* m = static_cast<const MethodSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (m->injected != LUA_NOREF || m->overloads.size() != 1) [[unlikely]]
    return GeneralCall(L, m);
  const Overload& o = m->overloads.front();
  const int top = lua_gettop(L);
  void* self = nullptr;
  int first = 1;
  if (m->instance) {
    Box* box = ToBox(L, 1);
    self = box ? Upcast(box, *m->cls->type) : nullptr;
    if (!self) return RaiseInvalidArguments(L, m);
    if (box->dead()) return RaiseDestroyed(L, box, m->name);
    first = 2;
  }
  // With an object, first is 2, so a stack of 3 holds 2 arguments to compare with argc.
  if (top - (first - 1) != o.argc) return RaiseInvalidArguments(L, m);
  int n;
  {
    CallError error;
    n = o.call(L, first, self, o.fn.get(), error);
    if (n == kNoMatch) return RaiseInvalidArguments(L, m);
    if (n < 0) return RaiseCallFailure(L, m->qualified, n, error);
  }
  return Balanced(L, m->rt, m->qualified, top + n, n);
}

int CarefulAccessor(lua_State* L, bool setter) {
  const auto* p = static_cast<const Property*>(lua_touserdata(L, lua_upvalueindex(1)));
  // The member lookup calls an accessor with exactly its arguments (the object, the value); the
  // results are the values pushed above what it was called with.
  const int top = p->rt->checkStack ? lua_gettop(L) : 0;
  void* self = nullptr;
  if (p->instance) {
    Box* box = ToBox(L, 1);
    self = box ? Upcast(box, *p->cls->type) : nullptr;
    if (!self) return RaiseText(L, "invalid arguments to method: " + p->qualified);
    if (box->dead()) return RaiseDestroyed(L, box, p->name);
  }
  const Overload& o = setter ? p->set : p->get;
  int n;
  {
    CallError error;
    n = o.call(L, p->instance ? 2 : 1, self, o.fn.get(), error);
    // Setters report a mismatch in their own words; for a getter it goes on to RaiseCallFailure,
    // which supplies a general text.
    if (n == kNoMatch && setter) return RaiseText(L, "invalid value for property: " + p->qualified);
    if (n < 0) return RaiseCallFailure(L, p->qualified, n, error);
  }
  return Balanced(L, p->rt, p->qualified, top + n, n);
}

// Goes straight to the host method without testing for an injection, so an injected function that
// calls this does not re-enter itself.
int CallOriginal(lua_State* L) {
  detail::HostCall host;
  auto* m = static_cast<MethodSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  return m->instance ? InstanceCall(L, m) : StaticCall(L, m);
}

void InstallBoot(lua_State* L, Runtime* rt) {
  // The size leaves out the string's terminating zero, and the leading "=" makes Lua show the
  // chunk name as plain "binding" in messages.
  if (luaL_loadbuffer(L, kBootChunk, sizeof(kBootChunk) - 1, "=binding") != 0) throw std::runtime_error(lua_tostring(L, -1));
  lua_call(L, 0, 1);
  rt->boot = luaL_ref(L, LUA_REGISTRYINDEX);
  // A table that is its own metatable, with weak values: being listed in the cache does not keep
  // an object from being collected.
  lua_newtable(L);
  lua_pushstring(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -2);
  rt->objectCache = luaL_ref(L, LUA_REGISTRYINDEX);
  // One function is shared by all classes because Lua 5.1 calls __eq only when both operands have
  // the same one; separate closures would stop boxes of different classes, the null marker
  // included, from being compared.
  PushFunction<BoxEq>(L);
  rt->eq = luaL_ref(L, LUA_REGISTRYINDEX);
  PushFunction<BoxToString>(L);
  rt->tostring = luaL_ref(L, LUA_REGISTRYINDEX);
  PushFunction<BoxGc>(L);
  rt->gc = luaL_ref(L, LUA_REGISTRYINDEX);
  // Every class without a base chains its methods to this table, so a method placed here is
  // visible on all objects.
  lua_newtable(L);
  rt->objectMethods = luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace detail

using detail::ClassInfo;

// The bottom of the namespace stack is the globals table with an empty prefix. namespaces_ and
// prefixes_ grow and shrink together.
Binder::Binder(State& state) : state_(state), L_(state.L()), rt_(&state.runtime()) {
  lua_pushvalue(L_, LUA_GLOBALSINDEX);
  namespaces_.push_back(luaL_ref(L_, LUA_REGISTRYINDEX));
  prefixes_.emplace_back();
}

Binder::~Binder() {
  // A closed state has already released its registry, and L_ must not be used any more.
  if (state_.closed()) return;
  for (int ref : namespaces_) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
}

Binder& Binder::BeginNamespace(const std::string& name) {
  // Raw access: a namespace may be a class table (nested enumerations and handler types), whose
  // metamethods refuse unknown keys.
  detail::PushRef(L_, namespaces_.back());
  lua_pushstring(L_, name.c_str());
  lua_rawget(L_, -2);
  // An existing table is reused, so a namespace can be reopened to add to it. Anything else under
  // that name is replaced by a new table.
  if (!lua_istable(L_, -1)) {
    lua_pop(L_, 1);
    lua_newtable(L_);
    lua_pushstring(L_, name.c_str());
    lua_pushvalue(L_, -2);
    lua_rawset(L_, -4);
  }
  namespaces_.push_back(luaL_ref(L_, LUA_REGISTRYINDEX));
  lua_pop(L_, 1);
  // Prefixes are cumulative: "A." followed by "B" gives "A.B.", which NewClass puts in front of
  // class names.
  prefixes_.push_back(prefix() + name + ".");
  path_.push_back(name);
  return *this;
}

Binder& Binder::EndNamespace() {
  // The globals entry has to stay, since the other calls use the last namespace without checking
  // for one.
  if (namespaces_.size() <= 1) throw std::logic_error("EndNamespace without BeginNamespace");
  luaL_unref(L_, LUA_REGISTRYINDEX, namespaces_.back());
  namespaces_.pop_back();
  prefixes_.pop_back();
  path_.pop_back();
  return *this;
}

// Creates the ClassInfo and its Lua tables, and stores the class table in the current namespace. A
// type can be registered once, and a base that is not registered yet is an error.
ClassInfo* Binder::NewClass(const std::string& name, const std::type_info& type, const std::type_info* base,
                            bool engineObject, bool polymorphic) {
  using namespace detail;
  if (rt_->Find(type)) throw std::logic_error("class registered twice: " + prefix() + name);
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo* cls = owned.get();
  cls->name = name;
  cls->qualified = prefix() + name;
  cls->type = &type;
  cls->engineObject = engineObject;
  cls->polymorphic = polymorphic;
  if (base) {
    cls->base = rt_->Find(*base);
    if (!cls->base) throw std::logic_error("the base class of " + cls->qualified + " is not registered");
  }
  // The vector holds unique_ptrs, so cls keeps its address as more classes are added; the
  // metatables and closures below store that raw pointer.
  rt_->classes.push_back(std::move(owned));
  rt_->byType[type] = cls;

  cls->methods = NewTable(L_);
  cls->getters = NewTable(L_);
  cls->setters = NewTable(L_);
  cls->staticGetters = NewTable(L_);
  cls->staticSetters = NewTable(L_);
  if (cls->base) {
    for (const ClassInfo* c = cls->base; c; c = c->base) const_cast<ClassInfo*>(c)->hasDerived = true;
    // Copies let a method or property of a base be found with one raw lookup. Members added to the
    // base later arrive through Propagate; the chains set below serve entries that got into a
    // base's table another way. Static accessors are only chained, as their lookup is not raw.
    CopyEntries(L_, cls->base->methods, cls->methods);
    CopyEntries(L_, cls->base->getters, cls->getters);
    CopyEntries(L_, cls->base->setters, cls->setters);
    Chain(L_, cls->methods, cls->base->methods);
    Chain(L_, cls->getters, cls->base->getters);
    Chain(L_, cls->setters, cls->base->setters);
    Chain(L_, cls->staticGetters, cls->base->staticGetters);
    Chain(L_, cls->staticSetters, cls->base->staticSetters);
  } else {
    Chain(L_, cls->methods, rt_->objectMethods);
  }

  // Instances.
  lua_newtable(L_);
  lua_pushlightuserdata(L_, const_cast<char*>(&kBoxTag));
  lua_rawseti(L_, -2, 1);
  lua_pushlightuserdata(L_, cls);
  lua_rawseti(L_, -2, 2);
  // Pushed in the order the factory takes them: methods, getters, fallback. CallFactory replaces
  // the three with the finished __index function.
  PushRef(L_, cls->methods);
  PushRef(L_, cls->getters);
  lua_pushlightuserdata(L_, cls);
  PushFunction<MissingGet>(L_, 1);
  CallFactory(L_, rt_, "instance_index", 3);
  lua_setfield(L_, -2, "__index");
  PushRef(L_, cls->setters);
  lua_pushlightuserdata(L_, cls);
  PushFunction<MissingSet>(L_, 1);
  CallFactory(L_, rt_, "instance_newindex", 2);
  lua_setfield(L_, -2, "__newindex");
  PushRef(L_, rt_->eq);
  lua_setfield(L_, -2, "__eq");
  PushRef(L_, rt_->tostring);
  lua_setfield(L_, -2, "__tostring");
  PushRef(L_, rt_->gc);
  lua_setfield(L_, -2, "__gc");
  // With __metatable set, a script's getmetatable returns this name instead of the table, and
  // setmetatable raises an error.
  lua_pushstring(L_, cls->qualified.c_str());
  lua_setfield(L_, -2, "__metatable");
  cls->metatable = luaL_ref(L_, LUA_REGISTRYINDEX);

  // The class table.
  lua_newtable(L_);
  lua_newtable(L_);
  // Instance methods are readable through the class table too, so a script can fetch Class.Method
  // as a function. Static getters are tried before them, and the base's class table comes last.
  PushRef(L_, cls->methods);
  PushRef(L_, cls->staticGetters);
  if (cls->base)
    PushRef(L_, cls->base->table);
  else
    lua_pushnil(L_);
  CallFactory(L_, rt_, "static_index", 3);
  lua_setfield(L_, -2, "__index");
  PushRef(L_, cls->staticSetters);
  CallFactory(L_, rt_, "static_newindex", 1);
  lua_setfield(L_, -2, "__newindex");
  lua_setmetatable(L_, -2);
  lua_pushvalue(L_, -1);
  cls->table = luaL_ref(L_, LUA_REGISTRYINDEX);
  // Reorders the stack to namespace, name, class table for a raw store, because the namespace may
  // itself be a class table whose metamethods would step in.
  PushRef(L_, namespaces_.back());
  lua_insert(L_, -2);
  lua_pushstring(L_, name.c_str());
  lua_insert(L_, -2);
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
  return cls;
}

void Binder::InstallLazyLookup() {
  detail::PushRef(L_, namespaces_.back());
  if (lua_getmetatable(L_, -1)) {  // installed already
    lua_pop(L_, 2);
    return;
  }
  lua_newtable(L_);
  // The prefix is stored in the closure, since the lookup runs long after this Binder has moved on
  // to other namespaces.
  lua_pushstring(L_, prefix().c_str());
  PushFunction<detail::LazyIndex>(L_, 1);
  lua_setfield(L_, -2, "__index");
  lua_setmetatable(L_, -2);
  lua_pop(L_, 1);
}

// Puts the same class table under a second name; messages keep the name the class was registered
// with.
void Binder::Alias(const std::type_info& type, const std::string& name) {
  const ClassInfo* cls = rt_->Find(type);
  if (!cls) throw std::logic_error("alias of an unregistered class: " + prefix() + name);
  detail::PushRef(L_, namespaces_.back());
  lua_pushstring(L_, name.c_str());
  detail::PushRef(L_, cls->table);
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
}

void Binder::AddMethod(ClassInfo* cls, const std::string& name, bool instance, bool ctor, detail::Overload o) {
  using namespace detail;
  // ":" and "." keep an instance method and a static one of the same name in separate sets. The
  // reference is to the map's slot, so assigning set below also records it there.
  MethodSet*& set = rt_->methodIndex[cls->qualified + (instance ? ":" : ".") + name];
  if (!set) {
    auto owned = std::make_unique<MethodSet>();
    set = owned.get();
    set->rt = rt_;
    set->cls = cls;
    set->name = name;
    set->qualified = cls->qualified + "." + name;
    set->instance = instance;
    set->ctor = ctor;
    rt_->methodSets.push_back(std::move(owned));
    PushRef(L_, instance ? cls->methods : cls->table);
    lua_pushlightuserdata(L_, set);
    // The closure is chosen by the first overload and installed once; registering the same name
    // again only appends to the set.
    if (o.direct)
      PushFunction(L_, o.direct, 1);
    else if (instance)
      PushFunction<InstanceDispatch>(L_, 1);
    else
      PushFunction<StaticDispatch>(L_, 1);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
    if (instance) {
      cls->ownMethods.insert(name);
      Propagate(L_, rt_, cls, MemberTable::Methods, name);
    }
  }
  // Overloads are tried in the order they were added.
  set->overloads.push_back(std::move(o));
}

void Binder::AddProperty(ClassInfo* cls, const std::string& name, bool instance, detail::Overload getter,
                         detail::Overload setter, Access access) {
  using namespace detail;
  // Registering a name again replaces the table entries, while the earlier Property stays owned by
  // the runtime, so a closure a script still holds keeps a valid pointer.
  auto owned = std::make_unique<Property>();
  Property* p = owned.get();
  p->rt = rt_;
  p->cls = cls;
  p->name = name;
  p->qualified = cls->qualified + "." + name;
  p->instance = instance;
  p->get = std::move(getter);
  p->set = std::move(setter);
  rt_->properties.push_back(std::move(owned));

  PushRef(L_, instance ? cls->getters : cls->staticGetters);
  lua_pushlightuserdata(L_, p);
  // Both tables get an entry even when only one direction is allowed, so the forbidden one reports
  // read-only or write-only instead of a missing member.
  if (access == Access::WriteOnly)
    PushFunction<WriteOnly>(L_, 1);
  else if (p->get.direct)
    PushFunction(L_, p->get.direct, 1);
  else if (instance)
    PushFunction<PropertyGet>(L_, 1);
  else
    PushFunction<StaticPropertyGet>(L_, 1);
  lua_setfield(L_, -2, name.c_str());
  lua_pop(L_, 1);
  PushRef(L_, instance ? cls->setters : cls->staticSetters);
  lua_pushlightuserdata(L_, p);
  if (access == Access::ReadOnly)
    PushFunction<ReadOnly>(L_, 1);
  else if (p->set.direct)
    PushFunction(L_, p->set.direct, 1);
  else if (instance)
    PushFunction<PropertySet>(L_, 1);
  else
    PushFunction<StaticPropertySet>(L_, 1);
  lua_setfield(L_, -2, name.c_str());
  lua_pop(L_, 1);
  if (instance) {
    cls->ownProperties.insert(name);
    Propagate(L_, rt_, cls, MemberTable::Getters, name);
    Propagate(L_, rt_, cls, MemberTable::Setters, name);
  }
}

void Binder::AddConstant(ClassInfo* cls, const std::string& name, const std::function<void(lua_State*)>& push) {
  detail::PushRef(L_, cls->table);
  // push must leave exactly one value, which lua_setfield then takes.
  push(L_);
  lua_setfield(L_, -2, name.c_str());
  lua_pop(L_, 1);
}

// Metatables are built per class and not copied from the base, so an operator set here does not
// reach derived classes.
void Binder::SetMetamethod(ClassInfo* cls, const char* event, lua_CFunction f) {
  detail::PushRef(L_, cls->metatable);
  PushFunction(L_, f, (cls->qualified + "." + event).c_str());
  lua_setfield(L_, -2, event);
  lua_pop(L_, 1);
}

void Binder::AliasMetamethod(ClassInfo* cls, const char* event, const std::string& method) {
  detail::PushRef(L_, cls->metatable);
  detail::PushRef(L_, cls->methods);
  // Copies the function that is registered now, including one inherited from a base. The method
  // has to exist already, otherwise nil is stored, and a closure installed under that name later
  // is not picked up.
  lua_getfield(L_, -1, method.c_str());
  lua_remove(L_, -2);
  lua_setfield(L_, -2, event);
  lua_pop(L_, 1);
}

// New is looked up when the class is called, so it may be registered after this.
void Binder::CallableTable(ClassInfo* cls) {
  detail::PushRef(L_, cls->table);
  lua_getmetatable(L_, -1);
  PushFunction<detail::CallNew>(L_);
  lua_setfield(L_, -2, "__call");
  lua_pop(L_, 2);
}

// Replaces the class table's __newindex with one that always raises. AddMethod for statics and
// AddConstant store new names through the same metamethod, so they must come before sealing.
void Binder::SealTable(ClassInfo* cls) {
  detail::PushRef(L_, cls->table);
  lua_getmetatable(L_, -1);
  lua_pushlightuserdata(L_, cls);
  PushFunction<detail::SealedSet>(L_, 1);
  lua_setfield(L_, -2, "__newindex");
  lua_pop(L_, 2);
}

}  // namespace engine::lua
