/*
 * Script functions are attached to bound host methods here, and scripts get the calls to add,
 * remove and query them. Class and method arguments are first resolved to the runtime's MethodSet
 * records, which hold the whole injection state: the injected function, a callable for the
 * original, and the kind. Inject always releases a set before filling it, so registry references
 * and the careful count stay balanced. Remove and Clear go through the same release step.
 */
#include "engine/lua/Injection.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/Binder.h"
#include "engine/lua/Protected.h"
#include "engine/lua/Runtime.h"

namespace engine::lua {
namespace {

using detail::ClassInfo;
using detail::InjectionKind;
using detail::MethodSet;
using detail::Runtime;

// An empty tag that gives the binder a type to register; the state lives in the method sets.
struct InjectionStation {};

// The class named or given by the value at idx: a class table, or its dotted script name (looked
// up as scripts look it up, so lazy classes register and aliases count).
const ClassInfo* ClassAt(lua_State* L, Runtime& rt, int idx) {
  // The lookup leaves a value on the stack, and resetting to this height drops it whether or not a
  // class was found.
  int top = lua_gettop(L);
  std::string name;
  if (lua_type(L, idx) == LUA_TSTRING) {
    name = lua_tostring(L, idx);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    // Each round replaces the table on top with its field: "A.B.Name" reads A, then B, then Name.
    // A value that is not a table ends the walk early and then fails the class test below.
    while (lua_istable(L, -1) && start <= name.size()) {
      size_t dot = name.find('.', start);
      std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      lua_getfield(L, -1, part.c_str());
      lua_remove(L, -2);
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
  } else if (lua_istable(L, idx)) {
    lua_pushvalue(L, idx);
    name = "(a table)";
  } else {
    throw std::runtime_error("a class table or a class name is expected");
  }
  const ClassInfo* found = nullptr;
  if (lua_istable(L, -1)) {
    // Classes are matched by the identity of their registered table, so an alias finds the same
    // class and an ordinary table is refused.
    for (const auto& c : rt.classes) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, c->table);
      bool same = lua_rawequal(L, -1, -2);
      lua_pop(L, 1);
      if (same) {
        found = c.get();
        break;
      }
    }
  }
  lua_settop(L, top);
  if (!found) throw std::runtime_error("no bound class " + name);
  return found;
}

// The method sets scripts reach as cls.method / obj:method: those of the nearest class that has any.
std::vector<MethodSet*> MethodsAt(lua_State* L, Runtime& rt, int idx, int nameIdx) {
  const ClassInfo* cls = ClassAt(L, rt, idx);
  if (lua_type(L, nameIdx) != LUA_TSTRING) throw std::runtime_error("a method name is expected");
  std::string method = lua_tostring(L, nameIdx);
  for (const ClassInfo* c = cls; c; c = c->base) {
    std::vector<MethodSet*> sets;
    // One name may be indexed under both separators, such as "A.B.Name.Show" and "A.B.Name:Show",
    // so up to two sets are returned. The result is never empty; a failed search throws.
    for (const char* sep : {".", ":"}) {
      auto it = rt.methodIndex.find(c->qualified + sep + method);
      if (it != rt.methodIndex.end()) sets.push_back(it->second);
    }
    if (!sets.empty()) return sets;
  }
  throw std::runtime_error(cls->qualified + " has no method " + method);
}

void Release(lua_State* L, MethodSet* m) {
  // The count drops only if an injection was present, which makes releasing an untouched set
  // harmless. luaL_unref ignores LUA_NOREF. The set needs at least one overload for front().
  if (m->injected != LUA_NOREF) m->rt->AddCareful(m->overloads.front().careful, -1);
  luaL_unref(L, LUA_REGISTRYINDEX, m->injected);
  luaL_unref(L, LUA_REGISTRYINDEX, m->original);
  m->injected = m->original = LUA_NOREF;
}

int Inject(lua_State* L) {
  Runtime& rt = *Runtime::Of(L);
  std::vector<MethodSet*> sets = MethodsAt(L, rt, 1, 2);
  if (!lua_isfunction(L, 3)) throw std::runtime_error("a function is expected to inject");
  InjectionKind kind = InjectionKind::Replace;
  if (!lua_isnoneornil(L, 4)) {
    // Anything but a real number becomes 0 and is rejected, including the string "2"; the exact
    // comparisons also refuse 2.5.
    lua_Number n = lua_type(L, 4) == LUA_TNUMBER ? lua_tonumber(L, 4) : 0;
    if (n != 1 && n != 2 && n != 3 && n != 4) {
      const char* text = lua_tostring(L, 4);
      throw std::runtime_error(std::string("not an injection kind: ") + (text ? text : luaL_typename(L, 4)));
    }
    kind = static_cast<InjectionKind>(static_cast<int>(n));
  }
  // All arguments have been checked by now, so a bad one leaves earlier injections in place. Each
  // set takes its own reference to the function, letting it be released independently.
  for (MethodSet* m : sets) {
    Release(L, m);
    lua_pushvalue(L, 3);
    m->injected = luaL_ref(L, LUA_REGISTRYINDEX);
    m->rt->AddCareful(m->overloads.front().careful, 1);
    // Light userdata is a bare address and keeps nothing alive, so the set must not move or be
    // freed while a script can still call the original.
    lua_pushlightuserdata(L, m);
    PushFunction<detail::CallOriginal>(L, 1);
    m->original = luaL_ref(L, LUA_REGISTRYINDEX);
    m->injection = kind;
  }
  return 0;
}

int Remove(lua_State* L) {
  Runtime& rt = *Runtime::Of(L);
  bool removed = false;
  for (MethodSet* m : MethodsAt(L, rt, 1, 2)) {
    // The flag is read before Release clears it, and it stays true if either set had an injection.
    removed = removed || m->injected != LUA_NOREF;
    Release(L, m);
  }
  lua_pushboolean(L, removed);
  return 1;
}

int IsInjected(lua_State* L) {
  Runtime& rt = *Runtime::Of(L);
  bool injected = false;
  for (MethodSet* m : MethodsAt(L, rt, 1, 2)) injected = injected || m->injected != LUA_NOREF;
  lua_pushboolean(L, injected);
  return 1;
}

int Clear(lua_State* L) {
  for (auto& m : Runtime::Of(L)->methodSets) Release(L, m.get());
  return 0;
}

int ListInjected(lua_State* L) {
  std::vector<std::string> names;
  for (auto& m : Runtime::Of(L)->methodSets)
    if (m->injected != LUA_NOREF) names.push_back(m->qualified);
  std::sort(names.begin(), names.end());
  // Sets can share a qualified name; sorting first puts equal names side by side, as unique
  // requires.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  lua_createtable(L, static_cast<int>(names.size()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    lua_pushlstring(L, names[i].data(), names[i].size());
    // Lua arrays start at 1, hence the shift; with no injections the script gets an empty table.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

}  // namespace

void RegisterInjectionStation(Binder& b) {
  b.BeginNamespace("LuaBinding");
  b.Class<InjectionStation>("InjectionStation")
      .RawStatic("Inject", Inject)
      .RawStatic("Remove", Remove)
      .RawStatic("IsInjected", IsInjected)
      .RawStatic("Clear", Clear)
      .RawStatic("List", ListInjected);
  // Inject casts the numbers 1 to 4 straight to this enum, so its enumerators must stay within
  // that range.
  b.Enum<InjectionKind>("InjectionKind")
      .Value("Before", InjectionKind::Before)
      .Value("After", InjectionKind::After)
      .Value("Replace", InjectionKind::Replace)
      .Value("Wrap", InjectionKind::Wrap);
  b.EndNamespace();
}

}  // namespace engine::lua
