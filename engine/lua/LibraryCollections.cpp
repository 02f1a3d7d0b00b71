// The script side of the collections: enumerator sources, indexers, read-only refusals.
#include "engine/lua/LanguageLibrary.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/lua/Binder.h"
#include "engine/lua/Function.h"

namespace engine::lua::library {

namespace {

// Adapts the collections to scripts: a Source gives an Enumerator its count, elements and version,
// and the index functions carry out reads and writes by key. Walk wraps a list or one part of a
// dictionary in a Source, which the Enumerator then owns through a shared_ptr. The list and
// read-only indexers send their key through IndexArg before they touch an element, while the
// dictionary indexers turn the key into an Item. Script indices start at 0, like those of the
// vectors behind them.
struct ListSource final : Enumerator::Source {
  explicit ListSource(List l) : list(std::move(l)) {}
  int Count() const override { return list.Count(); }
  std::any At(int i) const override { return list.items()[static_cast<size_t>(i)].value(); }
  std::uint64_t Version() const override { return list.version(); }
  List list;
};

// Holds the array through a shared_ptr, so an array with an owner stays alive as long as an
// enumerator over it does, even if the script drops the array itself.
struct ArraySource final : Enumerator::Source {
  explicit ArraySource(std::shared_ptr<const ObjectArray> a) : array(std::move(a)) {}
  int Count() const override { return static_cast<int>(array->size()); }
  std::any At(int i) const override { return (*array)[static_cast<size_t>(i)]; }
  std::uint64_t Version() const override { return 0; }  // a host array keeps its length
  std::shared_ptr<const ObjectArray> array;
};


}  // namespace

Enumerator Walk(const List& l) { return Enumerator(std::make_shared<ListSource>(l)); }
Enumerator Walk(const Dictionary& d, DictionarySource::Part p) {
  return Enumerator(std::make_shared<DictionarySource>(d, p));
}

std::shared_ptr<ObjectArray> ToArray(const std::vector<Item>& items) {
  auto a = std::make_shared<ObjectArray>();
  a->reserve(items.size());
  for (const Item& i : items) a->push_back(i.value());
  return a;
}

namespace {

// Scripts index lists and collections with numbers; a fraction or a number past the end is out of range.
int IndexArg(lua_State* L, int idx, int size) {
  // lua_type is used because lua_isnumber would also accept a string such as "1".
  if (lua_type(L, idx) != LUA_TNUMBER) throw std::out_of_range("index out of range: not a number");
  lua_Number n = lua_tonumber(L, idx);
  // The range test is written as a negation so that NaN, for which both comparisons are false, is
  // refused too. With size 3, the index 2 passes, 3 and -1 fail the range, and 1.5 fails the floor
  // test. With size 0 no index passes. The cast below is then exact, as n is whole and less than
  // an int.
  if (!(n >= 0 && n < size) || n != std::floor(n)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", static_cast<double>(n));
    throw std::out_of_range("index out of range: " + std::string(text) + " (size " + std::to_string(size) + ")");
  }
  return static_cast<int>(n);
}

}  // namespace

int ListIndexGet(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    List* l = BoxedPointer<List>(L, 1);
    if (!l) throw std::logic_error("not a list");
    Stack<Item>::Push(L, l->items()[static_cast<size_t>(IndexArg(L, 2, l->Count()))]);
    return 1;
  });
}

int ListIndexSet(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    List* l = BoxedPointer<List>(L, 1);
    if (!l) throw std::logic_error("not a list");
    // Both arguments are evaluated before Set runs, so an index out of range throws while the list
    // is still unchanged.
    l->Set(IndexArg(L, 2, l->Count()), Item::FromScript(L, 3));
    return 0;
  });
}

int ReadOnlyIndexGet(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    auto* r = BoxedPointer<ReadOnlyCollection>(L, 1);
    if (!r) throw std::logic_error("not a collection");
    Stack<Item>::Push(L, r->list().items()[static_cast<size_t>(IndexArg(L, 2, r->list().Count()))]);
    return 1;
  });
}

namespace {

const char kReadOnly[] = "collection is read-only";

}  // namespace

// lua_error does not return; the return statement only satisfies the signature. The function keeps
// no C++ objects with destructors, which a jump out of it could skip.
int ReadOnlyRefuse(lua_State* L) {
  lua_pushstring(L, kReadOnly);
  return lua_error(L);
}

int DictionaryIndexGet(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    auto* d = BoxedPointer<Dictionary>(L, 1);
    if (!d) throw std::logic_error("not a dictionary");
    Stack<Item>::Push(L, d->At(Item::FromScript(L, 2)));
    return 1;
  });
}

int DictionaryIndexSet(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    auto* d = BoxedPointer<Dictionary>(L, 1);
    if (!d) throw std::logic_error("not a dictionary");
    d->SetItem(Item::FromScript(L, 2), Item::FromScript(L, 3));
    return 0;
  });
}
int ArrayGetEnumerator(lua_State* L) {
  detail::Box* b = detail::ToBox(L, 1);
  auto* a = BoxedPointer<ObjectArray>(L, 1);
  // With an owner in keep, the new pointer shares that ownership but points at the array itself.
  // Without one, it is built from an empty shared_ptr: it is not null, yet it owns and deletes
  // nothing, so the host must keep the array alive during the walk.
  std::shared_ptr<const ObjectArray> shared =
      b->keep ? std::shared_ptr<const ObjectArray>(b->keep, a) : std::shared_ptr<const ObjectArray>(std::shared_ptr<void>(), a);
  Stack<Enumerator>::Push(L, Enumerator(std::make_shared<ArraySource>(std::move(shared))));
  return 1;
}

}  // namespace engine::lua::library
