/*
 * Turns host and script values into items that carry an identity, and keeps those items in lists
 * and dictionaries that check positions and keys. Lists search by comparing items, while
 * dictionaries look a key up by its id. Both reach their contents through d_ and raise the version
 * there with each change. An enumerator remembers the version of its source and refuses to move on
 * once that differs. MoveNext has to succeed before Current can be read.
 */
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
  // Relaxed order is enough: serials only need to differ, and they order no other memory.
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
  // A value of another type gets a fresh serial, so converting the same one twice gives two
  // different identities.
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
    // A box whose pointer is null becomes the same empty item as nil.
    if (!b->ptr) return Item();
    return Item(std::move(value), b->identity());
  }
  // Tables, functions and other unboxed values are identified by address, so the same table
  // matches itself but not another with equal contents.
  return Item(Value::At(L, idx), lua_topointer(L, idx));
}

std::string Item::Describe() const {
  if (auto* s = std::get_if<std::string>(&id_)) return *s;
  if (auto* d = std::get_if<double>(&id_)) {
    char text[32];
    // Whole numbers print without a fraction: 3.0 gives "3".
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
  // With three items, 3 skips the check and appends, while 4 and -1 throw.
  if (index != Count()) Check(index, Count());  // the end is a place to insert at
  d_->items.insert(d_->items.begin() + index, std::move(item));
  ++d_->version;
}

void List::Set(int index, Item item) {
  Check(index, Count());
  d_->items[static_cast<size_t>(index)] = std::move(item);
  ++d_->version;
}

// The reference points into the list's storage, so don't hold it across a change to the list.
const Item& List::At(int index) const {
  Check(index, Count());
  return d_->items[static_cast<size_t>(index)];
}

// Takes out the first match only: removing a from [a, b, a] leaves [b, a].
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
  // NaN is not equal even to itself, so an entry stored under it could not be found again.
  if (auto* d = std::get_if<double>(&key.id()); d && std::isnan(*d))
    throw std::invalid_argument("a dictionary key must not be NaN");
}

void Dictionary::AddItem(Item key, Item value) {
  CheckKey(key);
  if (d_->index.count(key.id()))
    throw std::invalid_argument("an item with the same key has already been added: " + key.Describe());
  // The index maps a key's id to its position in entries. The size before the push is that
  // position, and the id must be read before key is moved from.
  d_->index.emplace(key.id(), d_->entries.size());
  d_->entries.push_back({std::move(key), std::move(value)});
  ++d_->version;
}

// An existing key keeps its place in the order, and only its value is replaced; a new key goes to
// the end.
void Dictionary::SetItem(Item key, Item value) {
  CheckKey(key);
  auto it = d_->index.find(key.id());
  if (it == d_->index.end()) return AddItem(std::move(key), std::move(value));
  d_->entries[it->second].value = std::move(value);
  ++d_->version;
}

// Gives null for an absent key. The pointer leads into entries, so adding or removing entries can
// invalidate it.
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
  // Copied out first, because erasing from the index invalidates the iterator.
  size_t at = it->second;
  d_->index.erase(it);
  d_->entries.erase(d_->entries.begin() + static_cast<std::ptrdiff_t>(at));
  // Later entries have moved down one place, so their positions must follow: with a, b, c at 0, 1,
  // 2, removing b puts c at 1. This makes removal linear in the number of entries.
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
  // Checked before the end test, so a change is reported even after the enumeration has finished.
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

// Takes the source's present version, so an enumerator stopped by a change can start again from
// the beginning.
void Enumerator::Reset() {
  version_ = source_->Version();
  at_ = -1;
  ended_ = false;
  current_.reset();
}

}  // namespace engine::lua
