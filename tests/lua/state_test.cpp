// The interpreter state: native libraries, the script loader, errors with their stack, function
// handles by dotted name, value types, script tasks, and what is left once the state is closed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Binder.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

using engine::lua::ScriptError;
using engine::lua::State;
using luatest::Eval;

namespace {

// A loader over an in-memory folder of scripts; counts what it was asked.
struct MemoryScripts {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  State::Loader loader() {
    return [this](const std::string& name) -> std::optional<State::Chunk> {
      asked.push_back(name);
      std::string key = engine::lua::NormalizeModuleName(name);
      auto it = files.find(key);
      if (it == files.end()) return std::nullopt;
      return State::Chunk{it->second, "@" + key + ".lua"};
    };
  }
};

TEST(LuaState, NativeLibrariesAreLoadedUnderTheirNames) {
  State s;
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"return require('cjson').encode({a = 1})", "{\"a\":1}"},
      {"return require('cjson').decode('[1,2,3]')[3]", "3"},
      {"local v, e = require('cjson.safe').decode('{oops') return tostring(v) .. ' ' .. type(e)", "nil string"},
      {"return select(2, pcall(require('cjson').decode, '{oops')) ~= nil", "true"},
      {"return require('cjson') ~= require('cjson.safe')", "true"},
      {"local lpeg = require 'lpeg' return lpeg.match(lpeg.C(lpeg.R('az')^1), 'abc1')", "abc"},
      {"return require('bit').band(0xff, 0x0f)", "15"},
      {"return type(require('socket.core').gettime)", "function"},
#ifdef PC_HAVE_PB
      {"return type(require('pb').encode) .. type(require('pb').decode)", "functionfunction"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code;
}

TEST(LuaState, ScriptsComeOnlyFromTheLoader) {
  State s;
  MemoryScripts scripts;
  scripts.files["Game/Util"] = "return { answer = 42 }";
  scripts.files["Main"] = "ran = (ran or 0) + 1 return 'main'";
  scripts.files["Broken"] = "this is not lua";
  s.SetLoader(scripts.loader());
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"return require('Game.Util').answer", "42"},
      {"return require('Game.Util') == require('Game.Util')", "true"},
      // With or without the ending: one module, run once, under one package.loaded key.
      {"return require('Game.Util.lua') == require('Game.Util')", "true"},
      {"local n = 0 for k in pairs(package.loaded) do if k:find('Game.Util', 1, true) then n = n + 1 end end return n", "1"},
      {"return dofile('Main.lua')", "main"},
      {"return loadfile('Main')()", "main"},
      {"local f, e = loadfile('Nope') return tostring(f) .. ' ' .. e", "nil cannot open Nope"},
      {"return select(2, pcall(require, 'Nope')):find('no script .Nope.') ~= nil", "true"},
      {"return select(2, pcall(require, 'Broken')):find('Broken.lua:1') ~= nil", "true"},
      // The file system and native modules from disk are out of reach.
      {"return package.loadlib", "nil"},
      {"return package.path .. package.cpath", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code;
  EXPECT_EQ(Eval(s, "return ran"), "2");
  auto r = s.DoFile("Main");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].string(), "main");
  EXPECT_THROW(s.DoFile("Nope"), ScriptError);
}

TEST(LuaState, ScriptErrorsCarryMessageAndStackToTheHost) {
  State s;
  s.DoString("function inner() error('boom') end\nfunction outer() inner() end", "@Game.lua");
  engine::lua::Function outer = s.GetFunction("outer");
  try {
    outer.Invoke();
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.message(), "Game.lua:1: boom");
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
    EXPECT_NE(e.traceback().find("in function 'inner'"), std::string::npos) << e.traceback();
    EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos);
  }
  // A non-string error value is still reported.
  try {
    s.DoString("error({})");
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.message(), "(error object is a table value)");
  }
  EXPECT_EQ(lua_gettop(s.L()), State::kStackAtRest);
}

// A call into the scripts made while a host function called by a script is running (a handler
// fired from inside a bound method) gets the same message and stack as a call from the frame loop,
// and leaves both stacks as they were; a host function that fails leaves the fast path intact.
struct Relay {};
TEST(LuaState, CallsFromInsideHostFunctionsReportErrorsWithTheirStack) {
  State s;
  engine::lua::Binder b(s);
  b.Class<Relay>("Relay")
      .Static("Run", [](engine::lua::Function f) -> std::string {
        try {
          f.Invoke(1.0);
          return "ok";
        } catch (const ScriptError& e) {
          return e.message() + (e.traceback().find("Deep.lua:1: in function") != std::string::npos ? " +stack" : " -stack");
        }
      })
      .Static("Fail", []() -> int { throw std::runtime_error("host failed"); });
  // The function passed is the host function's first argument: it must not be taken for the
  // error handler.
  s.DoString("function deep(x) error('deep ' .. x) end", "@Deep.lua");
  EXPECT_EQ(Eval(s, "return Relay.Run(deep)"), "Deep.lua:1: deep 1 +stack");
  EXPECT_EQ(Eval(s, "return select(1, pcall(Relay.Fail))"), "false");
  EXPECT_EQ(engine::lua::detail::hostCalls, 0);
  try {
    s.GetFunction("deep").Invoke(2.0);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.message(), "Deep.lua:1: deep 2");
    EXPECT_NE(e.traceback().find("Deep.lua:1: in function"), std::string::npos) << e.traceback();
  }
  EXPECT_EQ(lua_gettop(s.L()), State::kStackAtRest);
}

TEST(LuaState, FunctionsAreFoundByDottedNameAndKept) {
  State s;
  s.DoString("LuaAPI = { Tcp = {} } function LuaAPI.Tcp.OnSocket(id, code, body) return id + code, #body end");
  engine::lua::Function f = s.GetFunction("LuaAPI.Tcp.OnSocket");
  ASSERT_TRUE(f);
  auto r = f.Call(60002, 1, std::string("abc"));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].number(), 60003);
  EXPECT_EQ(r[1].number(), 3);
  EXPECT_TRUE(s.GetFunction("LuaAPI.Tcp.OnSocket") == f);
  for (const char* missing : {"LuaAPI.Tcp.Nope", "LuaAPI.Nope.OnSocket", "Nope", "LuaAPI..Tcp", "", "LuaAPI.Tcp"})
    EXPECT_FALSE(s.GetFunction(missing)) << missing;
  // A miss is not kept: a function defined later is found.
  s.DoString("function LuaAPI.Tcp.Later() return 1 end");
  EXPECT_TRUE(s.GetFunction("LuaAPI.Tcp.Later"));
  EXPECT_EQ(lua_gettop(s.L()), State::kStackAtRest);

  // A remembered name: kept until the cache is forgotten, a miss looked up again.
  engine::lua::FunctionName name("Tick");
  EXPECT_EQ(s.FindFunction(name), nullptr);
  s.DoString("function Tick() return 1 end");
  ASSERT_NE(s.FindFunction(name), nullptr);
  s.DoString("function Tick() return 2 end");
  EXPECT_EQ(s.FindFunction(name)->Call()[0].number(), 1);  // the handle kept by name
  s.ForgetFunctions();
  EXPECT_EQ(s.FindFunction(name)->Call()[0].number(), 2);
  State other;
  other.DoString("function Tick() return 3 end");
  EXPECT_EQ(other.FindFunction(name)->Call()[0].number(), 3);  // another state, its own entry
  s.Close();
  EXPECT_EQ(s.FindFunction(name), nullptr);
}

TEST(LuaState, ValueTypesCrossAsTablesWithMethods) {
  State s;
  s.Start();
  s.DoString("function scale(v, k) return v * k end  function make() return engine.Vector3.New(1, 2, 2) end");
  auto r = s.GetFunction("scale").Call(engine::Vector3{1, 2, 3}, 2.0);
  ASSERT_EQ(r.size(), 1u);
  r[0].Push(s.L());
  engine::Vector3 v = engine::lua::Stack<engine::Vector3>::Get(s.L(), -1);
  lua_pop(s.L(), 1);
  EXPECT_EQ(v.x, 2);
  EXPECT_EQ(v.z, 6);
  EXPECT_EQ(Eval(s, "return make().magnitude"), "3");
  EXPECT_EQ(Eval(s, "local c = engine.Color.New(1, 0, 0) return c.a"), "1");
}

TEST(LuaState, ScriptTasksWaitOnTheEngineClockAndStop) {
  engine::Player::ResetWorld();
  auto clock = engine::Time::UseManualClock();
  State s;
  s.Start();
  s.DoString(
      "steps = {} "
      "co = StartCoroutine(function(tag) steps[#steps+1] = tag WaitForSeconds(1) steps[#steps+1] = 'late' "
      "  WaitForSeconds(10) steps[#steps+1] = 'never' end, 'early')");
  EXPECT_EQ(Eval(s, "return table.concat(steps, ',')"), "early");
  for (int i = 0; i < 40 && Eval(s, "return #steps") != "2"; ++i) {
    clock->Advance(0.1);
    engine::Player::RunFrame();
  }
  EXPECT_EQ(Eval(s, "return table.concat(steps, ',')"), "early,late");
  s.DoString("StopCoroutine(co)");
  for (int i = 0; i < 20; ++i) {
    clock->Advance(1);
    engine::Player::RunFrame();
  }
  EXPECT_EQ(Eval(s, "return table.concat(steps, ',')"), "early,late");

  // A failing task is logged with its stack; one still waiting when the state closes just stops.
  engine::LogCapture log;
  s.DoString("StartCoroutine(function() Yield() error('task broke') end) StartCoroutine(function() WaitForSeconds(5) end)");
  clock->Advance(0.1);
  engine::Player::RunFrame();
  EXPECT_TRUE(log.Contains("task broke")) << log.All();
  s.Close();
  for (int i = 0; i < 10; ++i) {
    clock->Advance(1);
    engine::Player::RunFrame();
  }
  engine::Player::ResetWorld();
}

TEST(LuaState, HandlesGoInertWhenTheStateCloses) {
  auto s = std::make_unique<State>();
  s->DoString("function f() called = true return 1 end");
  engine::lua::Function f = s->GetFunction("f");
  engine::lua::Value table = s->DoString("return {}")[0];
  s->Close();
  EXPECT_FALSE(f);
  EXPECT_TRUE(f.Call().empty());
  EXPECT_TRUE(s->DoString("return 1").empty());
  s.reset();
  f.Invoke();  // handles outlive their state
  EXPECT_FALSE(table.reference().alive());
}

TEST(LuaState, BaseScriptsAreBuiltIn) {
  EXPECT_NE(engine::lua::BaseScripts::Find("Assets/Engine/Lua/binding.lua"), nullptr);
  EXPECT_EQ(engine::lua::BaseScripts::Find("Assets/Engine/Lua/missing.lua"), nullptr);
  State s;
  s.Start();
  s.Start();  // once per state
  EXPECT_EQ(Eval(s, "return type(StartCoroutine) .. type(IsNull) .. type(engine.Vector2)"), "functionfunctiontable");
}

}  // namespace

namespace {

// Host object arrays: 0-based like the host's, length, a script copy, and errors (not crashes)
// past the end, including errors raised from inside a hand-written binding.
TEST(LuaState, HostArraysIndexFromZeroAndRefuseOutOfRange) {
  State s;
  s.DoString(
      "function probe(a) local ok, e = pcall(function() return a[5] end)"
      " local t = a:ToTable() a[1] = 'changed'"
      " return a.Length, a[0], e, #t, t[2], a[1] end");
  auto r = s.GetFunction("probe").CallWith({std::any(std::vector<std::any>{std::any(1), std::any(std::string("x"))})});
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].number(), 2);
  EXPECT_EQ(r[1].number(), 1);
  EXPECT_NE(r[2].string().find("index out of range"), std::string::npos) << r[2].string();
  EXPECT_EQ(r[3].number(), 2);
  EXPECT_EQ(r[4].string(), "x");
  EXPECT_EQ(r[5].string(), "changed");
  EXPECT_EQ(lua_gettop(s.L()), State::kStackAtRest);
}

}  // namespace

namespace {

// Memory and interruption: a runaway script fails its own call, the state goes on.
int AskToQuit(lua_State*) {
  engine::lua::State::RequestInterrupt();
  return 0;
}

class StateBounds : public ::testing::Test {
 protected:
  void TearDown() override { engine::lua::State::ClearInterrupt(); }
};

TEST_F(StateBounds, AnAllocationPastTheLimitFailsThatCallOnly) {
  engine::lua::State s;
  EXPECT_EQ(s.memoryLimit(), engine::lua::State::defaultMemoryLimit) << "new states get the default limit";
  EXPECT_GT(s.memoryInUse(), 0u);
  s.SetMemoryLimit(s.memoryInUse() + (32u << 20));
  std::string r = luatest::Eval(s, "local t = {} for i = 1, 1e8 do t[i] = string.rep('x', 64) .. i end return #t");
  EXPECT_EQ(r, "error: not enough memory");
  s.FullGC();
  EXPECT_LT(s.memoryInUse(), s.memoryLimit());
  EXPECT_EQ(luatest::Eval(s, "return 40 + 2"), "42") << "the state is usable after the failed call";
}

TEST_F(StateBounds, AnInterruptStopsRunningScriptsAndEveryLaterCall) {
  engine::lua::State s;
  engine::lua::PushFunction<AskToQuit>(s.L());
  lua_setglobal(s.L(), "askToQuit");
  // The request arrives while the script runs (as from a signal handler); the script even tries
  // to catch it and carry on.
  std::string r = luatest::Eval(s, R"(
    local n = 0
    while true do
      n = n + 1
      if n == 2000 then askToQuit() end
      pcall(function() for i = 1, 10 do local x = tostring(i) end end)
    end)");
  EXPECT_NE(r.find("quit requested"), std::string::npos) << r;
  EXPECT_NE(luatest::Eval(s, "return 1").find("quit requested"), std::string::npos) << "later calls stop too";
  engine::lua::State::ClearInterrupt();
  EXPECT_EQ(luatest::Eval(s, "return 1"), "1");
}

}  // namespace

namespace {

double g_fakeNow = 0;
double FakeClock() { return g_fakeNow += 0.01; }  // each look at the clock: 10 ms later

TEST(StateBudget, ACallPastItsBudgetIsNamedOnce) {
  engine::lua::State s;
  engine::lua::State::clockForTests = &FakeClock;
  engine::lua::State::SetCallBudget(0.05);
  engine::LogCapture log;
  s.DoString("function busy() local x = 0 for i = 1, 200000 do x = x + i end return x end", "@Game/Busy.lua");
  s.GetFunction("busy").Invoke();
  s.DoString("return 1");
  engine::lua::State::SetCallBudget(0);
  engine::lua::State::clockForTests = nullptr;
  EXPECT_EQ(log.Count("Script call over its budget of 50 ms: function 'busy' at Game/Busy.lua:1 is running"), 1)
      << log.All();
  EXPECT_EQ(log.Count("over its budget"), 1) << "a short call is not named";
}

}  // namespace
