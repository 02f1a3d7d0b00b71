#include "engine/lua/State.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Binder.h"
#include "engine/lua/NativeLibs.h"
#include "engine/lua/Protected.h"
#include "engine/lua/Tasks.h"

namespace engine::lua {

namespace detail {
void InstallRuntime(lua_State* L, Runtime* rt);
void InstallBoot(lua_State* L, Runtime* rt);
}  // namespace detail

namespace {

constexpr const char* kCoreModule = "engine.lua.core";

struct ValueTypeName {
  const std::type_info* type;
  const char* name;
};
const ValueTypeName kValueTypes[] = {{&typeid(Vector2), "Vector2"},
                                     {&typeid(Vector3), "Vector3"},
                                     {&typeid(Quaternion), "Quaternion"},
                                     {&typeid(Color), "Color"},
                                     {&typeid(Rect), "Rect"}};

State* Self(lua_State* L) { return static_cast<State*>(lua_touserdata(L, lua_upvalueindex(1))); }

// ---- the internal table the base scripts reach with require "engine.lua.core" ----

// isnull(v): nil, the null marker, or a host object that is destroyed (or was never set).
int CoreIsNull(lua_State* L) {
  detail::HostCall host;
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  detail::Box* b = detail::ToBox(L, 1);
  lua_pushboolean(L, b && (b->dead() || !b->ptr || (b->cls && b->cls->nullMarker)));
  return 1;
}

// valuetype(name): the shared metatable of a value type, for the base scripts to fill.
int CoreValueType(lua_State* L) {
  detail::HostCall host;
  const char* name = luaL_checkstring(L, 1);
  detail::Runtime* rt = detail::Runtime::Of(L);
  for (const auto& v : kValueTypes)
    if (std::string_view(name) == v.name) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, rt->valueMetatables.at(*v.type));
      return 1;
    }
  return luaL_error(L, "no value type %s", name);
}

int OpenCore(lua_State* L) {
  lua_newtable(L);
  PushFunction<CoreIsNull>(L);
  lua_setfield(L, -2, "isnull");
  PushFunction<CoreValueType>(L);
  lua_setfield(L, -2, "valuetype");
  OpenTaskSupport(L, lua_gettop(L));
  return 1;
}

// ---- script loading ----

// The package searcher: asks the loader.
int Searcher(lua_State* L) {
  detail::HostCall host;
  State* s = Self(L);
  std::string name = luaL_checkstring(L, 1);
  std::string file;
  if (!s->LoadModule(name, &file)) {
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_pushfstring(L, "\n\tno script '%s' in the script folders", name.c_str());
      return 1;
    }
    // Found but does not compile: the standard loader's words, so scripts and tools recognise it.
    if (!file.empty() && (file[0] == '@' || file[0] == '=')) file.erase(0, 1);
    std::string why = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    std::string text = "error loading module '" + name + "' from file '" + file + "':\n\t" + why;
    lua_pushlstring(L, text.data(), text.size());
    return lua_error(L);
  }
  return 1;
}

// dofile(name): runs a script from the loader.
int DoFileFromLoader(lua_State* L) {
  detail::HostCall host;
  State* s = Self(L);
  std::string name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  if (!s->LoadModule(name)) {
    if (lua_isnil(L, -1)) return luaL_error(L, "cannot open %s", name.c_str());
    return lua_error(L);
  }
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// loadfile(name): the script's function, or nil and the reason.
int LoadFileFromLoader(lua_State* L) {
  detail::HostCall host;
  State* s = Self(L);
  std::string name = luaL_checkstring(L, 1);
  if (s->LoadModule(name)) return 1;
  if (lua_isnil(L, -1)) lua_pushfstring(L, "cannot open %s", name.c_str());
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// print(...): the values as tostring gives them, separated by tabs, as one log line tagged
// "[lua]" (in order with the rest of the log, one line at a time, never buffered). With the log
// switched off (release builds) the line goes to standard output, flushed.
int PrintToLog(lua_State* L) {
  int n = lua_gettop(L);
  std::string line = "[lua] ";
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (!s) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) line += '\t';
    line.append(s, len);
    lua_pop(L, 1);
  }
  if (Log::Enabled()) {
    Log::Info(line);
  } else {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}

// require(name): a name given with the ".lua" ending is the same module as without it (one
// package.loaded entry, run once); then the standard require (upvalue 1).
int RequireOnce(lua_State* L) {
  size_t n = 0;
  const char* name = luaL_checklstring(L, 1, &n);
  if (n > 4 && std::memcmp(name + n - 4, ".lua", 4) == 0) {
    lua_pushlstring(L, name, n - 4);
    lua_replace(L, 1);
  }
  lua_settop(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

// Everything that touches the interpreter while it is being built runs protected.
int Build(lua_State* L) {
  State* s = static_cast<State*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  luaL_openlibs(L);
  OpenNativeLibraries(L);
  detail::InstallBoot(L, &s->runtime());
  for (const auto& v : kValueTypes) {
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, v.name);
    lua_setfield(L, -2, "__name");
    s->runtime().valueMetatables[*v.type] = luaL_ref(L, LUA_REGISTRYINDEX);
  }

  lua_getglobal(L, "package");
  int package = lua_gettop(L);
  lua_getfield(L, package, "preload");
  PushFunction<OpenCore>(L);
  lua_setfield(L, -2, kCoreModule);
  lua_pop(L, 1);
  // Searchers: the preloaded modules, then the loader; no files, no native modules from disk.
  lua_getfield(L, package, "loaders");
  lua_rawgeti(L, -1, 1);
  lua_newtable(L);
  lua_insert(L, -2);
  lua_rawseti(L, -2, 1);
  lua_pushlightuserdata(L, s);
  PushFunction<Searcher>(L, 1);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, package, "loaders");
  lua_pop(L, 1);
  lua_pushstring(L, "");
  lua_setfield(L, package, "path");
  lua_pushstring(L, "");
  lua_setfield(L, package, "cpath");
  lua_pushnil(L);
  lua_setfield(L, package, "loadlib");
  lua_settop(L, package - 1);

  lua_getglobal(L, "require");
  PushFunction<RequireOnce>(L, 1);
  lua_setglobal(L, "require");
  PushFunction<PrintToLog>(L);
  lua_setglobal(L, "print");
  lua_pushlightuserdata(L, s);
  PushFunction<DoFileFromLoader>(L, 1);
  lua_setglobal(L, "dofile");
  lua_pushlightuserdata(L, s);
  PushFunction<LoadFileFromLoader>(L, 1);
  lua_setglobal(L, "loadfile");
  return 0;
}

// Index access of ObjectArray: 0-based, as host arrays are.
int ArrayIndex(lua_State* L, bool set) {
  detail::HostCall host;
  auto* a = BoxedPointer<std::vector<std::any>>(L, 1);
  lua_Number i = lua_tonumber(L, 2);
  if (!a || !(i >= 0 && i < static_cast<lua_Number>(a->size())) || i != static_cast<lua_Number>(static_cast<size_t>(i)))
    return luaL_error(L, "index out of range: %s (size %d)", lua_tostring(L, 2) ? lua_tostring(L, 2) : "(not a number)",
                      a ? static_cast<int>(a->size()) : 0);
  size_t at = static_cast<size_t>(i);
  return detail::Guard(L, [&] {
    if (set) {
      (*a)[at] = Stack<std::any>::Get(L, 3);
      return 0;
    }
    Stack<std::any>::Push(L, (*a)[at]);
    return 1;
  });
}
int ArrayGet(lua_State* L) { return ArrayIndex(L, false); }
int ArraySet(lua_State* L) { return ArrayIndex(L, true); }

// array:ToTable(): the elements as a script sequence (1-based).
int ArrayToTable(lua_State* L) {
  detail::HostCall host;
  auto* a = BoxedPointer<std::vector<std::any>>(L, 1);
  return detail::Guard(L, [&] {
    lua_createtable(L, static_cast<int>(a->size()), 0);
    int i = 0;
    for (const auto& e : *a) {
      Stack<std::any>::Push(L, e);
      lua_rawseti(L, -2, ++i);
    }
    return 1;
  });
}

// Classes every state has: host object arrays ("object[]" values handed to scripts).
void RegisterBuiltins(State& s) {
  using Array = std::vector<std::any>;
  Binder b(s);
  b.Class<Array>("ObjectArray")
      .Getter("Length", [](const Array& a) { return static_cast<int>(a.size()); })
      .RawMethod("ToTable", ArrayToTable)
      .Indexer(ArrayGet, ArraySet);
  s.runtime().anyPushers[typeid(Array)] = [](lua_State* L, const std::any& v) {
    Stack<std::shared_ptr<Array>>::Push(L, std::make_shared<Array>(std::any_cast<const Array&>(v)));
  };
}

}  // namespace

std::string NormalizeModuleName(std::string name) {
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
  for (char& c : name)
    if (c == '.') c = '/';
  return name;
}

// Counts the state's memory against its limit, over the interpreter's own allocator.
struct State::Allocator {
  lua_Alloc inner = nullptr;
  void* innerData = nullptr;
  std::size_t inUse = 0;
  std::size_t limit = 0;
  static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* a = static_cast<Allocator*>(ud);
    size_t old = ptr ? osize : 0;
    if (nsize > old && a->limit && a->inUse + (nsize - old) > a->limit) return nullptr;
    void* out = a->inner(a->innerData, ptr, osize, nsize);
    if (nsize == 0) {
      a->inUse -= old;
    } else if (out) {
      a->inUse = a->inUse - old + nsize;
    }
    return out;
  }
};

namespace {

// The live states' interpreters, for interrupting from a signal handler (no locks there).
constexpr int kInterruptSlots = 16;
std::atomic<lua_State*> g_interruptible[kInterruptSlots];
std::atomic<bool> g_interrupt{false};

std::atomic<double> g_budget{0};
constexpr int kBudgetCount = 1000;  // instructions between budget checks

void ArmHook(lua_State* L);

// The dotted global name of the function on top of the stack ("LuaAPI.GameUpdate"), looking two
// tables deep from the globals without metamethods; "" when it has none.
std::string GlobalNameOf(lua_State* L) {
  int fn = lua_gettop(L);
  std::string found;
  std::function<bool(int, const std::string&, int)> search = [&](int table, const std::string& prefix, int depth) {
    lua_pushnil(L);
    while (lua_next(L, table)) {
      if (lua_type(L, -2) == LUA_TSTRING) {
        std::string key = prefix + lua_tostring(L, -2);
        if (lua_rawequal(L, -1, fn)) {
          found = key;
          lua_pop(L, 2);
          return true;
        }
        if (depth > 0 && lua_type(L, -1) == LUA_TTABLE && key != "_G" && key != "package" &&
            search(lua_gettop(L), key + ".", depth - 1)) {
          lua_pop(L, 2);
          return true;
        }
      }
      lua_pop(L, 1);
    }
    return false;
  };
  if (lua_checkstack(L, 16)) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    search(lua_gettop(L), "", 2);
    lua_pop(L, 1);
  }
  return found;
}

void BudgetCheck(lua_State* L, lua_Debug* ar) {
  detail::HostCallClock& clock = detail::CurrentHostCall();
  double budget = g_budget.load(std::memory_order_relaxed);
  if (budget <= 0 || clock.depth == 0 || clock.reported || State::Now() - clock.start <= budget) return;
  clock.reported = true;
  std::string what = "a script";
  if (lua_getinfo(L, "nSlf", ar)) {
    std::string name = ar->name ? ar->name : GlobalNameOf(L);
    lua_pop(L, 1);
    what = name.empty() ? std::string("a function") : "function '" + name + "'";
    what += std::string(" at ") + ar->short_src + ":" + std::to_string(ar->currentline);
  }
  Log::Warning("Script call over its budget of " + std::to_string(static_cast<int>(budget * 1000 + 0.5)) +
               " ms: " + what + " is running");
}

// One hook for both: the interrupt raises in script code only (host functions, the error
// handler's traceback among them, run on, so the error reaches the host with its own text); it
// stays armed until the request is cleared, so a script that catches the error is stopped again
// at its next instruction. Without a request, the budget is checked.
void StateHook(lua_State* L, lua_Debug* ar) {
  if (g_interrupt.load(std::memory_order_relaxed)) {
    if (lua_getinfo(L, "S", ar) && ar->what && ar->what[0] == 'C') return;
    luaL_error(L, "quit requested");
  }
  if (ar->event == LUA_HOOKCOUNT) BudgetCheck(L, ar);
  if (g_budget.load(std::memory_order_relaxed) <= 0) lua_sethook(L, nullptr, 0, 0);
}

void ArmHook(lua_State* L) {
  if (g_interrupt.load())
    lua_sethook(L, StateHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
  else if (g_budget.load() > 0)
    lua_sethook(L, StateHook, LUA_MASKCOUNT, kBudgetCount);
  else
    lua_sethook(L, nullptr, 0, 0);
}


}  // namespace

void State::RequestInterrupt() {
  g_interrupt.store(true);
  for (auto& slot : g_interruptible)
    if (lua_State* L = slot.load()) ArmHook(L);
}

void State::ClearInterrupt() {
  g_interrupt.store(false);
  for (auto& slot : g_interruptible)
    if (lua_State* L = slot.load()) ArmHook(L);
}

// Compiled code is not checked by the count hook: under a budget the JIT compiler is off.
void ApplyBudgetMode(lua_State* L) {
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (g_budget.load() > 0 ? LUAJIT_MODE_OFF : LUAJIT_MODE_ON));
  ArmHook(L);
}

double detail::BudgetClock() { return State::Now(); }

void State::SetCallBudget(double seconds) {
  g_budget.store(seconds > 0 ? seconds : 0);
  detail::hostCallClock.timing = seconds > 0;
  for (auto& slot : g_interruptible)
    if (lua_State* L = slot.load()) ApplyBudgetMode(L);
}

double State::callBudget() { return g_budget.load(); }

double State::Now() {
  if (clockForTests) return clockForTests();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool State::interruptRequested() { return g_interrupt.load(); }

void State::SetMemoryLimit(std::size_t bytes) {
  if (alloc_) alloc_->limit = bytes;
}
std::size_t State::memoryLimit() const { return alloc_ ? alloc_->limit : 0; }
std::size_t State::memoryInUse() const { return alloc_ ? alloc_->inUse : 0; }

State::State() {
  L_ = luaL_newstate();
  if (!L_) throw std::runtime_error("cannot create the script interpreter");
  // Count what the interpreter holds from here on (what it made before is counted as in use).
  alloc_ = std::make_unique<Allocator>();
  alloc_->inner = lua_getallocf(L_, &alloc_->innerData);
  alloc_->inUse = static_cast<std::size_t>(lua_gc(L_, LUA_GCCOUNT, 0)) * 1024 +
                  static_cast<std::size_t>(lua_gc(L_, LUA_GCCOUNTB, 0));
  alloc_->limit = defaultMemoryLimit;
  lua_setallocf(L_, &Allocator::Alloc, alloc_.get());
  for (auto& slot : g_interruptible) {
    lua_State* none = nullptr;
    if (slot.compare_exchange_strong(none, L_)) break;
  }
  if (g_interrupt.load()) ArmHook(L_);
  life_ = std::make_shared<StateLife>();
  life_->L = L_;
  life_->mainThread = std::this_thread::get_id();
  life_->mainThreadMark = ThreadMark();
  rt_ = std::make_unique<detail::Runtime>();
  rt_->state = this;
  rt_->L = L_;
  rt_->life = life_;
#ifndef NDEBUG
  rt_->SetCheckStack(true);
#endif
  detail::InstallRuntime(L_, rt_.get());
  PushFunction<detail::ErrorHandler>(L_);
  life_->errorHandler = luaL_ref(L_, LUA_REGISTRYINDEX);
  if (lua_cpcall(L_, Protected<Build>(), this) != 0) {
    std::string why = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "unknown error";
    Close();
    throw std::runtime_error("cannot set up the script interpreter: " + why);
  }
  RegisterBuiltins(*this);
  // The default loader finds only the base scripts.
  loader_ = [](const std::string& name) -> std::optional<Chunk> {
    std::string path = std::string(BaseScripts::kDirectory) + "/" + NormalizeModuleName(name) + ".lua";
    if (const std::string* text = BaseScripts::Find(path)) return Chunk{*text, "@" + path};
    return std::nullopt;
  };
  // The stack at rest holds one value: the error handler that calls from outside any host function
  // use (see PushErrorHandler), so the per-frame calls push nothing for it.
  lua_settop(L_, 0);
  PushFunction<detail::ErrorHandler>(L_);
  // After the libraries are open (opening the JIT library switches the compiler on).
  if (g_budget.load() > 0) ApplyBudgetMode(L_);
}

State::~State() { Close(); }

void State::Close() {
  if (!L_) return;
  auto tasks = std::move(tasks_);
  tasks_.clear();
  for (auto& [thread, handle] : tasks) handle.Stop();
  functions_.clear();
  last_ = nullptr;
  generation_ = NextGeneration();
  lua_State* L = L_;
  L_ = nullptr;
  life_->L = nullptr;
  for (auto& slot : g_interruptible) {
    lua_State* mine = L;
    if (slot.compare_exchange_strong(mine, nullptr)) break;
  }
  lua_close(L);
  if (rt_) rt_->Forget();
}

State* State::Of(lua_State* L) {
  detail::Runtime* rt = detail::Runtime::Of(L);
  return rt ? rt->state : nullptr;
}

void State::SetLoader(Loader loader) { loader_ = std::move(loader); }
void State::SetTaskStarter(TaskStarter starter) { taskStarter_ = std::move(starter); }
void State::SetStackChecks(bool on) { rt_->SetCheckStack(on); }
bool State::stackChecks() const { return rt_->checkStack; }

bool State::LoadModule(const std::string& moduleName, std::string* chunkName) {
  std::optional<Chunk> chunk;
  std::string failure;
  try {
    if (moduleName.empty() || !loader_)
      chunk.reset();
    else
      chunk = loader_(moduleName);
  } catch (const std::exception& e) {
    failure = std::string("error loading script '") + moduleName + "': " + e.what();
  }
  if (!failure.empty()) {
    lua_pushlstring(L_, failure.data(), failure.size());
    return false;
  }
  if (!chunk) {
    lua_pushnil(L_);
    return false;
  }
  if (chunkName) *chunkName = chunk->name;
  if (luaL_loadbuffer(L_, chunk->bytes.data(), chunk->bytes.size(), chunk->name.c_str()) != 0) return false;
  return true;
}

void State::Start() {
  detail::RequireMainThread(*life_);
  if (started_ || !L_) return;
  started_ = true;
  DoString(std::string("require '") + BaseScripts::kEntry + "'", "=(binding start)");
}

std::vector<Value> State::DoString(std::string_view code, const std::string& chunkName) {
  if (!L_) return {};
  detail::RequireMainThread(*life_);
  int base = lua_gettop(L_);
  int errfunc = detail::PushErrorHandler(L_, *life_);
  if (luaL_loadbuffer(L_, code.data(), code.size(), chunkName.c_str()) != 0) {
    std::string why = lua_tostring(L_, -1);
    lua_settop(L_, base);
    throw ScriptError(why, "");
  }
  return detail::ProtectedCall(L_, base, errfunc, 0, true);
}

std::vector<Value> State::DoFile(const std::string& moduleName) {
  if (!L_) return {};
  detail::RequireMainThread(*life_);
  int base = lua_gettop(L_);
  int errfunc = detail::PushErrorHandler(L_, *life_);
  if (!LoadModule(moduleName)) {
    std::string why = lua_isnil(L_, -1) ? "cannot open " + moduleName : std::string(lua_tostring(L_, -1));
    lua_settop(L_, base);
    throw ScriptError(why, "");
  }
  return detail::ProtectedCall(L_, base, errfunc, 0, true);
}

bool State::PushGlobal(std::string_view dottedName) {
  lua_pushvalue(L_, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (true) {
    size_t dot = dottedName.find('.', start);
    std::string_view part = dottedName.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!lua_istable(L_, -1) || part.empty()) {
      lua_pop(L_, 1);
      lua_pushnil(L_);
      return false;
    }
    lua_pushlstring(L_, part.data(), part.size());
    lua_gettable(L_, -2);
    lua_remove(L_, -2);
    if (dot == std::string_view::npos) return !lua_isnil(L_, -1);
    start = dot + 1;
  }
}

Value State::GetGlobal(std::string_view dottedName) {
  if (!L_) return {};
  detail::RequireMainThread(*life_);
  PushGlobal(dottedName);
  Value v = Value::At(L_, -1);
  lua_pop(L_, 1);
  return v;
}

Function State::GetFunction(std::string_view dottedName) {
  const Function* f = FindFunction(dottedName);
  return f ? *f : Function();
}

std::uint64_t State::NextGeneration() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

const Function* State::FindAndRemember(FunctionName& name) {
  const Function* f = FindFunction(name.name_);
  name.generation_ = f ? generation_ : 0;  // a miss is not kept
  name.entry_ = f;
  return f;
}

const Function* State::FindFunction(std::string_view dottedName) {
  if (!L_) return nullptr;
  if (last_ && last_->first == dottedName) return &last_->second;
  auto it = functions_.find(dottedName);
  if (it != functions_.end()) {
    last_ = &*it;
    return &it->second;
  }
  detail::RequireMainThread(*life_);
  PushGlobal(dottedName);
  Function f = Function::At(L_, -1);
  lua_pop(L_, 1);
  if (!f) return nullptr;
  auto added = functions_.emplace(std::string(dottedName), std::move(f)).first;
  last_ = &*added;
  return &added->second;
}

void State::FullGC() {
  if (!L_) return;
  detail::RequireMainThread(*life_);
  lua_gc(L_, LUA_GCCOLLECT, 0);
}

void State::TrackTask(const void* thread, TaskHandle handle) { tasks_[thread] = std::move(handle); }
void State::UntrackTask(const void* thread) { tasks_.erase(thread); }
TaskHandle State::FindTask(const void* thread) const {
  auto it = tasks_.find(thread);
  return it == tasks_.end() ? TaskHandle() : it->second;
}
TaskHandle State::StartEngineTask(Task task) {
  if (taskStarter_) return taskStarter_(std::move(task));
  return Tasks::Start(std::move(task), nullptr, "script task");
}

}  // namespace engine::lua
