// System.Enum: bound enumerations are tables of named numbers.
#include "engine/lua/LanguageLibrary.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "engine/lua/Binder.h"

namespace engine::lua::library {

namespace {

// Answers questions about an enumeration by reading its script table, passed as argument 1.
// EnumMembers turns the table into a list sorted by value and then name, and the lookups and
// listings work on that list. Lua's table order is unspecified, so the sort is what makes results
// repeatable when two names share a value. The name found here serves only the error message of
// EnumParse.
std::string EnumName(lua_State* L, int table) {
  if (const ClassInfo* c = ClassOfTable(L, *Runtime::Of(L), table)) return c->qualified;
  return "the enumeration";
}

// The members as (value, name), by value then name.
std::vector<std::pair<double, std::string>> EnumMembers(lua_State* L, int table) {
  luaL_checktype(L, table, LUA_TTABLE);
  std::vector<std::pair<double, std::string>> out;
  lua_pushnil(L);
  // The table index must be absolute, because the key and value pushed during the walk would shift
  // a negative one.
  while (lua_next(L, table)) {
    // The key's type is tested first because lua_tostring changes a number key into a string in
    // place, which would confuse the next lua_next. Entries other than a string key with a number
    // value are skipped.
    if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
      out.emplace_back(lua_tonumber(L, -1), lua_tostring(L, -2));
    // Removes the value but leaves the key, from which lua_next continues.
    lua_pop(L, 1);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int EnumToInt(lua_State* L) {
  if (lua_type(L, 1) != LUA_TNUMBER) throw std::invalid_argument("not an enumeration value");
  lua_pushnumber(L, lua_tonumber(L, 1));
  return 1;
}

int EnumParse(lua_State* L) {
  std::string name = luaL_checkstring(L, 2);
  bool ignoreCase = lua_toboolean(L, 3) != 0;
  auto lower = [](std::string s) {
    // std::tolower is undefined for negative values other than EOF, so a char is first made
    // unsigned.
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
    // The first match wins, so with A = 1 and B = 1 the value 1 gives "A". A value without a name,
    // or an argument that is not a number, ends in nil.
    for (const auto& [value, member] : EnumMembers(L, 1))
      if (value == v) {
        lua_pushlstring(L, member.data(), member.size());
        return 1;
      }
  }
  lua_pushnil(L);
  return 1;
}

namespace {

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

}  // namespace

int EnumGetNames(lua_State* L) { return EnumList(L, true); }
int EnumGetValues(lua_State* L) { return EnumList(L, false); }

int EnumIsDefined(lua_State* L) {
  bool found = false;
  // Numbers are compared with values and strings with names, without conversion: the string "1"
  // does not match the value 1.
  for (const auto& [value, member] : EnumMembers(L, 1))
    if ((lua_type(L, 2) == LUA_TNUMBER && value == lua_tonumber(L, 2)) ||
        (lua_type(L, 2) == LUA_TSTRING && member == lua_tostring(L, 2)))
      found = true;
  lua_pushboolean(L, found);
  return 1;
}

}  // namespace engine::lua::library
