/*
 * Host-side handles pin script values in the Lua registry, and script calls run in protected mode
 * with errors turned into C++ exceptions. A handle shares one holder, which owns a registry slot
 * and the state's life record; closing the state is seen through that record's null L. CallWith
 * lays out handler, function and arguments, then ProtectedCall runs them and copies results into
 * Values. On failure ErrorHandler appends the traceback, and ThrowCallError cuts the text apart
 * again for the ScriptError.
 */
#include "engine/lua/Function.h"

#include <stdexcept>
#include <thread>

#include "engine/core/Player.h"
#include "engine/lua/State.h"

namespace engine::lua {

namespace {
const std::shared_ptr<StateLife>& NoLife() {
  static const std::shared_ptr<StateLife> none;
  return none;
}
}  // namespace

Reference::Holder::~Holder() {
  // A nil value gets LUA_REFNIL from luaL_ref and occupies no slot, so there is nothing to free.
  if (!life || ref == LUA_NOREF || ref == LUA_REFNIL || !life->L) return;
  if (std::this_thread::get_id() == life->mainThread) {
    luaL_unref(life->L, LUA_REGISTRYINDEX, ref);
    return;
  }
  // Released on another thread: the registry is only touched on the main thread.
  Player::Post([l = life, r = ref] {
    // The state may have closed before the posted task runs, so L is tested again; the lambda owns
    // copies because the holder is gone by then.
    if (l->L) luaL_unref(l->L, LUA_REGISTRYINDEX, r);
  });
}

Reference Reference::At(lua_State* L, int idx) {
  Reference r;
  State* s = State::Of(L);
  if (!s) return r;
  r.h_ = std::make_shared<Holder>();
  r.h_->life = s->life();
  // luaL_ref pops what it stores, so a copy is pushed to leave the caller's stack unchanged.
  lua_pushvalue(L, idx);
  r.h_->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return r;
}

bool Reference::Push(lua_State* L) const {
  if (!alive()) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, h_->ref);
  return true;
}

const std::shared_ptr<StateLife>& Reference::life() const { return h_ ? h_->life : NoLife(); }

// Separately made references to one table are equal: both values are pushed and compared raw,
// without __eq. Different holders compare unequal once the state is closed.
bool Reference::operator==(const Reference& o) const {
  if (h_ == o.h_) return true;
  lua_State* L = state();
  if (!L || L != o.state() || !lua_checkstack(L, 2)) return false;
  Push(L);
  o.Push(L);
  bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

Value Value::At(lua_State* L, int idx) {
  Value v;
  int t = lua_type(L, idx);
  switch (t) {
    case LUA_TNONE:
    case LUA_TNIL:
      break;
    case LUA_TBOOLEAN:
      v = Value(lua_toboolean(L, idx) != 0);
      break;
    case LUA_TNUMBER:
      v = Value(static_cast<double>(lua_tonumber(L, idx)));
      break;
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, idx, &n);
      // Copying by length keeps embedded zero bytes.
      v = Value(std::string(s, n));
      break;
    }
    default:
      v.kind_ = Kind::Other;
      v.typeName_ = t == kTypeCData ? "cdata" : lua_typename(L, t);
      v.ref_ = Reference::At(L, idx);
      break;
  }
  return v;
}

const std::string& Value::KindName() const {
  static const std::string names[] = {"nil", "boolean", "number", "string", "userdata"};
  // The order must match the Kind enumerators, which serve as the index.
  return names[static_cast<int>(kind_)];
}

void Value::Push(lua_State* L) const {
  switch (kind_) {
    case Kind::Nil:
      lua_pushnil(L);
      break;
    case Kind::Boolean:
      lua_pushboolean(L, number_ != 0);
      break;
    case Kind::Number:
      lua_pushnumber(L, number_);
      break;
    case Kind::String:
      lua_pushlstring(L, string_.data(), string_.size());
      break;
    case Kind::Other:
      // A closed reference becomes nil, so exactly one value is pushed in every case.
      if (!ref_.Push(L)) lua_pushnil(L);
      break;
  }
}

std::vector<Value> Function::CallWith(const std::vector<std::any>& args, bool wantResults) const {
  lua_State* L = ref_.state();
  if (!L) return {};
  detail::RequireMainThread(*ref_.life());
  int base = lua_gettop(L);
  if (args.size() > 200 || !lua_checkstack(L, static_cast<int>(args.size()) + 4))
    throw std::runtime_error("script stack overflow");
  detail::StackRestore restore{L, base};
  int errfunc = detail::PushErrorHandler(L, *ref_.life());
  ref_.Push(L);
  for (const auto& a : args) Stack<std::any>::Push(L, a);
  // The guard covers only the pushes, which may throw; from here ProtectedCall resets the stack
  // itself.
  restore.armed = false;
  return detail::ProtectedCall(L, base, errfunc, static_cast<int>(args.size()), wantResults);
}

Function Function::At(lua_State* L, int idx) {
  if (!lua_isfunction(L, idx)) return {};
  return Function(Reference::At(L, idx));
}

namespace detail {

int ErrorHandler(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))
      msg = lua_tostring(L, -1);
    else
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 leaves this handler out of the traceback.
  luaL_traceback(L, L, msg, 1);
  return 1;
}

ScriptError SplitError(const std::string& text) {
  static const std::string kMark = "\nstack traceback:";
  auto at = text.find(kMark);
  if (at == std::string::npos) return ScriptError(text, "");
  // Skipping one character drops the newline, so the stack part starts at "stack traceback:".
  return ScriptError(text.substr(0, at), text.substr(at + 1));
}

void ThrowCallError(lua_State* L, int extra) {
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  std::string text = s ? std::string(s, n) : std::string("(error without a message)");
  // The text is copied before this pop, after which Lua may collect the string.
  lua_pop(L, 1 + extra);
  throw SplitError(text);
}

std::vector<Value> ProtectedCall(lua_State* L, int base, int errfunc, int nargs, bool wantResults) {
  // With base 1 and two arguments the function is at 2 and the top is 4, so first is 4 - 2 = 2;
  // three results then fill 2 to 4.
  int first = lua_gettop(L) - nargs;  // where the function is, and then its results
  int status;
  {
    HostCallScope call;
    status = lua_pcall(L, nargs, wantResults ? LUA_MULTRET : 0, errfunc);
  }
  // The error message replaces function and arguments. With base 3 and a handler pushed at 4 it
  // lands at 5, giving 5 - 1 - 3 = 1 extra value to pop.
  if (status != 0) ThrowCallError(L, lua_gettop(L) - 1 - base);
  std::vector<Value> out;
  if (wantResults) {
    int top = lua_gettop(L);
    out.reserve(static_cast<size_t>(top - first + 1));
    for (int i = first; i <= top; ++i) out.push_back(Value::At(L, i));
  }
  lua_settop(L, base);
  return out;
}

void WrongThread() { throw std::logic_error("scripts can only be called on the main thread"); }

}  // namespace detail
}  // namespace engine::lua
