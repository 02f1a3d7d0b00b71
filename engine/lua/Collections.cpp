#include "engine/lua/Collections.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/lua/Binder.h"
#include "engine/lua/Function.h"
#include "engine/lua/Protected.h"
#include "engine/lua/State.h"
#include "engine/lua/ValueTypes.h"

namespace engine::lua {

// ---- items ----

std::uint64_t Item::NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Item Item::Of(const std::any& v) {
  if (!v.has_value()) return Item();
  const std::type_info& t = v.type();
  if (t == typeid(bool)) return Of(std::any_cast<bool>(v));
  if (t == typeid(int)) return Of(std::any_cast<int>(v));
  if (t == typeid(unsigned)) return Of(std::any_cast<unsigned>(v));
  if (t == typeid(long)) return Of(std::any_cast<long>(v));
  if (t == typeid(long long)) return Of(std::any_cast<long long>(v));
  if (t == typeid(float)) return Of(std::any_cast<float>(v));
  if (t == typeid(double)) return Of(std::any_cast<double>(v));
  if (t == typeid(std::string)) return Of(std::any_cast<const std::string&>(v));
  if (t == typeid(const char*)) return Of(std::any_cast<const char*>(v));
  if (t == typeid(List)) return Of(std::any_cast<const List&>(v));
  if (t == typeid(Dictionary)) return Of(std::any_cast<const Dictionary&>(v));
  return Item(v, NextSerial());
}

Item Item::FromScript(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return Item();
    case LUA_TBOOLEAN:
      return Of(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER:
      return Of(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING:
      return Of(Stack<std::string>::Get(L, idx));
    default:
      break;
  }
  if (detail::Box* b = detail::ToBox(L, idx)) {
    std::any value = Stack<std::any>::Get(L, idx);
    // The shared kinds compare by what they share, so two handles of one list are one value.
    if (const List* l = BoxedPointer<List>(L, idx)) return Item(std::move(value), l->identity());
    if (const Dictionary* d = BoxedPointer<Dictionary>(L, idx)) return Item(std::move(value), d->identity());
    if (!b->ptr) return Item();
    return Item(std::move(value), b->identity());
  }
  return Item(Value::At(L, idx), lua_topointer(L, idx));
}

std::string Item::Describe() const {
  if (auto* s = std::get_if<std::string>(&id_)) return *s;
  if (auto* d = std::get_if<double>(&id_)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", *d);
    return text;
  }
  if (auto* b = std::get_if<bool>(&id_)) return *b ? "true" : "false";
  if (isNil()) return "nil";
  return "(object)";
}

// ---- lists ----

namespace {
std::string OutOfRange(long long index, long long size) {
  return "index out of range: " + std::to_string(index) + " (size " + std::to_string(size) + ")";
}
}  // namespace

void List::Check(int index, int size) const {
  if (index < 0 || index >= size) throw std::out_of_range(OutOfRange(index, size));
}

void List::AddItem(Item item) {
  d_->items.push_back(std::move(item));
  ++d_->version;
}

void List::Insert(int index, Item item) {
  if (index != Count()) Check(index, Count());  // the end is a place to insert at
  d_->items.insert(d_->items.begin() + index, std::move(item));
  ++d_->version;
}

void List::Set(int index, Item item) {
  Check(index, Count());
  d_->items[static_cast<size_t>(index)] = std::move(item);
  ++d_->version;
}

const Item& List::At(int index) const {
  Check(index, Count());
  return d_->items[static_cast<size_t>(index)];
}

bool List::Remove(const Item& item) {
  int at = IndexOf(item);
  if (at < 0) return false;
  RemoveAt(at);
  return true;
}

void List::RemoveAt(int index) {
  Check(index, Count());
  d_->items.erase(d_->items.begin() + index);
  ++d_->version;
}

void List::Clear() {
  d_->items.clear();
  ++d_->version;
}

int List::IndexOf(const Item& item) const {
  for (size_t i = 0; i < d_->items.size(); ++i)
    if (d_->items[i] == item) return static_cast<int>(i);
  return -1;
}

// ---- dictionaries ----

void Dictionary::CheckKey(const Item& key) {
  if (key.isNil()) throw std::invalid_argument("a dictionary key must not be nil");
  if (auto* d = std::get_if<double>(&key.id()); d && std::isnan(*d))
    throw std::invalid_argument("a dictionary key must not be NaN");
}

void Dictionary::AddItem(Item key, Item value) {
  CheckKey(key);
  if (d_->index.count(key.id()))
    throw std::invalid_argument("an item with the same key has already been added: " + key.Describe());
  d_->index.emplace(key.id(), d_->entries.size());
  d_->entries.push_back({std::move(key), std::move(value)});
  ++d_->version;
}

void Dictionary::SetItem(Item key, Item value) {
  CheckKey(key);
  auto it = d_->index.find(key.id());
  if (it == d_->index.end()) return AddItem(std::move(key), std::move(value));
  d_->entries[it->second].value = std::move(value);
  ++d_->version;
}

const Item* Dictionary::FindItem(const Item& key) const {
  auto it = d_->index.find(key.id());
  return it == d_->index.end() ? nullptr : &d_->entries[it->second].value;
}

const Item& Dictionary::At(const Item& key) const {
  CheckKey(key);
  const Item* v = FindItem(key);
  if (!v) throw std::out_of_range("the key is not in the dictionary: " + key.Describe());
  return *v;
}

bool Dictionary::Remove(const Item& key) {
  auto it = d_->index.find(key.id());
  if (it == d_->index.end()) return false;
  size_t at = it->second;
  d_->index.erase(it);
  d_->entries.erase(d_->entries.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [id, i] : d_->index)
    if (i > at) --i;
  ++d_->version;
  return true;
}

bool Dictionary::ContainsValue(const Item& value) const {
  return std::any_of(d_->entries.begin(), d_->entries.end(), [&](const KeyValuePair& e) { return e.value == value; });
}

void Dictionary::Clear() {
  d_->entries.clear();
  d_->index.clear();
  ++d_->version;
}

// ---- enumerators ----

Enumerator::Enumerator(std::shared_ptr<const Source> source) : source_(std::move(source)), version_(source_->Version()) {}

bool Enumerator::MoveNext() {
  if (source_->Version() != version_) throw std::logic_error("collection was modified during enumeration");
  if (ended_) return false;
  if (++at_ < source_->Count()) {
    current_ = source_->At(at_);
    return true;
  }
  ended_ = true;
  current_.reset();
  return false;
}

const std::any& Enumerator::Current() const {
  if (at_ < 0 || ended_) throw std::logic_error("enumeration has not started or has finished");
  return current_;
}

void Enumerator::Reset() {
  version_ = source_->Version();
  at_ = -1;
  ended_ = false;
  current_.reset();
}

namespace {

using detail::ClassInfo;
using detail::Runtime;
using ObjectArray = std::vector<std::any>;

struct ListSource final : Enumerator::Source {
  explicit ListSource(List l) : list(std::move(l)) {}
  int Count() const override { return list.Count(); }
  std::any At(int i) const override { return list.items()[static_cast<size_t>(i)].value(); }
  std::uint64_t Version() const override { return list.version(); }
  List list;
};

struct ArraySource final : Enumerator::Source {
  explicit ArraySource(std::shared_ptr<const ObjectArray> a) : array(std::move(a)) {}
  int Count() const override { return static_cast<int>(array->size()); }
  std::any At(int i) const override { return (*array)[static_cast<size_t>(i)]; }
  std::uint64_t Version() const override { return 0; }  // a host array keeps its length
  std::shared_ptr<const ObjectArray> array;
};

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

Enumerator Walk(const List& l) { return Enumerator(std::make_shared<ListSource>(l)); }
Enumerator Walk(const Dictionary& d, DictionarySource::Part p) {
  return Enumerator(std::make_shared<DictionarySource>(d, p));
}

template <class C>
std::vector<Item> Items(const C& c) {
  std::vector<Item> out;
  for (const auto& e : c.dict.entries()) out.push_back(std::is_same_v<C, DictionaryKeys> ? e.key : e.value);
  return out;
}

std::shared_ptr<ObjectArray> ToArray(const std::vector<Item>& items) {
  auto a = std::make_shared<ObjectArray>();
  a->reserve(items.size());
  for (const Item& i : items) a->push_back(i.value());
  return a;
}

// The classes of the System table that have no instances: their tables hold functions.
struct ObjectClass {};
struct EnumClass {};
struct StringClass {};
struct DelegateClass {};
struct NullObject {};
NullObject theNull;

// Scripts index lists and collections with numbers; a fraction or a number past the end is out of range.
int IndexArg(lua_State* L, int idx, int size) {
  if (lua_type(L, idx) != LUA_TNUMBER) throw std::out_of_range("index out of range: not a number");
  lua_Number n = lua_tonumber(L, idx);
  if (!(n >= 0 && n < size) || n != std::floor(n)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", static_cast<double>(n));
    throw std::out_of_range("index out of range: " + std::string(text) + " (size " + std::to_string(size) + ")");
  }
  return static_cast<int>(n);
}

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

const char kReadOnly[] = "collection is read-only";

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

// array:GetEnumerator(): shares the array the script holds (a borrowed one stays the host's).
int ArrayGetEnumerator(lua_State* L) {
  detail::Box* b = detail::ToBox(L, 1);
  auto* a = BoxedPointer<ObjectArray>(L, 1);
  std::shared_ptr<const ObjectArray> shared =
      b->keep ? std::shared_ptr<const ObjectArray>(b->keep, a) : std::shared_ptr<const ObjectArray>(std::shared_ptr<void>(), a);
  Stack<Enumerator>::Push(L, Enumerator(std::make_shared<ArraySource>(std::move(shared))));
  return 1;
}

// ---- types ----

const ClassInfo* ClassNamed(Runtime& rt, const std::string& fullName) {
  for (const auto& c : rt.classes)
    if (c->qualified == fullName) return c.get();
  return nullptr;
}

std::shared_ptr<const TypeInfo> TypeOfClass(Runtime& rt, const ClassInfo* c);

std::shared_ptr<const TypeInfo> Synthetic(Runtime& rt, std::string name, std::string fullName, bool hasBase = true) {
  auto t = std::make_shared<TypeInfo>();
  t->name = std::move(name);
  t->fullName = std::move(fullName);
  if (hasBase)
    if (const ClassInfo* o = ClassNamed(rt, "System.Object")) t->base = TypeOfClass(rt, o);
  return t;
}

std::shared_ptr<const TypeInfo> TypeOfClass(Runtime& rt, const ClassInfo* c) {
  auto t = std::make_shared<TypeInfo>();
  t->name = c->name;
  t->fullName = c->qualified;
  if (c->base) {
    t->base = TypeOfClass(rt, c->base);
  } else if (*c->type != typeid(ObjectClass)) {
    const ClassInfo* b = ClassNamed(rt, c->callback ? "System.Delegate" : "System.Object");
    if (b && b != c) t->base = TypeOfClass(rt, b);
  }
  return t;
}

// The registered class whose class table is at idx.
const ClassInfo* ClassOfTable(lua_State* L, Runtime& rt, int idx) {
  for (const auto& c : rt.classes) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->table);
    bool same = lua_rawequal(L, -1, idx) != 0;
    lua_pop(L, 1);
    if (same) return c.get();
  }
  return nullptr;
}

const char* ValueTypeName(lua_State* L, Runtime& rt, int idx) {
  static const std::pair<const std::type_info*, const char*> kinds[] = {
      {&typeid(Vector2), "Vector2"}, {&typeid(Vector3), "Vector3"}, {&typeid(Quaternion), "Quaternion"},
      {&typeid(Color), "Color"},     {&typeid(Rect), "Rect"}};
  if (!lua_getmetatable(L, idx)) return nullptr;
  const char* found = nullptr;
  for (const auto& [type, name] : kinds) {
    auto it = rt.valueMetatables.find(*type);
    if (it == rt.valueMetatables.end()) continue;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    if (same) {
      found = name;
      break;
    }
  }
  lua_pop(L, 1);
  return found;
}

// The type of the script value at idx: a host object's class, a class table's class, the
// language's kinds for plain values; none for nil.
std::shared_ptr<const TypeInfo> TypeOf(lua_State* L, int idx) {
  Runtime& rt = *Runtime::Of(L);
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return nullptr;
    case LUA_TBOOLEAN:
      return Synthetic(rt, "Boolean", "System.Boolean");
    case LUA_TNUMBER:
      return Synthetic(rt, "Double", "System.Double");
    case LUA_TSTRING:
      if (const ClassInfo* s = ClassNamed(rt, "System.String")) return TypeOfClass(rt, s);
      return Synthetic(rt, "String", "System.String");
    case LUA_TTABLE:
      if (const ClassInfo* c = ClassOfTable(L, rt, idx)) return TypeOfClass(rt, c);
      if (const char* v = ValueTypeName(L, rt, idx)) return Synthetic(rt, v, std::string("engine.") + v);
      return Synthetic(rt, "table", "table", false);
    case LUA_TUSERDATA:
      if (detail::Box* b = detail::ToBox(L, idx); b && b->cls) return TypeOfClass(rt, b->cls);
      [[fallthrough]];
    default:
      return Synthetic(rt, luaL_typename(L, idx), luaL_typename(L, idx), false);
  }
}

int PushType(lua_State* L, std::shared_ptr<const TypeInfo> t) {
  Stack<std::shared_ptr<const TypeInfo>>::Push(L, t);
  return 1;
}

int TypeOfFunction(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] { return PushType(L, TypeOf(L, 1)); });
}

// System.Type.GetType(fullName): the bound class of that name (a lazy one is registered now), or nil.
int TypeGetType(lua_State* L) {
  return detail::Guard(L, [&] {
    Runtime& rt = *Runtime::Of(L);
    std::string name = luaL_checkstring(L, 1);
    const ClassInfo* c = ClassNamed(rt, name);
    if (!c && rt.RegisterLazy(name)) c = ClassNamed(rt, name);
    if (!c) {
      lua_pushnil(L);
      return 1;
    }
    return PushType(L, TypeOfClass(rt, c));
  });
}

int TypeEq(lua_State* L) {
  detail::HostCall host;
  auto* a = BoxedPointer<TypeInfo>(L, 1);
  auto* b = BoxedPointer<TypeInfo>(L, 2);
  lua_pushboolean(L, a && b && a->fullName == b->fullName);
  return 1;
}

int TypeText(lua_State* L) {
  detail::HostCall host;
  auto* t = BoxedPointer<TypeInfo>(L, 1);
  lua_pushstring(L, t ? t->fullName.c_str() : "(type)");
  return 1;
}

// ---- text of any value ----

std::string Text(lua_State* L, int idx) {
  if (idx < 0) idx = lua_gettop(L) + idx + 1;
  if (luaL_callmeta(L, idx, "__tostring")) {
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
  }
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return "";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      lua_pushvalue(L, idx);
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      std::string out(s, n);
      lua_pop(L, 1);
      return out;
    }
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "%s: %p", luaL_typename(L, idx), lua_topointer(L, idx));
      return text;
    }
  }
}

// ---- System.Object ----

int ObjectEquals(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    bool same = Item::FromScript(L, 1) == Item::FromScript(L, 2);
    lua_pushboolean(L, same);
    return 1;
  });
}

int ObjectReferenceEquals(lua_State* L) {
  detail::HostCall host;
  detail::Box* a = detail::ToBox(L, 1);
  detail::Box* b = detail::ToBox(L, 2);
  lua_pushboolean(L, a && b ? a->ptr && a->identity() == b->identity() : lua_rawequal(L, 1, 2));
  return 1;
}

int ObjectToString(lua_State* L) {
  detail::HostCall host;
  return detail::Guard(L, [&] {
    std::string s = Text(L, 1);
    lua_pushlstring(L, s.data(), s.size());
    return 1;
  });
}

int ObjectGetType(lua_State* L) { return TypeOfFunction(L); }

// ---- System.Enum (bound enumerations are tables of named numbers) ----

std::string EnumName(lua_State* L, int table) {
  if (const ClassInfo* c = ClassOfTable(L, *Runtime::Of(L), table)) return c->qualified;
  return "the enumeration";
}

// The members as (value, name), by value then name.
std::vector<std::pair<double, std::string>> EnumMembers(lua_State* L, int table) {
  luaL_checktype(L, table, LUA_TTABLE);
  std::vector<std::pair<double, std::string>> out;
  lua_pushnil(L);
  while (lua_next(L, table)) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
      out.emplace_back(lua_tonumber(L, -1), lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int EnumToInt(lua_State* L) {
  if (lua_type(L, 1) != LUA_TNUMBER) throw std::invalid_argument("not an enumeration value");
  lua_pushnumber(L, lua_tonumber(L, 1));
  return 1;
}

int EnumParse(lua_State* L) {
  std::string name = luaL_checkstring(L, 2);
  bool ignoreCase = lua_toboolean(L, 3) != 0;
  auto lower = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  for (const auto& [value, member] : EnumMembers(L, 1))
    if (member == name || (ignoreCase && lower(member) == lower(name))) {
      lua_pushnumber(L, value);
      return 1;
    }
  throw std::invalid_argument("'" + name + "' is not a member of " + EnumName(L, 1));
}

int EnumGetName(lua_State* L) {
  if (lua_type(L, 2) == LUA_TNUMBER) {
    lua_Number v = lua_tonumber(L, 2);
    for (const auto& [value, member] : EnumMembers(L, 1))
      if (value == v) {
        lua_pushlstring(L, member.data(), member.size());
        return 1;
      }
  }
  lua_pushnil(L);
  return 1;
}

int EnumList(lua_State* L, bool names) {
  auto members = EnumMembers(L, 1);
  lua_createtable(L, static_cast<int>(members.size()), 0);
  int i = 0;
  for (const auto& [value, member] : members) {
    if (names)
      lua_pushlstring(L, member.data(), member.size());
    else
      lua_pushnumber(L, value);
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}
int EnumGetNames(lua_State* L) { return EnumList(L, true); }
int EnumGetValues(lua_State* L) { return EnumList(L, false); }

int EnumIsDefined(lua_State* L) {
  bool found = false;
  for (const auto& [value, member] : EnumMembers(L, 1))
    if ((lua_type(L, 2) == LUA_TNUMBER && value == lua_tonumber(L, 2)) ||
        (lua_type(L, 2) == LUA_TSTRING && member == lua_tostring(L, 2)))
      found = true;
  lua_pushboolean(L, found);
  return 1;
}

// ---- System.String ----

// Format(format, ...): {0}, {1}, ... are the arguments after the format as text; {{ and }} are braces.
int StringFormat(lua_State* L) {
  std::string format = luaL_checkstring(L, 1);
  int argc = lua_gettop(L) - 1;
  // One table argument holds the arguments (an object[] of the host): its 1st element is {0}.
  bool fromTable = argc == 1 && lua_type(L, 2) == LUA_TTABLE && !lua_getmetatable(L, 2);
  if (argc == 1 && lua_type(L, 2) == LUA_TTABLE && !fromTable) lua_pop(L, 1);  // the metatable
  if (fromTable) argc = static_cast<int>(lua_objlen(L, 2));
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    char ch = format[i];
    if ((ch == '{' || ch == '}') && i + 1 < format.size() && format[i + 1] == ch) {
      out += ch;
      ++i;
      continue;
    }
    if (ch == '}') throw std::invalid_argument("a '}' without its '{' in \"" + format + "\"");
    if (ch != '{') {
      out += ch;
      continue;
    }
    size_t close = format.find('}', i);
    std::string inside = close == std::string::npos ? "" : format.substr(i + 1, close - i - 1);
    if (inside.empty() || inside.find_first_not_of("0123456789") != std::string::npos || inside.size() > 6)
      throw std::invalid_argument("a bad placeholder in \"" + format + "\"");
    int n = std::stoi(inside);
    if (n >= argc) throw std::out_of_range("no argument for {" + inside + "} (" + std::to_string(argc) + " given)");
    if (fromTable) {
      lua_rawgeti(L, 2, n + 1);
      out += Text(L, -1);
      lua_pop(L, 1);
    } else {
      out += Text(L, n + 2);
    }
    i = close;
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

// The elements of a script sequence or a collection at idx; false when it is neither.
bool Elements(lua_State* L, int idx, std::vector<Item>& out) {
  if (lua_type(L, idx) == LUA_TTABLE) {
    int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      out.push_back(Item::FromScript(L, -1));
      lua_pop(L, 1);
    }
    return true;
  }
  if (auto* l = BoxedPointer<List>(L, idx)) return out = l->items(), true;
  if (auto* r = BoxedPointer<ReadOnlyCollection>(L, idx)) return out = r->list().items(), true;
  if (auto* k = BoxedPointer<DictionaryKeys>(L, idx)) return out = Items(*k), true;
  if (auto* v = BoxedPointer<DictionaryValues>(L, idx)) return out = Items(*v), true;
  if (auto* a = BoxedPointer<ObjectArray>(L, idx)) {
    for (const auto& e : *a) out.push_back(Item(e, {}));
    return true;
  }
  return false;
}

// Join(separator, sequence or collection) or Join(separator, v1, v2, ...).
int StringJoin(lua_State* L) {
  std::string sep = Stack<std::string>::Get(L, 1);
  std::string out;
  std::vector<Item> items;
  if (lua_gettop(L) == 2 && Elements(L, 2, items)) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += sep;
      Stack<Item>::Push(L, items[i]);
      out += Text(L, -1);
      lua_pop(L, 1);
    }
  } else {
    for (int i = 2; i <= lua_gettop(L); ++i) {
      if (i > 2) out += sep;
      out += Text(L, i);
    }
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

std::shared_ptr<ObjectArray> Split(const std::string& s, std::optional<std::string> separators, bool dropEmpty) {
  std::string seps = separators && !separators->empty() ? *separators : std::string(" \t\n\r\v\f");
  auto out = std::make_shared<ObjectArray>();
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && seps.find(s[i]) == std::string::npos) continue;
    if (!(dropEmpty && i == start)) out->push_back(s.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

// ---- System.Delegate ----

// Combine(a, b): a + b for handler values (either may be nil); Remove(a, f): a - f.
int DelegateCombine(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return lua_pushvalue(L, 2), 1;
  if (lua_isnoneornil(L, 2)) return lua_pushvalue(L, 1), 1;
  int holder = luaL_getmetafield(L, 1, "__add") ? 1 : luaL_getmetafield(L, 2, "__add") ? 2 : 0;
  if (!holder) throw std::invalid_argument("Combine takes handler values (a function alone has no handler type)");
  (void)holder;
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

int DelegateRemove(lua_State* L) {
  if (lua_isnoneornil(L, 1) || lua_isnoneornil(L, 2)) return lua_pushvalue(L, 1), 1;
  if (!luaL_getmetafield(L, 1, "__sub")) throw std::invalid_argument("Remove takes a handler value first");
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

int NullText(lua_State* L) {
  lua_pushliteral(L, "null");
  return 1;
}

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

template <class T>
void AddValuePusher(Runtime& rt) {
  rt.anyPushers[typeid(T)] = [](lua_State* L, const std::any& v) { Stack<T>::Push(L, std::any_cast<const T&>(v)); };
}

}  // namespace

void RegisterLanguageLibrary(Binder& b) {
  lua_State* L = b.L();
  Runtime& rt = b.runtime();
  b.BeginNamespace("System");

  b.Class<ObjectClass>("Object")
      // Object.Equals(a, b): the same value (numbers, strings, booleans) or the same object
      .RawStatic("Equals", ObjectEquals)
      // Object.ReferenceEquals(a, b), Object.ToString(v), Object.GetType(v)
      .RawStatic("ReferenceEquals", ObjectReferenceEquals)
      .RawStatic("ToString", ObjectToString)
      .RawStatic("GetType", ObjectGetType);
  // obj:GetType(), obj:Equals(other), obj:ToString() on every class without a registered base.
  lua_rawgeti(L, LUA_REGISTRYINDEX, rt.objectMethods);
  PushFunction<ObjectGetType>(L);
  lua_setfield(L, -2, "GetType");
  PushFunction<ObjectEquals>(L);
  lua_setfield(L, -2, "Equals");
  PushFunction<ObjectToString>(L);
  lua_setfield(L, -2, "ToString");
  lua_pop(L, 1);

  // System.Array is the host arrays' class (ObjectArray).
  auto* arrayInfo = const_cast<ClassInfo*>(rt.Find(typeid(ObjectArray)));
  if (!arrayInfo) throw std::logic_error("the host array class is not registered");
  b.Alias(typeid(ObjectArray), "Array");
  ClassBuilder<ObjectArray>(b, arrayInfo)
      // Array.New(length): that many nils
      .Factory([](int length) {
        if (length < 0) throw std::invalid_argument("a negative length");
        return std::make_shared<ObjectArray>(static_cast<size_t>(length));
      })
      .RawMethod("GetEnumerator", ArrayGetEnumerator);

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
        return Split(s, std::move(seps), dropEmpty);
      });

  b.Class<DelegateClass>("Delegate").RawStatic("Combine", DelegateCombine).RawStatic("Remove", DelegateRemove);

  // System.Null: equal (==) to itself and to every destroyed host object; IsNull(System.Null) holds.
  ClassBuilder<NullObject> null = b.Class<NullObject>("NullObject");
  null.info()->nullMarker = true;
  null.Metamethod("__tostring", NullText);
  lua_getglobal(L, "System");
  Stack<NullObject*>::Push(L, &theNull);
  lua_setfield(L, -2, "Null");
  lua_pop(L, 1);

  b.BeginNamespace("Collections");
  b.BeginNamespace("Generic");
  b.Class<Enumerator>("Enumerator")
      .Method("MoveNext", &Enumerator::MoveNext)
      .Getter("Current", [](const Enumerator& e) { return e.Current(); })
      .Method("Reset", &Enumerator::Reset);
  b.Class<KeyValuePair>("KeyValuePair")
      .Factory([](Item k, Item v) { return KeyValuePair{std::move(k), std::move(v)}; })
      .Getter("Key", [](const KeyValuePair& p) { return p.key; })
      .Getter("Value", [](const KeyValuePair& p) { return p.value; });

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

  if (luaL_loadbuffer(L, kLibraryChunk, sizeof(kLibraryChunk) - 1, "=System") != 0)
    throw std::runtime_error(lua_tostring(L, -1));
  lua_getglobal(L, "System");
  lua_newtable(L);
  const std::pair<const char*, const std::type_info*> withPairs[] = {
      {"List", &typeid(List)},
      {"ReadOnlyCollection", &typeid(ReadOnlyCollection)},
      {"Array", &typeid(ObjectArray)},
      {"KeyCollection", &typeid(DictionaryKeys)},
      {"ValueCollection", &typeid(DictionaryValues)},
      {"Dictionary", &typeid(Dictionary)}};
  for (const auto& [name, type] : withPairs) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt.Find(*type)->methods);
    lua_setfield(L, -2, name);
  }
  lua_call(L, 2, 0);
}

}  // namespace engine::lua
