// The language library's kinds as the host hands them to scripts and scripts make them: lists,
// dictionaries (insertion-ordered), read-only views, enumerators, and type descriptions.
//
//   engine::lua::List cards;                     // shares its elements when copied (a reference)
//   cards.Add(12); cards.Add("ace"); cards.Add(gameObject);
//   engine::lua::Dictionary seats;
//   seats.Add("north", 3);
//   module.CallFunction("Table.Show", {std::any(cards), std::any(seats)});  // scripts see the same objects
//
// Values are what Stack<std::any> converts (numbers, booleans, strings, host objects, other script
// values by reference). RegisterLanguageLibrary puts the script side into the System table.
#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/Lua.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

class Binder;

// A value held by the collections, with the identity that Contains, IndexOf, Remove and dictionary
// keys compare: numbers by value (every arithmetic type as a double), booleans, strings, host
// objects by object (an engine object by its liveness record, others by address), other script
// values (tables, functions) by reference, host values of other types each by themselves; nil is
// its own identity.
class Item {
 public:
  using Id = std::variant<std::monostate, bool, double, std::string, const void*, std::uint64_t>;

  Item() = default;
  Item(std::any value, Id id) : value_(std::move(value)), id_(std::move(id)) {}
  // An identity of one kind (bool, double, std::string, const void*, std::uint64_t).
  template <class X, class = std::enable_if_t<!std::is_same_v<std::decay_t<X>, Id>>>
  Item(std::any value, X&& id) : value_(std::move(value)), id_(std::in_place_type<std::decay_t<X>>, std::forward<X>(id)) {}

  template <class V>
  static Item Of(const V& v);
  static Item Of(const std::any& v);
  // The script value at idx.
  static Item FromScript(lua_State* L, int idx);

  const std::any& value() const { return value_; }
  const Id& id() const { return id_; }
  bool isNil() const { return std::holds_alternative<std::monostate>(id_); }
  bool operator==(const Item& o) const { return id_ == o.id_; }
  // "3", "ace", "(object)": for error texts.
  std::string Describe() const;

 private:
  static std::uint64_t NextSerial();
  std::any value_;
  Id id_;
};

template <class V>
Item Item::Of(const V& v) {
  using T = std::decay_t<V>;
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return Item();
  } else if constexpr (std::is_same_v<T, bool>) {
    return Item(v, v);
  } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    double d = static_cast<double>(v);
    return Item(d, d);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    std::string s{std::string_view(v)};
    return Item(s, s);
  } else if constexpr (std::is_pointer_v<T>) {
    using U = std::remove_cv_t<std::remove_pointer_t<T>>;
    if (!v) return Item();
    if constexpr (std::is_base_of_v<Object, U>)
      return Item(Ref<U>(const_cast<U*>(v)), static_cast<const void*>(v->life().get()));
    else
      return Item(const_cast<U*>(v), static_cast<const void*>(v));
  } else if constexpr (requires { v.was_set(); v.get(); }) {  // Ref<U>
    auto* p = v.get();
    if (!p) return Item();
    return Item(v, static_cast<const void*>(p->life().get()));
  } else if constexpr (requires { typename T::element_type; v.get(); }) {
    if (!v) return Item();
    if constexpr (requires { v->life(); })
      return Item(v, static_cast<const void*>(v->life().get()));
    else
      return Item(v, static_cast<const void*>(v.get()));
  } else if constexpr (requires { v.identity(); }) {
    return Item(v, v.identity());  // the collections below: by the elements they share
  } else {
    return Item(v, NextSerial());
  }
}

// A list of values (a reference: copies share the elements). Indices are 0-based; a bad one
// throws std::out_of_range "index out of range: i (size n)".
class List {
 public:
  List() : d_(std::make_shared<Data>()) {}

  int Count() const { return static_cast<int>(d_->items.size()); }
  template <class V>
  void Add(const V& v) {
    AddItem(Item::Of(v));
  }
  void AddItem(Item item);
  void Insert(int index, Item item);  // index may be Count
  void Set(int index, Item item);
  const Item& At(int index) const;
  bool Remove(const Item& item);  // the first equal one; false when there is none
  void RemoveAt(int index);
  void Clear();
  int IndexOf(const Item& item) const;  // -1 when absent
  bool Contains(const Item& item) const { return IndexOf(item) >= 0; }
  const std::vector<Item>& items() const { return d_->items; }

  // Changes with every write: enumerators refuse to go on after one.
  std::uint64_t version() const { return d_->version; }
  const void* identity() const { return d_.get(); }

 private:
  struct Data {
    std::vector<Item> items;
    std::uint64_t version = 0;
  };
  void Check(int index, int size) const;
  std::shared_ptr<Data> d_;
};

// A view of a list that refuses writes.
class ReadOnlyCollection {
 public:
  explicit ReadOnlyCollection(List list) : list_(std::move(list)) {}
  const List& list() const { return list_; }
  const void* identity() const { return list_.identity(); }

 private:
  List list_;
};

struct KeyValuePair {
  Item key, value;
};

// Keys to values in the order they were first added (a reference: copies share the entries). A nil
// or NaN key throws std::invalid_argument, an Add of a present key std::invalid_argument "an item
// with the same key has already been added: k", At of an absent key std::out_of_range "the key is
// not in the dictionary: k".
class Dictionary {
 public:
  Dictionary() : d_(std::make_shared<Data>()) {}

  int Count() const { return static_cast<int>(d_->entries.size()); }
  template <class K, class V>
  void Add(const K& k, const V& v) {
    AddItem(Item::Of(k), Item::Of(v));
  }
  template <class K, class V>
  void Set(const K& k, const V& v) {
    SetItem(Item::Of(k), Item::Of(v));
  }
  template <class K>
  const Item* Find(const K& k) const {
    return FindItem(Item::Of(k));
  }
  void AddItem(Item key, Item value);
  void SetItem(Item key, Item value);
  const Item* FindItem(const Item& key) const;  // none when absent
  const Item& At(const Item& key) const;
  bool Remove(const Item& key);
  bool ContainsValue(const Item& value) const;
  void Clear();
  const std::vector<KeyValuePair>& entries() const { return d_->entries; }

  std::uint64_t version() const { return d_->version; }
  const void* identity() const { return d_.get(); }

 private:
  struct IdHash {
    size_t operator()(const Item::Id& id) const { return std::hash<Item::Id>()(id); }
  };
  struct Data {
    std::vector<KeyValuePair> entries;
    std::unordered_map<Item::Id, size_t, IdHash> index;
    std::uint64_t version = 0;
  };
  static void CheckKey(const Item& key);
  std::shared_ptr<Data> d_;
};

// The keys or the values of a dictionary, live.
struct DictionaryKeys {
  Dictionary dict;
};
struct DictionaryValues {
  Dictionary dict;
};

// Walks a collection: MoveNext, then Current. A write to the collection after the walk began
// makes MoveNext throw std::logic_error "collection was modified during enumeration"; Current
// outside the elements throws "enumeration has not started or has finished".
class Enumerator {
 public:
  struct Source {
    virtual ~Source() = default;
    virtual int Count() const = 0;
    virtual std::any At(int i) const = 0;
    virtual std::uint64_t Version() const = 0;
  };
  explicit Enumerator(std::shared_ptr<const Source> source);
  bool MoveNext();
  const std::any& Current() const;
  void Reset();

 private:
  std::shared_ptr<const Source> source_;
  std::uint64_t version_ = 0;
  int at_ = -1;
  bool ended_ = false;
  std::any current_;
};

// What scripts read from typeof(x) and x:GetType().
struct TypeInfo {
  std::string name;      // "TcpClient"
  std::string fullName;  // "Brennic.TCP.TcpClient"
  std::shared_ptr<const TypeInfo> base;  // none for System.Object and the script-only kinds
};

// Registers, into the System table: Object, Array (the same class as ObjectArray), Type, Enum,
// String, Delegate, Null (the marker), IsNull, the global typeof, and Collections.Generic
// (List, Dictionary with its KeyCollection and ValueCollection, KeyValuePair, Enumerator) and
// Collections.ObjectModel.ReadOnlyCollection. Every class without a registered base gets the
// instance methods GetType, Equals and ToString.
void RegisterLanguageLibrary(Binder& b);

// Any script value fits an Item parameter; an Item pushes as its value.
template <>
struct Stack<Item> {
  static bool Is(lua_State*, int) { return true; }
  static Item Get(lua_State* L, int idx) { return Item::FromScript(L, idx); }
  static void Push(lua_State* L, const Item& v) { Stack<std::any>::Push(L, v.value()); }
};

}  // namespace engine::lua
