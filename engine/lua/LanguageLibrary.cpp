// RegisterLanguageLibrary: the System table, from the parts in the Library*.cpp files.
#include "engine/lua/LanguageLibrary.h"

#include <optional>
#include <stdexcept>

#include "engine/lua/Binder.h"
#include "engine/lua/Function.h"
#include "engine/lua/Protected.h"
#include "engine/lua/State.h"

namespace engine::lua {
namespace {

// The classes of the System table that have no instances: their tables hold functions.
struct EnumClass {};
struct StringClass {};
struct DelegateClass {};
struct NullObject {};
// Scripts get this object by its address, as System.Null. It must therefore sit at namespace scope
// and not in the frame of RegisterLanguageLibrary, which returns while the pointer is still in
// use.
NullObject theNull;

// Script helpers: Pairs() on the collections, IsNull from the core table.
const char kLibraryChunk[] = R"lua(
local System, methods = ...
local core = require 'engine.lua.core'
System.IsNull = core.isnull
local function walk(self)
  local e, i = self:GetEnumerator(), -1
  return function()
    if e:MoveNext() then
      i = i + 1
      return i, e.Current
    end
  end
end
for _, name in ipairs({'List', 'ReadOnlyCollection', 'Array', 'KeyCollection', 'ValueCollection'}) do
  methods[name].Pairs = walk
end
methods.Dictionary.Pairs = function(self)
  local e = self:GetEnumerator()
  return function()
    if e:MoveNext() then
      local kv = e.Current
      return kv.Key, kv.Value
    end
  end
end
)lua";

// Stores a push function under typeid(T) for a std::any that holds a T directly. The key and the
// any_cast must name the same T, because the cast throws std::bad_any_cast on any other content, a
// shared_ptr<T> included.
template <class T>
void AddValuePusher(detail::Runtime& rt) {
  rt.anyPushers[typeid(T)] = [](lua_State* L, const std::any& v) { Stack<T>::Push(L, std::any_cast<const T&>(v)); };
}

}  // namespace

// Builds the table in three stages: the classes, namespace by namespace, then the pushers for
// std::any values, then the script chunk that adds Pairs. The order matters, as the chunk's second
// argument is made of method tables that exist only once their classes are registered. The host
// array class must be registered before the call. Each BeginNamespace needs its EndNamespace, or
// the classes that follow land in the wrong table.
void RegisterLanguageLibrary(Binder& b) {
  using namespace library;
  lua_State* L = b.L();
  Runtime& rt = b.runtime();
  b.BeginNamespace("System");

  // TypeOfClass and Synthetic look this class up by the full name System.Object and use it as the
  // BaseType of types that have no registered base. Under another name the lookup would find
  // nothing and BaseType would stay empty.
  b.Class<ObjectClass>("Object")
      // Object.Equals(a, b): the same value (numbers, strings, booleans) or the same object
      .RawStatic("Equals", ObjectEquals)
      // Object.ReferenceEquals(a, b), Object.ToString(v), Object.GetType(v)
      .RawStatic("ReferenceEquals", ObjectReferenceEquals)
      .RawStatic("ToString", ObjectToString)
      .RawStatic("GetType", ObjectGetType);
  // obj:GetType(), obj:Equals(other), obj:ToString() on every class without a registered base.
  lua_rawgeti(L, LUA_REGISTRYINDEX, rt.objectMethods);
  // The raw functions read their operands from stack positions 1 and 2. One function thus serves
  // both Object.Equals(a, b) and a:Equals(b), where the colon call passes a as the first argument.
  // After each push the shared method table is at -2, where lua_setfield expects it.
  PushFunction<ObjectGetType>(L);
  lua_setfield(L, -2, "GetType");
  PushFunction<ObjectEquals>(L);
  lua_setfield(L, -2, "Equals");
  PushFunction<ObjectToString>(L);
  lua_setfield(L, -2, "ToString");
  lua_pop(L, 1);

  // System.Array is the host arrays' class (ObjectArray).
  auto* arrayInfo = const_cast<ClassInfo*>(rt.Find(typeid(ObjectArray)));
  // This class is extended here, not created, so the lookup has to succeed before the alias and
  // the builder use the record. The const_cast is needed because Find returns a pointer to const
  // and the builder changes the class.
  if (!arrayInfo) throw std::logic_error("the host array class is not registered");
  b.Alias(typeid(ObjectArray), "Array");
  ClassBuilder<ObjectArray>(b, arrayInfo)
      // Array.New(length): that many nils
      .Factory([](int length) {
        // The sign is tested before the cast, since static_cast<size_t>(-1) is the largest size_t
        // and would ask for an impossible array. A length of 0 is allowed and gives an empty
        // array.
        if (length < 0) throw std::invalid_argument("a negative length");
        return std::make_shared<ObjectArray>(static_cast<size_t>(length));
      })
      .RawMethod("GetEnumerator", ArrayGetEnumerator);

  // BaseType returns the description that TypeOfClass stored in base. It is empty for
  // System.Object and for kinds described without a base, such as a plain table.
  b.Class<TypeInfo>("Type")
      .Getter("Name", [](const TypeInfo& t) { return t.name; })
      .Getter("FullName", [](const TypeInfo& t) { return t.fullName; })
      .Getter("BaseType", [](const TypeInfo& t) { return t.base; })
      .Method("ToString", [](const TypeInfo& t) { return t.fullName; })
      // Type.GetType(fullName) -> the bound class's type or nil
      .RawStatic("GetType", TypeGetType)
      .Metamethod("__eq", TypeEq)
      .Metamethod("__tostring", TypeText);

  b.Class<EnumClass>("Enum")
      .RawStatic("ToInt", EnumToInt)
      // Enum.Parse(enumTable, name [, ignoreCase]) -> value; Enum.GetName(enumTable, value) -> name or nil
      .RawStatic("Parse", EnumParse)
      .RawStatic("GetName", EnumGetName)
      // Enum.GetNames(enumTable), Enum.GetValues(enumTable): sequences ordered by value; IsDefined(t, name or value)
      .RawStatic("GetNames", EnumGetNames)
      .RawStatic("GetValues", EnumGetValues)
      .RawStatic("IsDefined", EnumIsDefined);

  // The optional parameters let both tests treat a missing string as true. An empty string also
  // counts as white space, because find_first_not_of returns npos for it, while " a" finds index 1
  // and gives false.
  b.Class<StringClass>("String")
      .Static("IsNullOrEmpty", [](std::optional<std::string> s) { return !s || s->empty(); })
      .Static("IsNullOrWhiteSpace",
              [](std::optional<std::string> s) { return !s || s->find_first_not_of(" \t\n\r\v\f") == std::string::npos; })
      .RawStatic("Format", StringFormat)
      .RawStatic("Join", StringJoin)
      // String.Split(text [, separatorChars [, dropEmpty]]) -> Array of texts (whitespace when none given)
      .Static("Split", [](std::string s) { return Split(s, std::nullopt, false); })
      .Static("Split", [](std::string s, std::optional<std::string> seps) { return Split(s, std::move(seps), false); })
      .Static("Split", [](std::string s, std::optional<std::string> seps, bool dropEmpty) {
        // The three Split overloads differ only in their number of arguments. The shorter ones
        // fill in nullopt for the separators and false for dropEmpty, so all three end in the same
        // function.
        return Split(s, std::move(seps), dropEmpty);
      });

  // TypeOfClass finds this class by the name System.Delegate and reports it as the base of classes
  // whose callback member is set and which have no registered base.
  b.Class<DelegateClass>("Delegate").RawStatic("Combine", DelegateCombine).RawStatic("Remove", DelegateRemove);

  // System.Null: equal (==) to itself and to every destroyed host object; IsNull(System.Null) holds.
  ClassBuilder<NullObject> null = b.Class<NullObject>("NullObject");
  null.info()->nullMarker = true;
  null.Metamethod("__tostring", NullText);
  lua_getglobal(L, "System");
  // The push leaves the System table at -2, so lua_setfield stores the object there and removes it
  // from the stack. The pop after it removes the table as well.
  Stack<NullObject*>::Push(L, &theNull);
  lua_setfield(L, -2, "Null");
  lua_pop(L, 1);

  b.BeginNamespace("Collections");
  b.BeginNamespace("Generic");
  // One class serves lists, arrays, dictionaries and their key and value views, because what
  // differs between them is in the Source the enumerator holds. The Pairs helpers call MoveNext
  // before each read of Current, including the first.
  b.Class<Enumerator>("Enumerator")
      .Method("MoveNext", &Enumerator::MoveNext)
      .Getter("Current", [](const Enumerator& e) { return e.Current(); })
      .Method("Reset", &Enumerator::Reset);
  b.Class<KeyValuePair>("KeyValuePair")
      .Factory([](Item k, Item v) { return KeyValuePair{std::move(k), std::move(v)}; })
      .Getter("Key", [](const KeyValuePair& p) { return p.key; })
      .Getter("Value", [](const KeyValuePair& p) { return p.value; });

  // The lambdas return by value, so ToTable hands out a copy of the items and later changes to the
  // list do not show in it. ToArray likewise fills a new array.
  b.Class<List>("List")
      .Factory([] { return List(); })
      .Getter("Count", &List::Count)
      .Method("Add", [](List& l, Item v) { l.AddItem(std::move(v)); })
      .Method("Insert", [](List& l, int i, Item v) { l.Insert(i, std::move(v)); })
      .Method("Remove", &List::Remove)
      .Method("RemoveAt", &List::RemoveAt)
      .Method("Clear", &List::Clear)
      .Method("Contains", &List::Contains)
      .Method("IndexOf", &List::IndexOf)
      .Method("get_Item", [](const List& l, int i) { return l.At(i); })
      .Method("set_Item", [](List& l, int i, Item v) { l.Set(i, std::move(v)); })
      .Method("ToArray", [](const List& l) { return ToArray(l.items()); })
      .Method("ToTable", [](const List& l) { return l.items(); })
      .Method("GetEnumerator", [](const List& l) { return Walk(l); })
      .Method("AsReadOnly", [](const List& l) { return ReadOnlyCollection(l); })
      .Indexer(ListIndexGet, ListIndexSet);

  // A dictionary takes keys of any kind that Item::FromScript reads, whereas list indexers accept
  // only whole numbers in range. That is why indexAnyKey is set on the class record at the end of
  // this chain.
  b.Class<Dictionary>("Dictionary")
      .Factory([] { return Dictionary(); })
      .Getter("Count", &Dictionary::Count)
      .Method("Add", [](Dictionary& d, Item k, Item v) { d.AddItem(std::move(k), std::move(v)); })
      .Method("Remove", &Dictionary::Remove)
      .Method("Clear", &Dictionary::Clear)
      .Method("ContainsKey", [](const Dictionary& d, Item k) { return d.FindItem(k) != nullptr; })
      .Method("ContainsValue", &Dictionary::ContainsValue)
      // d:TryGetValue(key) -> found, value
      .Method("TryGetValue",
              [](const Dictionary& d, Item k) {
                // FindItem returns a null pointer for an absent key, so the first result tells an
                // absent key from a key whose value is empty. The value is copied into the tuple,
                // which therefore does not point into the dictionary.
                const Item* v = d.FindItem(k);
                return std::make_tuple(v != nullptr, v ? *v : Item());
              })
      .Method("get_Item", [](const Dictionary& d, Item k) { return d.At(k); })
      .Method("set_Item", [](Dictionary& d, Item k, Item v) { d.SetItem(std::move(k), std::move(v)); })
      .Getter("Keys", [](const Dictionary& d) { return DictionaryKeys{d}; })
      .Getter("Values", [](const Dictionary& d) { return DictionaryValues{d}; })
      .Method("GetEnumerator", [](const Dictionary& d) { return Walk(d, DictionarySource::kPairs); })
      .Indexer(DictionaryIndexGet, DictionaryIndexSet)
      .info()
      ->indexAnyKey = true;
  // Reuses the name of the class registered just above, so that the two view classes are nested
  // under Dictionary.
  b.BeginNamespace("Dictionary");
  b.Class<DictionaryKeys>("KeyCollection")
      .Getter("Count", [](const DictionaryKeys& k) { return k.dict.Count(); })
      .Method("Contains", [](const DictionaryKeys& k, Item key) { return k.dict.FindItem(key) != nullptr; })
      .Method("ToTable", [](const DictionaryKeys& k) { return Items(k); })
      .Method("GetEnumerator", [](const DictionaryKeys& k) { return Walk(k.dict, DictionarySource::kKeys); });
  b.Class<DictionaryValues>("ValueCollection")
      .Getter("Count", [](const DictionaryValues& v) { return v.dict.Count(); })
      .Method("Contains", [](const DictionaryValues& v, Item value) { return v.dict.ContainsValue(value); })
      .Method("ToTable", [](const DictionaryValues& v) { return Items(v); })
      .Method("GetEnumerator", [](const DictionaryValues& v) { return Walk(v.dict, DictionarySource::kValues); });
  b.EndNamespace();
  b.EndNamespace();  // Generic

  b.BeginNamespace("ObjectModel");
  // Reads are forwarded to the wrapped list. The changing methods are bound to ReadOnlyRefuse
  // instead of being left out, so a script that calls Add gets the read-only message and not an
  // error about a missing method.
  b.Class<ReadOnlyCollection>("ReadOnlyCollection")
      .Getter("Count", [](const ReadOnlyCollection& r) { return r.list().Count(); })
      .Method("Contains", [](const ReadOnlyCollection& r, Item v) { return r.list().Contains(v); })
      .Method("IndexOf", [](const ReadOnlyCollection& r, Item v) { return r.list().IndexOf(v); })
      .Method("get_Item", [](const ReadOnlyCollection& r, int i) { return r.list().At(i); })
      .Method("ToArray", [](const ReadOnlyCollection& r) { return ToArray(r.list().items()); })
      .Method("ToTable", [](const ReadOnlyCollection& r) { return r.list().items(); })
      .Method("GetEnumerator", [](const ReadOnlyCollection& r) { return Walk(r.list()); })
      .RawMethod("Add", ReadOnlyRefuse)
      .RawMethod("Insert", ReadOnlyRefuse)
      .RawMethod("Remove", ReadOnlyRefuse)
      .RawMethod("RemoveAt", ReadOnlyRefuse)
      .RawMethod("Clear", ReadOnlyRefuse)
      .RawMethod("set_Item", ReadOnlyRefuse)
      .Indexer(ReadOnlyIndexGet, ReadOnlyRefuse);
  b.EndNamespace();  // ObjectModel
  b.EndNamespace();  // Collections
  b.EndNamespace();  // System

  // Host "object" values holding these kinds by value reach scripts as them.
  AddValuePusher<List>(rt);
  AddValuePusher<Dictionary>(rt);
  AddValuePusher<ReadOnlyCollection>(rt);
  AddValuePusher<KeyValuePair>(rt);
  AddValuePusher<Enumerator>(rt);

  PushFunction<TypeOfFunction>(L);
  lua_setglobal(L, "typeof");

  // sizeof counts the terminating zero of the literal, which must not reach the Lua parser, hence
  // the - 1. On failure the message is on top of the stack. On success the compiled chunk stays
  // there, below the two arguments pushed next.
  if (luaL_loadbuffer(L, kLibraryChunk, sizeof(kLibraryChunk) - 1, "=System") != 0)
    throw std::runtime_error(lua_tostring(L, -1));
  lua_getglobal(L, "System");
  lua_newtable(L);
  // The chunk looks its tables up by these names, so both lists must agree. A name missing here
  // would make methods[name] nil, and setting Pairs on it would raise an error.
  const std::pair<const char*, const std::type_info*> withPairs[] = {
      {"List", &typeid(List)},
      {"ReadOnlyCollection", &typeid(ReadOnlyCollection)},
      {"Array", &typeid(ObjectArray)},
      {"KeyCollection", &typeid(DictionaryKeys)},
      {"ValueCollection", &typeid(DictionaryValues)},
      {"Dictionary", &typeid(Dictionary)}};
  for (const auto& [name, type] : withPairs) {
    // methods is a registry reference. The result of Find is used directly, so each type in the
    // list must already be registered.
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt.Find(*type)->methods);
    lua_setfield(L, -2, name);
  }
  // The call consumes the chunk and both tables. In the chunk, walk starts its counter at -1, so
  // the first index is 0, as in the indexers. It returns the index before the element because a
  // Lua for loop stops when the first value is nil, so a nil element does not end the loop.
  lua_call(L, 2, 0);
}

}  // namespace engine::lua
