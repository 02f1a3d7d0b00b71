// Host-to-script and script-to-host calls, each measured through our layers and through the
// interpreter's raw C API doing the same work in the same run. Prints both and their ratios:
//   - the per-frame "LuaAPI.GameUpdate" call through LuaModule: within 1.3 of a bare lua_pcall of
//     a function kept in the registry;
//   - a bound static method, an instance method, and a property get and set, called from a
//     script loop: within 2.0 of a hand-written lua_CFunction doing the same work; the property
//     also as a component's field table binds it (ClassBuilder::FieldsFrom).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/base/Logger.h"
#include "client/scripthost/LuaModule.h"
#include "engine/lua/Binder.h"
#include "engine/lua/State.h"

namespace {

constexpr int kLoop = 1000;  // script-side calls per iteration

// Scripts from memory.
class MemoryAssets final : public IScriptAssets {
 public:
  std::map<std::string, std::string> files;
  bool Contains(const std::string& p) const override { return files.count(p) != 0; }
  std::optional<std::string> LoadBytes(const std::string& p) const override {
    auto it = files.find(p);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

const char* kGameUpdate = "frames = 0 function LuaAPI_GameUpdate(dt, ut) frames = frames + 1 end";

// ---- the per-frame update --------------------------------------------------------------------

void BM_GameUpdate_LuaModule(benchmark::State& state) {
  auto assets = std::make_shared<MemoryAssets>();
  assets->files["Assets/Scripts_lua/Main.lua"] =
      "LuaAPI = {} frames = 0 function LuaAPI.GameUpdate(dt, ut) frames = frames + 1 end function Main() end";
  LuaModule module(assets);
  module.Initialize(nullptr);
  for (auto _ : state) module.OnUpdate(0.033f, 0.033f);
  module.OnRelease();
}
BENCHMARK(BM_GameUpdate_LuaModule);

void BM_GameUpdate_RawPcall(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, kGameUpdate);
  lua_getglobal(L, "LuaAPI_GameUpdate");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, 0.033f);
    lua_pushnumber(L, 0.033f);
    if (lua_pcall(L, 2, 0, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
  }
  lua_close(L);
}
BENCHMARK(BM_GameUpdate_RawPcall);

// ---- script-to-host calls --------------------------------------------------------------------

struct Counter {
  int value = 0;
  static int Add(int a, int b) { return a + b; }
  int Bump(int by) { return value += by; }
};

const char* kStaticLoop = "local Add = Counter.Add return function(n) local s = 0 for i = 1, n do s = Add(i, 1) end return s end";
const char* kMethodLoop = "return function(n, c) local s = 0 for i = 1, n do s = c:Bump(1) end return s end";
const char* kPropertyLoop = "return function(n, c) for i = 1, n do c.value = c.value + 1 end return c.value end";

// Runs `loop` (a chunk returning function(n, obj)) kLoop times per iteration.
void RunLoop(benchmark::State& state, lua_State* L, const char* loop, bool withObject) {
  if (luaL_dostring(L, loop) != 0) throw std::runtime_error(lua_tostring(L, -1));
  int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  int obj = withObject ? luaL_ref(L, LUA_REGISTRYINDEX) : LUA_NOREF;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_pushinteger(L, kLoop);
    if (withObject) lua_rawgeti(L, LUA_REGISTRYINDEX, obj);
    if (lua_pcall(L, withObject ? 2 : 1, 1, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kLoop);
}

// The same counter with its field listed in a field table.
struct TableCounter {
  int value = 0;
};

}  // namespace

template <>
struct engine::FieldTable<TableCounter> {
  template <class F>
  static void Visit(F& f) {
    f.Field("value", &TableCounter::value);
  }
};

namespace {

struct Bound {
  engine::lua::State s;
  Counter counter;
  TableCounter tableCounter;
  Bound() {
    engine::lua::Binder b(s);
    b.Class<Counter>("Counter")
        .Static("Add", &Counter::Add)
        .Method("Bump", &Counter::Bump)
        .Field("value", &Counter::value);
    b.Class<TableCounter>("TableCounter").FieldsFrom();
  }
  // Leaves the object on the stack (RunLoop takes it).
  void PushCounter() { engine::lua::Stack<Counter*>::Push(s.L(), &counter); }
  void PushTableCounter() { engine::lua::Stack<TableCounter*>::Push(s.L(), &tableCounter); }
};

void BM_Static_Binder(benchmark::State& state) {
  Bound b;
  RunLoop(state, b.s.L(), kStaticLoop, false);
}
void BM_Method_Binder(benchmark::State& state) {
  Bound b;
  b.PushCounter();
  RunLoop(state, b.s.L(), kMethodLoop, true);
}
void BM_Property_Binder(benchmark::State& state) {
  Bound b;
  b.PushCounter();
  RunLoop(state, b.s.L(), kPropertyLoop, true);
}
BENCHMARK(BM_Static_Binder);
BENCHMARK(BM_Method_Binder);
void BM_Property_FieldTable(benchmark::State& state) {
  Bound b;
  b.PushTableCounter();
  RunLoop(state, b.s.L(), kPropertyLoop, true);
}
BENCHMARK(BM_Property_Binder);
BENCHMARK(BM_Property_FieldTable);

// The hand-written counterparts: the same argument checks and the same calls.
const char* kRawCounter = "bench.Counter";
const char* kRawMethods = "bench.CounterMethods";  // methods only: __index is the method table

int RawAdd(lua_State* L) {
  int a = static_cast<int>(luaL_checkinteger(L, 1));
  int b = static_cast<int>(luaL_checkinteger(L, 2));
  lua_pushinteger(L, Counter::Add(a, b));
  return 1;
}
Counter* RawSelf(lua_State* L) { return *static_cast<Counter**>(luaL_checkudata(L, 1, kRawCounter)); }
int RawBump(lua_State* L) {
  Counter* c = *static_cast<Counter**>(luaL_checkudata(L, 1, kRawMethods));
  lua_pushinteger(L, c->Bump(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
int RawIndex(lua_State* L) {
  Counter* c = RawSelf(L);
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "value") == 0) {
    lua_pushinteger(L, c->value);
    return 1;
  }
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, "methods");
  lua_getfield(L, -1, key);
  return 1;
}
int RawNewIndex(lua_State* L) {
  Counter* c = RawSelf(L);
  if (std::strcmp(luaL_checkstring(L, 2), "value") != 0) return luaL_error(L, "no such field");
  c->value = static_cast<int>(luaL_checkinteger(L, 3));
  return 0;
}

struct Raw {
  lua_State* L = luaL_newstate();
  Counter counter;
  Raw() {
    luaL_openlibs(L);
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setglobal(L, "Counter");
    luaL_newmetatable(L, kRawCounter);
    lua_pushcfunction(L, RawIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, RawNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_newtable(L);
    lua_pushcfunction(L, RawBump);
    lua_setfield(L, -2, "Bump");
    lua_setfield(L, -2, "methods");
    lua_pop(L, 1);
    luaL_newmetatable(L, kRawMethods);
    lua_newtable(L);
    lua_pushcfunction(L, RawBump);
    lua_setfield(L, -2, "Bump");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
  }
  ~Raw() { lua_close(L); }
  void PushCounter(const char* metatable = kRawCounter) {
    *static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = &counter;
    luaL_getmetatable(L, metatable);
    lua_setmetatable(L, -2);
  }
};

void BM_Static_Raw(benchmark::State& state) {
  Raw r;
  RunLoop(state, r.L, kStaticLoop, false);
}
void BM_Method_Raw(benchmark::State& state) {
  Raw r;
  r.PushCounter(kRawMethods);
  RunLoop(state, r.L, kMethodLoop, true);
}
void BM_Property_Raw(benchmark::State& state) {
  Raw r;
  r.PushCounter();
  RunLoop(state, r.L, kPropertyLoop, true);
}
BENCHMARK(BM_Static_Raw);
BENCHMARK(BM_Method_Raw);
BENCHMARK(BM_Property_Raw);

// Prints as the console does and keeps each run's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        seconds[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Logger::SetLevel(LogLevel::WarningLevel);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* title, const std::string& ours, const std::string& raw, double perIteration,
                   double goal) {
    auto o = reporter.seconds.find(ours), p = reporter.seconds.find(raw);
    if (o == reporter.seconds.end() || p == reporter.seconds.end()) return;
    const double r = o->second / p->second;
    std::printf("%-34s ours %9.1f ns  raw C API %9.1f ns  ratio %.2f (goal <= %.1f: %s)\n", title,
                o->second * 1e9 / perIteration, p->second * 1e9 / perIteration, r, goal, r <= goal ? "met" : "NOT met");
  };
  std::printf("\n");
  ratio("LuaAPI.GameUpdate per frame", "BM_GameUpdate_LuaModule", "BM_GameUpdate_RawPcall", 1, 1.3);
  ratio("static method call", "BM_Static_Binder", "BM_Static_Raw", kLoop, 2.0);
  ratio("instance method call", "BM_Method_Binder", "BM_Method_Raw", kLoop, 2.0);
  ratio("property get and set", "BM_Property_Binder", "BM_Property_Raw", kLoop, 2.0);
  ratio("property get and set (field table)", "BM_Property_FieldTable", "BM_Property_Raw", kLoop, 2.0);
  benchmark::Shutdown();
  return 0;
}
