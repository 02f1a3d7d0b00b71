// The boundary between host code and the interpreter: C++ exceptions leaving a C function that
// scripts call become script errors with their text, whichever way the function was registered;
// the interpreter's own errors pass through; the result count check; no raw registrations.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/Binder.h"
#include "engine/lua/Protected.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

using engine::lua::Binder;
using engine::lua::State;
using luatest::Eval;

namespace {

enum class Throw { RuntimeError, BadAlloc, NotStd };

struct NotAnException {
  int code = 7;
};

Throw throwKind = Throw::RuntimeError;
int liveGuards = 0;

struct LiveGuard {
  LiveGuard() { ++liveGuards; }
  ~LiveGuard() { --liveGuards; }
  LiveGuard(const LiveGuard&) = delete;
  LiveGuard& operator=(const LiveGuard&) = delete;
};

// Throws what throwKind says, with a C++ object alive in its frame.
int Thrower(lua_State*) {
  LiveGuard live;
  switch (throwKind) {
    case Throw::RuntimeError:
      throw std::runtime_error("the host broke");
    case Throw::BadAlloc:
      throw std::bad_alloc();
    case Throw::NotStd:
      throw NotAnException{};
  }
  return 0;
}

// Raises the interpreter's own error with a C++ object alive in its frame.
int LuaRaiser(lua_State* L) {
  LiveGuard live;
  return luaL_error(L, "raised by the interpreter: %d", 42);
}

int Unbalanced(lua_State*) { return 3; }  // three results, none pushed
int NegativeCount(lua_State*) { return -1; }
int Balanced(lua_State* L) {
  lua_pushinteger(L, 5);
  return 1;
}

struct Thing {};

class BoundaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.Start();
    lua_State* L = s.L();
    engine::lua::PushFunction<Thrower>(L);
    lua_setglobal(L, "throwing");
    engine::lua::PushFunction<LuaRaiser>(L);
    lua_setglobal(L, "raising");
    Binder b(s);
    b.Class<Thing>("Thing")
        .Constructor<>()
        .RawMethod("Raw", Thrower)
        .RawStatic("RawStatic", Thrower)
        .Metamethod("__add", Thrower)
        .Metamethod("__len", LuaRaiser)
        .Indexer(Thrower, Thrower)
#ifndef NDEBUG
        .Metamethod("__unm", Unbalanced)  // only debug builds check it (see below)
#endif
        ;
  }
  void TearDown() override { EXPECT_EQ(liveGuards, 0) << "a C++ object in a failed function was not destroyed"; }
  State s;
};

TEST_F(BoundaryTest, CppExceptionsBecomeScriptErrorsWithTheirText) {
  const struct {
    Throw kind;
    const char* text;
  } kinds[] = {
      {Throw::RuntimeError, "the host broke"},
      {Throw::BadAlloc, "std::bad_alloc"},
      {Throw::NotStd, "unknown C++ exception"},
  };
  // How each registration reaches the thrower; raw methods name themselves first, as every bound
  // method does.
  const struct {
    const char* call;
    const char* prefix;
  } ways[] = {
      {"throwing()", ""},                      // a hand-written function
      {"local t = Thing.New(); return t + 1", ""},  // a metamethod
      {"return Thing.New():Raw()", "Thing.Raw: "},
      {"return Thing.RawStatic()", "Thing.RawStatic: "},
      {"return Thing.New()[1]", ""},           // the indexers
      {"local t = Thing.New(); t[1] = 2", ""},
  };
  for (const auto& k : kinds)
    for (const auto& w : ways) {
      throwKind = k.kind;
      std::string code = std::string("local ok, e = pcall(function() ") + w.call +
                         " end) return tostring(ok) .. '|' .. tostring(e)";
      EXPECT_EQ(Eval(s, code), std::string("false|") + w.prefix + k.text) << w.call;
      EXPECT_EQ(liveGuards, 0) << w.call;
    }
  // The state goes on working, its stack at rest.
  EXPECT_EQ(Eval(s, "return 1 + 2"), "3");
  EXPECT_EQ(lua_gettop(s.L()), State::kStackAtRest);
}

TEST_F(BoundaryTest, TheInterpretersOwnErrorsPassThroughUnchanged) {
  EXPECT_EQ(Eval(s, "local ok, e = pcall(raising) return e"), "raised by the interpreter: 42");
  // luaL_error names the script line that called the function.
  EXPECT_EQ(Eval(s, "local ok, e = pcall(function() return #Thing.New() end) return e"),
            "(host):1: raised by the interpreter: 42");
  // Not caught by a script: the host sees it as a script error.
  EXPECT_EQ(Eval(s, "raising()"), "error: (host):1: raised by the interpreter: 42");
  EXPECT_EQ(Eval(s, "return 'still ' .. 'here'"), "still here");
}

// The check runs in every build when asked for (Protected<F, true>); debug builds ask for it
// everywhere.
TEST_F(BoundaryTest, TheResultCountCheckNamesTheFunction) {
  lua_State* L = s.L();
  lua_pushcfunction(L, (engine::lua::Protected<Unbalanced, true>()));
  lua_setglobal(L, "unbalanced");
  lua_pushcfunction(L, (engine::lua::Protected<NegativeCount, true>()));
  lua_setglobal(L, "negative");
  lua_pushcfunction(L, (engine::lua::Protected<Balanced, true>()));
  lua_setglobal(L, "balanced");
  std::string e = Eval(s, "local ok, e = pcall(unbalanced, 'x') return e");
  EXPECT_NE(e.find("stack imbalance in "), std::string::npos) << e;
  EXPECT_NE(e.find("Unbalanced: 3 results returned with 1 values on the stack"), std::string::npos) << e;
  e = Eval(s, "local ok, e = pcall(negative) return e");
  EXPECT_NE(e.find("NegativeCount: -1 results returned with 0 values on the stack"), std::string::npos) << e;
  EXPECT_EQ(Eval(s, "return balanced('a', 'b')"), "5");
  EXPECT_EQ(lua_gettop(L), State::kStackAtRest);
}

#ifndef NDEBUG
// Debug builds check every guarded function, also those known only at run time (metamethods).
TEST_F(BoundaryTest, DebugBuildsCheckEveryGuardedFunction) {
  lua_State* L = s.L();
  engine::lua::PushFunction<Unbalanced>(L);
  lua_setglobal(L, "unbalanced");
  std::string e = Eval(s, "local ok, e = pcall(unbalanced) return e");
  EXPECT_NE(e.find("Unbalanced: 3 results returned with 0 values on the stack"), std::string::npos) << e;
  EXPECT_EQ(Eval(s, "local ok, e = pcall(function() return -Thing.New() end) return e"),
            "stack imbalance in Thing.__unm: 3 results returned with 2 values on the stack");
}
#endif

TEST(ResultCountFits, AcceptsZeroToTopResults) {
  State s;
  lua_State* L = s.L();
  lua_settop(L, 0);
  lua_pushinteger(L, 1);
  lua_pushinteger(L, 2);
  const struct {
    int n;
    bool fits;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {-1, false}};
  for (const auto& c : cases) {
    bool fits = engine::lua::detail::ResultCountFits(L, c.n, "probe");
    EXPECT_EQ(fits, c.fits) << c.n;
    if (!fits) {
      EXPECT_EQ(std::string(lua_tostring(L, -1)),
                "stack imbalance in probe: " + std::to_string(c.n) + " results returned with 2 values on the stack");
      lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), 2);
  }
}

// Every C function engine/lua and client/ give to scripts goes through Protected.h: no other
// source file pushes one itself. Pinned third-party C sources (any folder named third_party) are
// not ours to rewrite and are skipped: they are C, so no C++ exception can leave their functions.
TEST(Registration, OnlyTheBoundaryHeaderPushesCFunctions) {
  namespace fs = std::filesystem;
  const fs::path root = PC_SOURCE_DIR;
  const fs::path allowed = root / "engine/lua/Protected.h";
  const std::string kRaw[] = {"lua_pushcfunction", "lua_pushcclosure", "luaL_register", "luaL_openlib"};
  auto identifierChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  std::vector<std::string> offenders;
  size_t scanned = 0;
  for (const char* dir : {"engine/lua", "client"}) {
    ASSERT_TRUE(fs::is_directory(root / dir)) << dir;
    for (auto it = fs::recursive_directory_iterator(root / dir); it != fs::recursive_directory_iterator(); ++it) {
      const fs::directory_entry& entry = *it;
      if (entry.is_directory() && entry.path().filename() == "third_party") {
        it.disable_recursion_pending();
        continue;
      }
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".c" && ext != ".cc") continue;
      if (fs::equivalent(entry.path(), allowed)) continue;
      ++scanned;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (const std::string& raw : kRaw)
        for (size_t at = source.find(raw); at != std::string::npos; at = source.find(raw, at + 1)) {
          bool whole = (at == 0 || !identifierChar(source[at - 1])) &&
                       (at + raw.size() == source.size() || !identifierChar(source[at + raw.size()]));
          if (whole) offenders.push_back(fs::relative(entry.path(), root).string() + ": " + raw);
        }
    }
  }
  EXPECT_GT(scanned, 10u);
  EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

}  // namespace
