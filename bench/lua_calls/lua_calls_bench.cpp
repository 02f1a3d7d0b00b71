// Calls between the host and scripts: through our layers, through the interpreter's raw C API
// doing the same work by hand, and through sol2 (a header-only C++ binding, the peer), all in one
// run. Rounds are interleaved (each round times every binding on every row, in a rotating order)
// and each figure is the median over the rounds, so a noisy machine moves all columns alike.
//
//   - the per-frame "LuaAPI.GameUpdate" call through LuaModule, against a bare lua_pcall of a
//     function kept in the registry: goal within 1.3;
//   - script-to-host rows, called from a script loop: a static function, a member function, a
//     property get and set (also as a component's field table binds it), and a function returning
//     a host object (userdata): goal within 1.10 of the raw C API and ahead of sol2 on every row.
//     The raw static function reads its numbers with luaL_checkinteger, which takes strings that
//     look like numbers and lets extra arguments pass; the binding refuses both, which costs a
//     count and a kind check per argument (the C API reads no number without converting strings).
//     A raw function making those same checks is timed beside it, for reference.
//
//   bench_lua_calls [--rounds N] [--ms M] [--row R]   (N rounds, each cell about M milliseconds;
//                                                    --row R times only script-to-host row R, from 0, for profiling)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/base/Logger.h"
#include "client/scripthost/LuaModule.h"
#include "engine/lua/Binder.h"
#include "engine/lua/State.h"

#if PC_HAVE_SOL2
#include <sol/sol.hpp>
#endif

namespace {

constexpr int kLoop = 1000;  // script-side calls per protected call

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- what is bound ---------------------------------------------------------------------------

struct Counter {
  int value = 0;
  static int Add(int a, int b) { return a + b; }
  int Bump(int by) { return value += by; }
};

// The same counter with its field listed in a field table.
struct TableCounter {
  int value = 0;
};

Counter g_counter;  // what Counter.Get() returns (borrowed: the host keeps it)
Counter* GetCounter() { return &g_counter; }

}  // namespace

template <>
struct engine::FieldTable<TableCounter> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&TableCounter::value>("value");
  }
};

namespace {

// The script side of each row: a chunk returning function(n, obj) that makes n calls.
struct Row {
  const char* title;
  const char* loop;
  const char* object;  // the global the loop gets as obj ("c", "t"), or none
};
const Row kRows[] = {
    {"static function call", "local Add = Counter.Add return function(n) local s = 0 for i = 1, n do s = Add(i, 1) end return s end", nullptr},
    {"member function call", "return function(n, c) local s = 0 for i = 1, n do s = c:Bump(1) end return s end", "m"},
    {"property get and set", "return function(n, c) for i = 1, n do c.value = c.value + 1 end return c.value end", "c"},
    {"property get and set (field table)", "return function(n, c) for i = 1, n do c.value = c.value + 1 end return c.value end", "t"},
    {"returning a host object (userdata)", "local Get = Counter.Get return function(n) local o for i = 1, n do o = Get() end return o end", nullptr},
};
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

// One binding's state with the rows' loops compiled in it. Each binding defines the globals the
// loops use: Counter (Add, Get), c (a Counter with Bump and value), t (a TableCounter's value) and
// m (a Counter for the member call: the raw C API gives it a metatable whose __index is the method
// table itself, the fastest a hand-written binding calls a method; the bindings use c's class).
struct Subject {
  const char* name;
  lua_State* L = nullptr;
  int loops[kRowCount] = {};
  bool usable[kRowCount] = {};

  void Compile(int onlyRow = -1) {
    for (int r = 0; r < kRowCount; ++r) {
      if (onlyRow >= 0 && r != onlyRow) continue;
      if (luaL_loadstring(L, kRows[r].loop) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        std::fprintf(stderr, "%s: %s: %s\n", name, kRows[r].title, lua_tostring(L, -1));
        lua_pop(L, 1);
        continue;
      }
      loops[r] = luaL_ref(L, LUA_REGISTRYINDEX);
      usable[r] = true;
    }
  }
  // Nanoseconds per script-side call over `reps` protected calls of the row's loop.
  double Time(int r, int reps) {
    const double start = Now();
    for (int i = 0; i < reps; ++i) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, loops[r]);
      lua_pushinteger(L, kLoop);
      if (kRows[r].object) lua_getglobal(L, kRows[r].object);
      if (lua_pcall(L, kRows[r].object ? 2 : 1, 1, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    return (Now() - start) * 1e9 / (static_cast<double>(reps) * kLoop);
  }
};

// ---- ours ------------------------------------------------------------------------------------

struct Ours {
  engine::lua::State s;
  Counter counter;
  TableCounter tableCounter;
  Subject subject{"ours"};
  Ours() {
    engine::lua::Binder b(s);
    b.Class<Counter>("Counter")
        .Static<&Counter::Add>("Add")
        .Static<&GetCounter>("Get")
        .Method<&Counter::Bump>("Bump")
        .Field<&Counter::value>("value");
    b.Class<TableCounter>("TableCounter").FieldsFrom();
    lua_State* L = s.L();
    engine::lua::Stack<Counter*>::Push(L, &counter);
    lua_setglobal(L, "c");
    engine::lua::Stack<TableCounter*>::Push(L, &tableCounter);
    lua_setglobal(L, "t");
    lua_getglobal(L, "c");
    lua_setglobal(L, "m");
    subject.L = L;
    subject.Compile();
  }
};

// ---- the raw C API: hand-written functions doing the same checks and calls --------------------

const char* kRawCounter = "bench.Counter";
const char* kRawTableCounter = "bench.TableCounter";
const char* kRawMethods = "bench.CounterMethods";  // methods only: __index is the method table

int RawAdd(lua_State* L) {
  int a = static_cast<int>(luaL_checkinteger(L, 1));
  int b = static_cast<int>(luaL_checkinteger(L, 2));
  lua_pushinteger(L, Counter::Add(a, b));
  return 1;
}
// The same with the checks the binding makes: the argument count, numbers only (a string that
// looks like a number is refused) and the int range. Reference for the static row: the binding's
// cost beyond these checks.
int RawAddChecked(lua_State* L) {
  constexpr lua_Number kLimit = 2147483648.0;
  if (lua_gettop(L) != 2 || lua_type(L, 1) != LUA_TNUMBER || lua_type(L, 2) != LUA_TNUMBER)
    return luaL_error(L, "invalid arguments to method: Counter.Add");
  const lua_Number a = lua_tonumber(L, 1), b = lua_tonumber(L, 2);
  if (!(a >= -kLimit && a < kLimit && b >= -kLimit && b < kLimit))
    return luaL_error(L, "invalid arguments to method: Counter.Add");
  lua_pushnumber(L, Counter::Add(static_cast<int>(a), static_cast<int>(b)));
  return 1;
}
template <class T>
T* RawSelf(lua_State* L, const char* metatable) {
  return *static_cast<T**>(luaL_checkudata(L, 1, metatable));
}
int RawBump(lua_State* L) {
  Counter* c = RawSelf<Counter>(L, kRawMethods);
  lua_pushinteger(L, c->Bump(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
// __index: the field by name, else a method from the metatable's method table.
template <class T>
int RawIndex(lua_State* L) {
  T* c = RawSelf<T>(L, lua_tostring(L, lua_upvalueindex(1)));
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "value") == 0) {
    lua_pushinteger(L, c->value);
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  return 1;
}
template <class T>
int RawNewIndex(lua_State* L) {
  T* c = RawSelf<T>(L, lua_tostring(L, lua_upvalueindex(1)));
  if (std::strcmp(luaL_checkstring(L, 2), "value") != 0) return luaL_error(L, "no such field");
  c->value = static_cast<int>(luaL_checkinteger(L, 3));
  return 0;
}
void RawPush(lua_State* L, void* p, const char* metatable) {
  *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = p;
  luaL_getmetatable(L, metatable);
  lua_setmetatable(L, -2);
}
int RawGet(lua_State* L) {
  RawPush(L, GetCounter(), kRawCounter);
  return 1;
}

template <class T>
void RawClass(lua_State* L, const char* metatable) {
  luaL_newmetatable(L, metatable);
  lua_pushstring(L, metatable);
  lua_newtable(L);
  lua_pushcclosure(L, RawIndex<T>, 2);
  lua_setfield(L, -2, "__index");
  lua_pushstring(L, metatable);
  lua_pushcclosure(L, RawNewIndex<T>, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pop(L, 1);
}

struct Raw {
  lua_State* L = luaL_newstate();
  Counter counter;
  TableCounter tableCounter;
  Subject subject{"raw C API"};
  Raw() {
    luaL_openlibs(L);
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_pushcfunction(L, RawGet);
    lua_setfield(L, -2, "Get");
    lua_setglobal(L, "Counter");
    RawClass<Counter>(L, kRawCounter);
    RawClass<TableCounter>(L, kRawTableCounter);
    luaL_newmetatable(L, kRawMethods);
    lua_newtable(L);
    lua_pushcfunction(L, RawBump);
    lua_setfield(L, -2, "Bump");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    RawPush(L, &counter, kRawMethods);
    lua_setglobal(L, "m");
    RawPush(L, &counter, kRawCounter);
    lua_setglobal(L, "c");
    RawPush(L, &tableCounter, kRawTableCounter);
    lua_setglobal(L, "t");
    subject.L = L;
    subject.Compile();
  }
  ~Raw() { lua_close(L); }
};

// The static row only, through RawAddChecked.
struct RawChecked {
  lua_State* L = luaL_newstate();
  Subject subject{"raw C API, the binding's checks"};
  RawChecked() {
    luaL_openlibs(L);
    lua_newtable(L);
    lua_pushcfunction(L, RawAddChecked);
    lua_setfield(L, -2, "Add");
    lua_setglobal(L, "Counter");
    subject.L = L;
    subject.Compile(0);
  }
  ~RawChecked() { lua_close(L); }
};

// ---- sol2 ------------------------------------------------------------------------------------

#if PC_HAVE_SOL2
struct Sol {
  sol::state lua;
  Counter counter;
  TableCounter tableCounter;
  Subject subject{"sol2"};
  Sol() {
    lua.open_libraries();
    lua.new_usertype<Counter>("Counter", "Add", &Counter::Add, "Get", &GetCounter, "Bump", &Counter::Bump, "value",
                              &Counter::value);
    lua.new_usertype<TableCounter>("TableCounter", "value", &TableCounter::value);
    lua["c"] = &counter;
    lua["t"] = &tableCounter;
    lua["m"] = &counter;
    subject.L = lua.lua_state();
    subject.Compile();
  }
};
#endif

// ---- host to script: the per-frame update ------------------------------------------------------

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

struct FrameCalls {
  std::shared_ptr<MemoryAssets> assets = std::make_shared<MemoryAssets>();
  std::unique_ptr<LuaModule> module;
  lua_State* raw = luaL_newstate();
  int rawRef = LUA_NOREF;
  FrameCalls() {
    assets->files["Assets/Scripts_lua/Main.lua"] =
        "LuaAPI = {} frames = 0 function LuaAPI.GameUpdate(dt, ut) frames = frames + 1 end function Main() end";
    module = std::make_unique<LuaModule>(assets);
    module->Initialize(nullptr);
    luaL_openlibs(raw);
    luaL_dostring(raw, "frames = 0 function LuaAPI_GameUpdate(dt, ut) frames = frames + 1 end");
    lua_getglobal(raw, "LuaAPI_GameUpdate");
    rawRef = luaL_ref(raw, LUA_REGISTRYINDEX);
  }
  ~FrameCalls() {
    module->OnRelease();
    lua_close(raw);
  }
  double Ours(int reps) {
    const double start = Now();
    for (int i = 0; i < reps; ++i) module->OnUpdate(0.033f, 0.033f);
    return (Now() - start) * 1e9 / reps;
  }
  double Raw(int reps) {
    const double start = Now();
    for (int i = 0; i < reps; ++i) {
      lua_rawgeti(raw, LUA_REGISTRYINDEX, rawRef);
      lua_pushnumber(raw, 0.033f);
      lua_pushnumber(raw, 0.033f);
      if (lua_pcall(raw, 2, 0, 0) != 0) throw std::runtime_error(lua_tostring(raw, -1));
    }
    return (Now() - start) * 1e9 / reps;
  }
};

// Repetitions that make one cell last about `ms` milliseconds.
template <class TimeFn>
int Calibrate(TimeFn time, double ms, double perRep) {
  double ns = time(std::max(1, static_cast<int>(1e6 / perRep)));  // warm-up and a first estimate
  ns = time(std::max(1, static_cast<int>(2e6 / (ns * perRep + 1))));
  return std::max(1, static_cast<int>(ms * 1e6 / (ns * perRep + 1)));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 21;
  double ms = 4;
  int only = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--ms") == 0) ms = std::max(0.1, std::atof(argv[i + 1]));
    if (std::strcmp(argv[i], "--row") == 0) only = std::atoi(argv[i + 1]);
  }
  if (only >= kRowCount) {
    std::fprintf(stderr, "--row: 0..%d\n", kRowCount - 1);
    return 2;
  }
  Logger::SetLevel(LogLevel::WarningLevel);

  Ours ours;
  Raw raw;
  std::vector<Subject*> subjects = {&raw.subject, &ours.subject};
#if PC_HAVE_SOL2
  Sol sol;
  subjects.push_back(&sol.subject);
#else
  std::printf("sol2 was not found at build time (../shared/peers/sol2/include): its column is left out\n");
#endif
  const int nPeers = static_cast<int>(subjects.size());  // raw, ours[, sol2]
  RawChecked rawChecked;
  subjects.push_back(&rawChecked.subject);
  const int nSubjects = static_cast<int>(subjects.size());
  FrameCalls frames;

  // reps[row][subject]; samples[row][subject] in ns per call.
  std::vector<std::vector<int>> reps(kRowCount, std::vector<int>(subjects.size(), 0));
  std::vector<std::vector<std::vector<double>>> samples(kRowCount, std::vector<std::vector<double>>(subjects.size()));
  for (int r = 0; r < kRowCount; ++r)
    for (int s = 0; s < nSubjects; ++s)
      if (subjects[s]->usable[r] && (only < 0 || only == r))
        reps[r][s] = Calibrate([&](int n) { return subjects[s]->Time(r, n); }, ms, kLoop);
  const int frameReps = Calibrate([&](int n) { return frames.Ours(n); }, ms, 1);
  std::vector<double> frameOurs, frameRaw;

  for (int round = 0; round < rounds; ++round) {
    for (int r = 0; r < kRowCount; ++r)
      for (int k = 0; k < nSubjects; ++k) {
        const int s = (k + round) % nSubjects;  // a rotating order: nobody always goes first
        if (reps[r][s] > 0) samples[r][s].push_back(subjects[s]->Time(r, reps[r][s]));
      }
    if (round % 2) {
      frameOurs.push_back(frames.Ours(frameReps));
      frameRaw.push_back(frames.Raw(frameReps));
    } else {
      frameRaw.push_back(frames.Raw(frameReps));
      frameOurs.push_back(frames.Ours(frameReps));
    }
  }

  std::printf("medians of %d interleaved rounds, ns per call\n", rounds);
  const double fo = Median(frameOurs), fr = Median(frameRaw);
  std::printf("%-36s ours %7.1f  raw C API %7.1f  ratio %.2f (goal <= 1.30: %s)\n", "LuaAPI.GameUpdate per frame", fo,
              fr, fo / fr, fo / fr <= 1.30 ? "met" : "NOT met");
  bool allMet = fo / fr <= 1.30;
  for (int r = 0; r < kRowCount; ++r) {
    if (only >= 0 && only != r) continue;
    const double rawNs = Median(samples[r][0]);
    const double oursNs = Median(samples[r][1]);
    std::printf("%-36s ours %7.1f  raw C API %7.1f", kRows[r].title, oursNs, rawNs);
    const double ratio = oursNs / rawNs;
    bool met = ratio <= 1.10;
    if (nPeers > 2) {
      const double solNs = Median(samples[r][2]);
      std::printf("  sol2 %7.1f (%.2f)", solNs, solNs / rawNs);
      met = met && oursNs < solNs;
    }
    std::printf("  ratio %.2f (goal <= 1.10%s: %s)\n", ratio, nPeers > 2 ? ", ahead of sol2" : "",
                met ? "met" : "NOT met");
    allMet = allMet && met;
    if (!samples[r][nPeers].empty()) {
      const double checkedNs = Median(samples[r][nPeers]);
      std::printf("%-36s  raw C API with the binding's checks (count, numbers only, range) %7.1f: ours / that %.2f "
                  "(for reference)\n", "", checkedNs, oursNs / checkedNs);
    }
  }
  std::printf("%s\n", allMet ? "every goal met" : "some goals NOT met");
  return 0;
}
