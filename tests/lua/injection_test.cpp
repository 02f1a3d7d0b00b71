// The injection station: script functions before, after, in place of and around bound methods.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/Binder.h"
#include "engine/lua/Injection.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

using engine::lua::Binder;
using engine::lua::State;
using luatest::Eval;

namespace {

// Injects Lua functions into bound C++ methods through the script-side station and checks what the
// call then returns and what the host object holds. The fixture binds a few small classes under
// Bank, registers the station and defines script helpers that record and drain a log. An injection
// stays in its state until it is removed or cleared, so tests that run several snippets either
// clear between them or build on what the previous one left. The numbers are chosen so that the
// result tells whether the host method ran, and with which arguments.
struct Wallet {
  Wallet() = default;
  explicit Wallet(int c) : coins(c) {}
  virtual ~Wallet() = default;
  int coins = 0;
  // Changes coins and returns the new balance, so a test can tell from the object as well as from
  // the result whether this body ran.
  int Pay(int n) {
    coins -= n;
    return coins;
  }
  // Shares its script name with the overload above. A wrapper's original must still choose between
  // them by argument: 'tea' comes here, while a boolean fits neither and raises the usual error.
  std::string Pay(const std::string& what) { return "paid " + what; }
  static int Rate(int n) { return n * 10; }
};
// Adds no members, so a script can find Pay on it only through Wallet.
struct VipWallet : Wallet {};
// With value 5 the bound Double gives 10, and the wrapper that adds 1 makes it 11.
struct Note {
  int value = 5;
};

class InjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.Start();
    s.SetStackChecks(true);
    Binder b(s);
    b.BeginNamespace("Bank");
    // The casts are needed because &Wallet::Pay alone is ambiguous. Binding both under "Pay" gives
    // scripts one method with two overloads.
    b.Class<Wallet>("Wallet")
        .Constructor<int>()
        .Field("coins", &Wallet::coins)
        .Method("Pay", static_cast<int (Wallet::*)(int)>(&Wallet::Pay))
        .Method("Pay", static_cast<std::string (Wallet::*)(const std::string&)>(&Wallet::Pay))
        .Static("Rate", &Wallet::Rate);
    b.Class<VipWallet, Wallet>("VipWallet").Constructor<>();
    // The class is described by a callback instead of being filled in here. Naming it as the text
    // 'Bank.Note' in Inject has to be enough to get it registered.
    b.Lazy<Note>("Note", [](engine::lua::ClassBuilder<Note>& c) {
      c.Constructor<>().Field("value", &Note::value).Method("Double", [](Note& n) { return n.value * 2; });
    });
    b.EndNamespace();
    engine::lua::RegisterInjectionStation(b);
    // trace counts its arguments with select('#', ...) so that nil arguments are logged too. drain
    // returns the log and empties it, so entries don't leak into a later snippet.
    s.DoString("Station = LuaBinding.InjectionStation Kind = LuaBinding.InjectionKind log = {}"
               " function trace(...) local t = {} for i = 1, select('#', ...) do t[#t + 1] = tostring(select(i, ...)) end"
               "   log[#log + 1] = table.concat(t, ',') end"
               " function drain() local t = table.concat(log, ';') log = {} return t end");
  }
  State s;
};

TEST_F(InjectionTest, EachKindRunsTheScriptFunctionAtItsPlaceAndGivesTheRightResults) {
  // Each wallet starts with 10 coins. Before logs 10 because nothing has been paid yet, After logs
  // 7, and a replaced Pay leaves 10. The wrapper doubles its argument, so Pay(6) leaves 4 and the
  // caller gets 4 + 1000 = 1004. For constructors the injected name is 'New', and 1 + 100 gives
  // 101 coins.
  struct Case {
    const char* name;
    const char* code;      // injects, then returns what it checks
    const char* expected;
  } cases[] = {
      {"before: the function sees the arguments, then the host method runs",
       "Station.Inject(Bank.Wallet, 'Pay', function(w, n) trace('before', w.coins, n) end, Kind.Before)"
       " local w = Bank.Wallet.New(10) local left = w:Pay(3) return drain() .. '|' .. left .. '|' .. w.coins",
       "before,10,3|7|7"},
      {"after: the host method runs first and its result stays the call's",
       "Station.Inject('Bank.Wallet', 'Pay', function(w, n) trace('after', w.coins, n) return 99 end, Kind.After)"
       " local w = Bank.Wallet.New(10) local left = w:Pay(3) return drain() .. '|' .. left",
       "after,7,3|7"},
      {"replace (the default kind): the host method does not run",
       "Station.Inject(Bank.Wallet, 'Pay', function(w, n) return 'free', n end)"
       " local w = Bank.Wallet.New(10) local a, b = w:Pay(3) return a .. b .. '|' .. w.coins",
       "free3|10"},
      {"wrap: the function decides when the host method runs and may change its result",
       "Station.Inject(Bank.Wallet, 'Pay', function(original, w, n) local r = original(w, n * 2) return r + 1000 end,"
       " Kind.Wrap) local w = Bank.Wallet.New(10) return w:Pay(3) .. '|' .. w.coins",
       "1004|4"},
      {"wrap keeps the host method's overloads and their error texts",
       "Station.Inject(Bank.Wallet, 'Pay', function(original, w, x) return original(w, x) end, Kind.Wrap)"
       " local w = Bank.Wallet.New(10) local ok, e = pcall(w.Pay, w, true) return w:Pay('tea') .. '|' .. e",
       "paid tea|invalid arguments to method: Bank.Wallet.Pay"},
      {"static methods",
       "Station.Inject(Bank.Wallet, 'Rate', function(original, n) return original(n) + 1 end, Kind.Wrap)"
       " return Bank.Wallet.Rate(4)",
       "41"},
      {"constructors",
       "Station.Inject(Bank.Wallet, 'New', function(original, c) return original(c + 100) end, Kind.Wrap)"
       " return Bank.Wallet.New(1).coins",
       "101"},
      {"a reference taken before the injection sees it",
       "local w = Bank.Wallet.New(10) local pay = w.Pay"
       " Station.Inject(Bank.Wallet, 'Pay', function() return -1 end) return pay(w, 1)",
       "-1"},
      {"an inherited method is injected where it is defined: the base and every derived class see it",
       "Station.Inject('Bank.VipWallet', 'Pay', function() return 'vip' end)"
       " return Bank.VipWallet.New():Pay(1) .. Bank.Wallet.New(1):Pay(1) .. '|' .. table.concat(Station.List(), ',')",
       "vipvip|Bank.Wallet.Pay"},
      {"a lazy class named by text is registered and injected",
       "Station.Inject('Bank.Note', 'Double', function(original, n) return original(n) + 1 end, Kind.Wrap)"
       " return Bank.Note.New():Double()",
       "11"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(s, c.code), c.expected) << c.name;
    // All the cases share one state, and an injection left in place would change the next case's
    // Pay. The check that follows proves the list is empty.
    s.DoString("Station.Clear()");
    EXPECT_EQ(Eval(s, "return #Station.List()"), "0") << c.name;
  }
}

// The global w carries its balance through the three steps. Neither replacement runs the host
// method, so it still holds 10 after the first. In the last step the wrapper removes itself and
// then calls original: 9 - 1 = 8, times 10 is 80. The second call goes straight to the host method
// and returns 7.
TEST_F(InjectionTest, RemovingAnInjectionRestoresTheHostMethodAndInjectingAgainReplacesIt) {
  EXPECT_EQ(Eval(s, "w = Bank.Wallet.New(10)"
                    " Station.Inject(Bank.Wallet, 'Pay', function() return 1 end)"
                    " Station.Inject(Bank.Wallet, 'Pay', function() return 2 end)"
                    " return w:Pay(1) .. tostring(Station.IsInjected(Bank.Wallet, 'Pay'))"),
            "2true");
  // The first Remove returns true and the second false, so injecting twice left one injection and
  // not a stack of two. Pay then reaches the host method: 10 - 1 = 9.
  EXPECT_EQ(Eval(s, "return tostring(Station.Remove(Bank.Wallet, 'Pay')) .. tostring(Station.Remove(Bank.Wallet, 'Pay'))"
                    " .. w:Pay(1) .. tostring(Station.IsInjected(Bank.Wallet, 'Pay'))"),
            "truefalse9false");
  // An injection that removes itself while it runs finishes its call.
  EXPECT_EQ(Eval(s, "Station.Inject(Bank.Wallet, 'Pay', function(original, w, n)"
                    "   Station.Remove(Bank.Wallet, 'Pay') return original(w, n) * 10 end, Kind.Wrap)"
                    " return w:Pay(1) .. '|' .. w:Pay(1)"),
            "80|7");
}

TEST_F(InjectionTest, ErrorsNameWhatIsWrongAndScriptErrorsPassThrough) {
  // The last row asks IsInjected after the failed attempts on Pay, so a refused injection must
  // leave nothing behind.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"Station.Inject('Bank.Purse', 'Pay', print)",
       "error: LuaBinding.InjectionStation.Inject: no bound class Bank.Purse"},
      {"Station.Inject(Bank.Wallet, 'Steal', print)",
       "error: LuaBinding.InjectionStation.Inject: Bank.Wallet has no method Steal"},
      {"Station.Inject(Bank.Wallet, 'Pay', 42)",
       "error: LuaBinding.InjectionStation.Inject: a function is expected to inject"},
      {"Station.Inject(Bank.Wallet, 'Pay', print, 9)",
       "error: LuaBinding.InjectionStation.Inject: not an injection kind: 9"},
      {"Station.Inject({}, 'Pay', print)", "error: LuaBinding.InjectionStation.Inject: no bound class (a table)"},
      {"return Station.IsInjected(Bank.Wallet, 'Pay')", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code;

  s.DoString("Station.Inject(Bank.Wallet, 'Pay', function() error('patched pay failed') end, Kind.Before)");
  std::string e = Eval(s, "local w = Bank.Wallet.New(3) w:Pay(1)");
  // Searches for the message instead of comparing the whole text, because Lua's error puts the
  // chunk position in front of it.
  EXPECT_NE(e.find("patched pay failed"), std::string::npos) << e;
  // The injection from above is still active. pcall gives false, and coins stays at 3 because the
  // payment was never reached.
  EXPECT_EQ(Eval(s, "local w = Bank.Wallet.New(3) local ok = pcall(w.Pay, w, 1) return tostring(ok) .. w.coins"),
            "false3")
      << "the host method does not run after a failed Before function";
}

}  // namespace
