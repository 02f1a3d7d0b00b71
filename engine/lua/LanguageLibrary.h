// What the files of the language library share (RegisterLanguageLibrary in LanguageLibrary.cpp
// puts their functions into the System table). Nothing outside those files needs it.
#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/lua/Collections.h"
#include "engine/lua/Runtime.h"

namespace engine::lua::library {

using detail::ClassInfo;
using detail::Runtime;
using ObjectArray = std::vector<std::any>;

// ---- collections (LibraryCollections.cpp) ----

struct DictionarySource final : Enumerator::Source {
  enum Part { kPairs, kKeys, kValues };
  DictionarySource(Dictionary d, Part p) : dict(std::move(d)), part(p) {}
  int Count() const override { return dict.Count(); }
  std::any At(int i) const override {
    const KeyValuePair& e = dict.entries()[static_cast<size_t>(i)];
    if (part == kKeys) return e.key.value();
    if (part == kValues) return e.value.value();
    return e;
  }
  std::uint64_t Version() const override { return dict.version(); }
  Dictionary dict;
  Part part;
};


Enumerator Walk(const List& l);
Enumerator Walk(const Dictionary& d, DictionarySource::Part p);

template <class C>
std::vector<Item> Items(const C& c) {
  std::vector<Item> out;
  for (const auto& e : c.dict.entries()) out.push_back(std::is_same_v<C, DictionaryKeys> ? e.key : e.value);
  return out;
}

std::shared_ptr<ObjectArray> ToArray(const std::vector<Item>& items);

int ListIndexGet(lua_State* L);
int ListIndexSet(lua_State* L);
int ReadOnlyIndexGet(lua_State* L);
int ReadOnlyRefuse(lua_State* L);
int DictionaryIndexGet(lua_State* L);
int DictionaryIndexSet(lua_State* L);
// array:GetEnumerator(): shares the array the script holds (a borrowed one stays the host's).
int ArrayGetEnumerator(lua_State* L);

// ---- types (LibraryTypes.cpp) ----

// The class of System.Object (no instances; its table holds functions).
struct ObjectClass {};

// The registered class whose class table is at idx.
const ClassInfo* ClassOfTable(lua_State* L, Runtime& rt, int idx);
int TypeOfFunction(lua_State* L);
// System.Type.GetType(fullName): the bound class of that name (a lazy one is registered now), or nil.
int TypeGetType(lua_State* L);
int TypeEq(lua_State* L);
int TypeText(lua_State* L);

// ---- objects, handlers, the null marker (LibraryObject.cpp) ----

// The text of any value (its __tostring when it has one).
std::string Text(lua_State* L, int idx);
int ObjectEquals(lua_State* L);
int ObjectReferenceEquals(lua_State* L);
int ObjectToString(lua_State* L);
int ObjectGetType(lua_State* L);
// Combine(a, b): a + b for handler values (either may be nil); Remove(a, f): a - f.
int DelegateCombine(lua_State* L);
int DelegateRemove(lua_State* L);
int NullText(lua_State* L);

// ---- System.Enum (LibraryEnum.cpp) ----

int EnumToInt(lua_State* L);
int EnumParse(lua_State* L);
int EnumGetName(lua_State* L);
int EnumGetNames(lua_State* L);
int EnumGetValues(lua_State* L);
int EnumIsDefined(lua_State* L);

// ---- System.String (LibraryString.cpp) ----

// Format(format, ...): {0}, {1}, ... are the arguments after the format as text; {{ and }} are braces.
int StringFormat(lua_State* L);
// Join(separator, sequence or collection) or Join(separator, v1, v2, ...).
int StringJoin(lua_State* L);
std::shared_ptr<ObjectArray> Split(const std::string& s, std::optional<std::string> separators, bool dropEmpty);

}  // namespace engine::lua::library
