#include "engine/lua/pb/Pb.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/lua/Protected.h"
#include "engine/lua/pb/Codec.h"
#include "engine/lua/pb/Schema.h"

// Every function has two upvalues: the state's Schema (a full userdata) and the cache table
// { user = {}, auto = {}, meta = {}, tostring = tostring }.
// Functions that raise push their message first and call lua_error only after every C++ object
// of theirs has gone out of scope.

namespace engine::lua::pb {
namespace {

constexpr const char* kSchemaMeta = "pb.Schema";

Schema& TheSchema(lua_State* L) { return *static_cast<Schema*>(lua_touserdata(L, lua_upvalueindex(1))); }
int CacheIndex() { return lua_upvalueindex(2); }

int SchemaGc(lua_State* L) {
  static_cast<Schema*>(lua_touserdata(L, 1))->~Schema();
  return 0;
}

// Replaces the cache's sub-tables named in `which` with fresh ones.
void ResetCache(lua_State* L, std::initializer_list<const char*> which) {
  for (const char* name : which) {
    lua_newtable(L);
    lua_setfield(L, CacheIndex(), name);
  }
}

void ForgetCached(lua_State* L, const std::string& fullName) {
  for (const char* name : {"user", "auto", "meta"}) {
    lua_getfield(L, CacheIndex(), name);
    lua_pushnil(L);
    lua_setfield(L, -2, fullName.c_str());
    lua_pop(L, 1);
  }
}

std::string_view ArgString(lua_State* L, int arg) {
  size_t len;
  const char* s = luaL_checklstring(L, arg, &len);
  return {s, len};
}

// Loads a serialized descriptor set and pushes the script's answer: true, or false and the error
// (prefixed with `where` when given).
int LoadDescriptors(lua_State* L, std::string_view bytes, const std::string& where) {
  std::string error;
  if (!TheSchema(L).Load(bytes, &error)) {
    if (!where.empty()) error = where + ": " + error;
    lua_pushboolean(L, 0);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
  }
  ResetCache(L, {"auto", "meta"});
  lua_pushboolean(L, 1);
  return 1;
}

// pb.load(bytes) -> true | false, error
int Load(lua_State* L) { return LoadDescriptors(L, ArgString(L, 1), ""); }

// pb.loadfile(path) -> true | false, error
int LoadFile(lua_State* L) {
  std::string path(ArgString(L, 1));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::string error = "cannot open " + path + ": " + std::strerror(errno);
    lua_pushboolean(L, 0);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
  }
  std::ostringstream data;
  data << in.rdbuf();
  return LoadDescriptors(L, data.str(), path);
}

// pb.encode(type, table) -> bytes; raises on an unknown type or a value the field cannot take.
int EncodeFn(lua_State* L) {
  std::string_view type = ArgString(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  bool ok;
  {
    std::shared_ptr<const Pool> pool = TheSchema(L).pool();
    const gp::Descriptor* d = pool->Message(type);
    std::string out, error;
    if (!d) {
      ok = false;
      error = "unknown message type '" + std::string(type) + "'";
    } else {
      Context c{*pool, TheSchema(L).options, CacheIndex()};
      ok = Encode(L, c, d, 2, out, error);
    }
    if (ok)
      lua_pushlstring(L, out.data(), out.size());
    else
      lua_pushstring(L, ("pb.encode: " + error).c_str());
  }
  if (!ok) return lua_error(L);
  return 1;
}

// pb.decode(type[, bytes[, table]]) -> table | nil, error; raises on an unknown type.
int DecodeFn(lua_State* L) {
  std::string_view type = ArgString(L, 1);
  std::string_view bytes;
  if (!lua_isnoneornil(L, 2)) bytes = ArgString(L, 2);
  int into = 0;
  if (!lua_isnoneornil(L, 3)) {
    luaL_checktype(L, 3, LUA_TTABLE);
    into = 3;
  }
  int results = 1;
  bool unknown = false;
  {
    std::shared_ptr<const Pool> pool = TheSchema(L).pool();
    const gp::Descriptor* d = pool->Message(type);
    if (!d) {
      unknown = true;
      lua_pushstring(L, ("pb.decode: unknown message type '" + std::string(type) + "'").c_str());
    } else {
      Context c{*pool, TheSchema(L).options, CacheIndex()};
      std::string error;
      if (!Decode(L, c, d, bytes, into, error)) {
        lua_pushnil(L);
        lua_pushlstring(L, error.data(), error.size());
        results = 2;
      }
    }
  }
  if (unknown) return lua_error(L);
  return results;
}

// pb.clear() forgets every type; pb.clear(type) one type. Returns whether anything was forgotten.
int Clear(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    TheSchema(L).Clear();
    ResetCache(L, {"user", "auto", "meta"});
    lua_pushboolean(L, 1);
    return 1;
  }
  std::string name(ArgString(L, 1));
  bool found = TheSchema(L).Hide(name);
  if (found) {
    if (!name.empty() && name.front() == '.') name.erase(0, 1);
    ForgetCached(L, name);
  }
  lua_pushboolean(L, found);
  return 1;
}

void PushString(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

// pb.type(name) -> ".full.Name", "Name", "message" | "enum" | "map"; nil when unknown
int TypeFn(lua_State* L) {
  std::string_view name = ArgString(L, 1);
  std::shared_ptr<const Pool> pool = TheSchema(L).pool();
  if (const gp::Descriptor* d = pool->Message(name)) {
    PushString(L, "." + d->full_name());
    PushString(L, d->name());
    lua_pushstring(L, d->options().map_entry() ? "map" : "message");
    return 3;
  }
  if (const gp::EnumDescriptor* e = pool->Enum(name)) {
    PushString(L, "." + e->full_name());
    PushString(L, e->name());
    lua_pushstring(L, "enum");
    return 3;
  }
  lua_pushnil(L);
  return 1;
}

// Iterator over a list of rows (upvalue 1), each a table of `width` values; upvalue 2 the position.
int RowIterator(lua_State* L) {
  auto i = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2))) + 1;
  lua_rawgeti(L, lua_upvalueindex(1), i);
  if (lua_isnil(L, -1)) return 0;
  lua_pushinteger(L, i);
  lua_replace(L, lua_upvalueindex(2));
  int row = lua_gettop(L);
  auto width = static_cast<int>(lua_tointeger(L, lua_upvalueindex(3)));
  for (int k = 1; k <= width; ++k) lua_rawgeti(L, row, k);
  return width;
}

void PushIterator(lua_State* L, int rows, int width) {
  lua_pushvalue(L, rows);
  lua_pushinteger(L, 0);
  lua_pushinteger(L, width);
  PushFunction<RowIterator>(L, 3);
}

// pb.types() -> iterator of (".full.Name", "Name", kind)
int Types(lua_State* L) {
  lua_newtable(L);
  int rows = lua_gettop(L);
  int n = 0;
  TheSchema(L).pool()->ForEachType([&](const std::string& full, const std::string& name, const char* kind) {
    lua_createtable(L, 3, 0);
    PushString(L, full);
    lua_rawseti(L, -2, 1);
    PushString(L, name);
    lua_rawseti(L, -2, 2);
    lua_pushstring(L, kind);
    lua_rawseti(L, -2, 3);
    lua_rawseti(L, rows, ++n);
  });
  PushIterator(L, rows, 3);
  return 1;
}

// Pushes name, number, type, default, label, oneof of a field (6 values).
void PushFieldInfo(lua_State* L, const Context& c, const gp::FieldDescriptor* f) {
  PushString(L, f->name());
  lua_pushinteger(L, f->number());
  if (f->message_type())
    PushString(L, "." + f->message_type()->full_name());
  else if (f->enum_type())
    PushString(L, "." + f->enum_type()->full_name());
  else
    lua_pushstring(L, f->type_name());
  if (f->has_default_value())
    PushDefault(L, c, f);
  else
    lua_pushnil(L);
  lua_pushstring(L, f->is_repeated() ? "repeated" : f->is_required() ? "required" : "optional");
  if (const gp::OneofDescriptor* o = f->real_containing_oneof())
    PushString(L, o->name());
  else
    lua_pushnil(L);
}

// pb.field(type, nameOrNumber) -> name, number, type, default, label, oneof; nil when unknown
int FieldFn(lua_State* L) {
  std::string_view type = ArgString(L, 1);
  std::shared_ptr<const Pool> pool = TheSchema(L).pool();
  const gp::Descriptor* d = pool->Message(type);
  const gp::FieldDescriptor* f = nullptr;
  if (d && lua_type(L, 2) == LUA_TNUMBER)
    f = d->FindFieldByNumber(static_cast<int>(lua_tointeger(L, 2)));
  else if (d && lua_type(L, 2) == LUA_TSTRING)
    f = d->FindFieldByName(std::string(ArgString(L, 2)));
  if (!f) {
    lua_pushnil(L);
    return 1;
  }
  Context c{*pool, TheSchema(L).options, CacheIndex()};
  PushFieldInfo(L, c, f);
  return 6;
}

// pb.fields(type) -> iterator of the field rows of pb.field, in number order; nil when unknown
int Fields(lua_State* L) {
  std::string_view type = ArgString(L, 1);
  std::shared_ptr<const Pool> pool = TheSchema(L).pool();
  const gp::Descriptor* d = pool->Message(type);
  if (!d) {
    lua_pushnil(L);
    return 1;
  }
  Context c{*pool, TheSchema(L).options, CacheIndex()};
  lua_newtable(L);
  int rows = lua_gettop(L);
  int n = 0;
  for (const gp::FieldDescriptor* f : pool->Info(d).sorted) {
    lua_createtable(L, 6, 0);
    int row = lua_gettop(L);
    PushFieldInfo(L, c, f);
    for (int k = 6; k >= 1; --k) lua_rawseti(L, row, k);
    lua_rawseti(L, rows, ++n);
  }
  PushIterator(L, rows, 6);
  return 1;
}

// pb.enum(enumType, name) -> number; pb.enum(enumType, number) -> name; nil when unknown
int EnumFn(lua_State* L) {
  std::string_view type = ArgString(L, 1);
  std::shared_ptr<const Pool> pool = TheSchema(L).pool();
  const gp::EnumDescriptor* e = pool->Enum(type);
  const gp::EnumValueDescriptor* v = nullptr;
  if (e && lua_type(L, 2) == LUA_TNUMBER) {
    v = e->FindValueByNumber(static_cast<int>(lua_tointeger(L, 2)));
    if (v) {
      PushString(L, v->name());
      return 1;
    }
  } else if (e && lua_type(L, 2) == LUA_TSTRING) {
    v = e->FindValueByName(std::string(ArgString(L, 2)));
    if (v) {
      lua_pushinteger(L, v->number());
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

// pb.defaults(type) -> the type's defaults table; pb.defaults(type, table) sets it (nil: back to
// the built one). Raises on an unknown type.
int Defaults(lua_State* L) {
  std::string_view type = ArgString(L, 1);
  bool set = lua_gettop(L) >= 2;
  if (set && !lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
  bool unknown = false;
  {
    std::shared_ptr<const Pool> pool = TheSchema(L).pool();
    const gp::Descriptor* d = pool->Message(type);
    if (!d) {
      unknown = true;
      lua_pushstring(L, ("pb.defaults: unknown message type '" + std::string(type) + "'").c_str());
    } else {
      if (set) {
        lua_getfield(L, CacheIndex(), "user");
        lua_pushvalue(L, 2);
        lua_setfield(L, -2, d->full_name().c_str());
        lua_getfield(L, CacheIndex(), "meta");
        lua_pushnil(L);
        lua_setfield(L, -2, d->full_name().c_str());
        lua_pop(L, 2);
      }
      Context c{*pool, TheSchema(L).options, CacheIndex()};
      PushDefaults(L, c, d);
    }
  }
  if (unknown) return lua_error(L);
  return 1;
}

// pb.option(name): see README.md for the names. Raises on an unknown name.
int OptionFn(lua_State* L) {
  std::string_view name = ArgString(L, 1);
  Options& o = TheSchema(L).options;
  if (name == "enum_as_name") {
    o.enumAsName = true;
  } else if (name == "enum_as_value") {
    o.enumAsName = false;
  } else if (name == "int64_as_number") {
    o.int64 = Int64Mode::Number;
  } else if (name == "int64_as_string") {
    o.int64 = Int64Mode::String;
  } else if (name == "int64_as_hexstring") {
    o.int64 = Int64Mode::Hex;
  } else if (name == "auto_default_values") {
    o.defaults = DefaultsMode::Auto;
  } else if (name == "no_default_values") {
    o.defaults = DefaultsMode::None;
  } else if (name == "use_default_values") {
    o.defaults = DefaultsMode::Use;
  } else if (name == "use_default_metatable") {
    o.defaults = DefaultsMode::Metatable;
  } else if (name == "encode_default_values") {
    o.encodeDefaults = true;
  } else if (name == "no_encode_default_values") {
    o.encodeDefaults = false;
  } else if (name == "decode_default_array") {
    o.decodeDefaultArray = true;
  } else if (name == "no_decode_default_array") {
    o.decodeDefaultArray = false;
  } else if (name == "utf8_check") {
    o.utf8Check = true;
  } else if (name == "no_utf8_check") {
    o.utf8Check = false;
  } else {
    return luaL_error(L, "pb.option: unknown option '%s'", lua_tostring(L, 1));
  }
  // Built defaults hold enum and 64-bit values in the representation the options chose.
  ResetCache(L, {"auto", "meta"});
  lua_pushboolean(L, 1);
  return 1;
}

// pb.tohex(bytes) -> two lower-case hex digits per byte
int ToHex(lua_State* L) {
  static const char digits[] = "0123456789abcdef";
  std::string_view s = ArgString(L, 1);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (unsigned char ch : s) {
    luaL_addchar(&b, digits[ch >> 4]);
    luaL_addchar(&b, digits[ch & 15]);
  }
  luaL_pushresult(&b);
  return 1;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// pb.fromhex(text) -> bytes (white space between digits is ignored) | nil, error
int FromHex(lua_State* L) {
  std::string_view s = ArgString(L, 1);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int high = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') continue;
    int d = HexDigit(ch);
    if (d < 0) {
      luaL_pushresult(&b);
      lua_pushnil(L);
      lua_pushfstring(L, "not a hex digit at position %d", static_cast<int>(i + 1));
      return 2;
    }
    if (high < 0) {
      high = d;
    } else {
      luaL_addchar(&b, static_cast<char>((high << 4) | d));
      high = -1;
    }
  }
  luaL_pushresult(&b);
  if (high >= 0) {
    lua_pushnil(L);
    lua_pushstring(L, "odd number of hex digits");
    return 2;
  }
  return 1;
}

const GuardedReg kFunctions[] = {
    GuardedReg::Of<Load>("load"),         GuardedReg::Of<LoadFile>("loadfile"), GuardedReg::Of<EncodeFn>("encode"),
    GuardedReg::Of<DecodeFn>("decode"),   GuardedReg::Of<Clear>("clear"),       GuardedReg::Of<TypeFn>("type"),
    GuardedReg::Of<Types>("types"),       GuardedReg::Of<FieldFn>("field"),     GuardedReg::Of<Fields>("fields"),
    GuardedReg::Of<EnumFn>("enum"),       GuardedReg::Of<Defaults>("defaults"), GuardedReg::Of<OptionFn>("option"),
    GuardedReg::Of<ToHex>("tohex"),       GuardedReg::Of<FromHex>("fromhex"),
};

}  // namespace
}  // namespace engine::lua::pb

int luaopen_pb(lua_State* L) {
  using namespace engine::lua::pb;
  lua_newtable(L);  // the module
  int module = lua_gettop(L);

  void* mem = lua_newuserdata(L, sizeof(Schema));
  new (mem) Schema();
  if (luaL_newmetatable(L, kSchemaMeta)) {
    engine::lua::PushFunction<SchemaGc>(L);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  int schema = lua_gettop(L);

  lua_newtable(L);
  int cache = lua_gettop(L);
  for (const char* name : {"user", "auto", "meta"}) {
    lua_newtable(L);
    lua_setfield(L, cache, name);
  }
  lua_getglobal(L, "tostring");
  lua_setfield(L, cache, "tostring");

  lua_settop(L, cache);
  lua_pushvalue(L, module);
  lua_insert(L, schema);  // the module again below the upvalues
  engine::lua::SetFunctions(L, kFunctions, 2);
  lua_settop(L, module);
  return 1;
}
