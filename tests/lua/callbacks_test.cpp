// Script functions as host handlers: set, add and remove from scripts; raised by the host on the
// main thread (or posted there from another thread); inert once their state is closed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "engine/core/Delegate.h"
#include "engine/core/Player.h"
#include "engine/lua/Binder.h"
#include "engine/lua/ScriptError.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

using engine::lua::Binder;
using engine::lua::State;
using luatest::Eval;

namespace {

using EventHandler = engine::Delegate<int, std::string>;
using Rule = std::function<int(int)>;

struct Notifier {
  EventHandler onEvent;
  Rule rule;
  static inline EventHandler shared;
};

class CallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = std::make_unique<State>();
    Binder b(*s);
    b.Callback<EventHandler>("EventHandler");
    b.Callback<Rule>("Rule");
    b.Class<Notifier>("Notifier")
        .Field("onEvent", &Notifier::onEvent)
        .Field("rule", &Notifier::rule)
        .StaticField("shared", &Notifier::shared)
        .Static("Get", [this] { return &n; });
    state = std::move(s);
    state->DoString("log = {} function first(i, s) log[#log+1] = 'first' .. i .. s end "
                    "function second(i, s) log[#log+1] = 'second' .. i .. s end");
  }
  void TearDown() override {
    Notifier::shared.Clear();
    engine::Player::ResetWorld();
  }
  std::string Log() { return Eval(*state, "local t = table.concat(log, ' ') log = {} return t"); }
  Notifier n;
  std::unique_ptr<State> state;
};

TEST_F(CallbackTest, ScriptsSetAddAndRemoveHandlers) {
  State& s = *state;
  s.DoString("local n = Notifier.Get() n.onEvent = first");
  n.onEvent.Invoke(1, "a");
  EXPECT_EQ(Log(), "first1a");

  s.DoString("local n = Notifier.Get() n.onEvent = n.onEvent + second");
  n.onEvent.Invoke(2, "b");
  EXPECT_EQ(Log(), "first2b second2b");

  s.DoString("local n = Notifier.Get() n.onEvent = n.onEvent - first");
  n.onEvent.Invoke(3, "c");
  EXPECT_EQ(Log(), "second3c");

  // Host handlers already attached stay when scripts add theirs; a static handler field works alike.
  int hostCalls = 0;
  Notifier::shared.Add([&](int, std::string) { ++hostCalls; });
  s.DoString("Notifier.shared = Notifier.shared + first");
  Notifier::shared.Invoke(4, "d");
  EXPECT_EQ(hostCalls, 1);
  EXPECT_EQ(Log(), "first4d");

  // A handler value made from a function, called from the script as well.
  s.DoString("local h = EventHandler(second) h(5, 'e') Notifier.Get().onEvent = EventHandler.New(first)");
  EXPECT_EQ(Log(), "second5e");
  n.onEvent.Invoke(6, "f");
  EXPECT_EQ(Log(), "first6f");

  s.DoString("Notifier.Get().onEvent = nil");
  EXPECT_TRUE(n.onEvent.Empty());
  EXPECT_EQ(Eval(s, "return select(2, pcall(function() return Notifier.Get().onEvent + 1 end))"),
            "a handler can only be combined with a function or a handler");
}

TEST_F(CallbackTest, HandlersWithResultsConvertThem) {
  State& s = *state;
  s.DoString("Notifier.Get().rule = function(x) return x * 3 end");
  ASSERT_TRUE(n.rule);
  EXPECT_EQ(n.rule(5), 15);
  s.DoString("Notifier.Get().rule = function(x) return 'three' end");
  EXPECT_THROW(n.rule(5), std::runtime_error);
  // A script error ends that call at the handler: the sink hears it, the host gets the default.
  s.DoString("Notifier.Get().rule = function(x) error('rule broke') end");
  std::vector<std::string> sunk;
  engine::lua::SetScriptErrorSink([&](const engine::lua::ScriptError& e, const std::string& where) {
    sunk.push_back(where + ": " + e.message());
  });
  EXPECT_EQ(n.rule(1), 0);
  engine::lua::SetScriptErrorSink(nullptr);
  ASSERT_EQ(sunk.size(), 1u);
  EXPECT_NE(sunk[0].find("a script handler: "), std::string::npos) << sunk[0];
  EXPECT_NE(sunk[0].find("rule broke"), std::string::npos) << sunk[0];
  // The host's own function read by a script and called there.
  n.rule = [](int x) { return x + 100; };
  EXPECT_EQ(Eval(s, "return Notifier.Get().rule(1)"), "101");
}

TEST_F(CallbackTest, AHandlerRaisedOnAnotherThreadRunsOnTheMainThread) {
  state->DoString("Notifier.Get().onEvent = first");
  std::thread worker([this] { n.onEvent.Invoke(7, "w"); });
  worker.join();
  EXPECT_EQ(Log(), "");  // not yet: posted to the main thread
  engine::Player::RunFrame();
  EXPECT_EQ(Log(), "first7w");
}

TEST_F(CallbackTest, NothingReachesScriptsAfterTheStateIsClosed) {
  state->DoString("Notifier.Get().onEvent = first  Notifier.Get().rule = function(x) return x end");
  std::thread worker([this] { n.onEvent.Invoke(8, "late"); });
  worker.join();
  state->Close();
  n.onEvent.Invoke(9, "x");
  EXPECT_EQ(n.rule(4), 0);
  engine::Player::RunFrame();  // the posted call finds the state gone
  state.reset();
  n.onEvent.Invoke(10, "y");
  n.onEvent.Clear();  // the wrappers are released after their state without touching it
  n.rule = nullptr;
}

}  // namespace
