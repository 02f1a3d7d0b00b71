// System.String: text helpers.
#include "engine/lua/LanguageLibrary.h"

#include <stdexcept>

#include "engine/lua/Binder.h"

namespace engine::lua::library {

// Builds, joins and splits text for scripts. StringFormat copies the format one character at a
// time and replaces each placeholder with the text of its argument, while StringJoin puts a
// separator between the elements of a collection or between its own arguments. Both use Text to
// turn values into strings, so __tostring is respected in either. Split works on plain C++ strings
// and returns a new array.
int StringFormat(lua_State* L) {
  std::string format = luaL_checkstring(L, 1);
  int argc = lua_gettop(L) - 1;
  // One table argument holds the arguments (an object[] of the host): its 1st element is {0}.
  bool fromTable = argc == 1 && lua_type(L, 2) == LUA_TTABLE && !lua_getmetatable(L, 2);
  // A table with a metatable, such as a Vector3, is formatted as the single argument {0}.
  // lua_getmetatable pushes something only in that case, so only then is there something to pop.
  if (argc == 1 && lua_type(L, 2) == LUA_TTABLE && !fromTable) lua_pop(L, 1);  // the metatable
  if (fromTable) argc = static_cast<int>(lua_objlen(L, 2));
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    char ch = format[i];
    // Doubled braces are handled before the single ones, or the tests below would refuse them.
    // "{{0}}" thus becomes "{0}".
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
    // An unclosed brace and "{}" both arrive here as an empty string. Allowing only digits, and at
    // most six of them, keeps std::stoi within the range of int.
    if (inside.empty() || inside.find_first_not_of("0123456789") != std::string::npos || inside.size() > 6)
      throw std::invalid_argument("a bad placeholder in \"" + format + "\"");
    int n = std::stoi(inside);
    if (n >= argc) throw std::out_of_range("no argument for {" + inside + "} (" + std::to_string(argc) + " given)");
    if (fromTable) {
      lua_rawgeti(L, 2, n + 1);
      out += Text(L, -1);
      lua_pop(L, 1);
    } else {
      // The format is at stack index 1, so {0} is at index 2. In the table form above, {0} is
      // element 1.
      out += Text(L, n + 2);
    }
    // Moves to the closing brace; the loop's own increment then steps past it.
    i = close;
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

namespace {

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

}  // namespace

// Join(separator, sequence or collection) or Join(separator, v1, v2, ...).
int StringJoin(lua_State* L) {
  std::string sep = Stack<std::string>::Get(L, 1);
  std::string out;
  std::vector<Item> items;
  // If the second argument is no sequence or collection, it is joined as a single value, so
  // Join(",", 5) gives "5".
  if (lua_gettop(L) == 2 && Elements(L, 2, items)) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += sep;
      // Each element goes back onto the stack because Text reads its value from there.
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
  // Each character of the string is a separator by itself, so ", " splits at commas and at spaces.
  std::string seps = separators && !separators->empty() ? *separators : std::string(" \t\n\r\v\f");
  auto out = std::make_shared<ObjectArray>();
  size_t start = 0;
  // The loop runs one step past the end, treating the end as a separator so that the last piece is
  // stored. "a,b" split at commas stores "a" at i = 1 and "b" at i = 3.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && seps.find(s[i]) == std::string::npos) continue;
    // A piece is empty when i equals start, as at i = 2 in "a,,b". An empty input gives one empty
    // text, or no elements with dropEmpty.
    if (!(dropEmpty && i == start)) out->push_back(s.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

}  // namespace engine::lua::library
