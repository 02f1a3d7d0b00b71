// Methods and statics whose callable is known at compile time (Static<&F>, Method<&M>, lambdas
// capturing nothing) take the lean direct path: the same checks and error texts as every bound
// call, injections and later overloads still reaching them, also through references taken before.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/lua/Binder.h"
#include "engine/lua/Injection.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

using engine::lua::Binder;
using engine::lua::State;
using luatest::Eval;

namespace {

// Binds one small class and GameObject through the compile-time forms of Static, Method and Field,
// then checks that scripts can't tell these calls from ordinary bound ones. Several tests run the
// same rows with stack checks off and on, which takes them through the lean path and the careful
// path, and expect identical results and error texts. The rest cover what could make a lean call
// go stale: a destroyed object, an injection, an overload added later and a second state bound to
// the same functions. Stack checks must be off for a test to exercise the lean path at all.
struct Gauge {
  int level = 0;
  std::string unit = "cm";
  // An eight-bit field, so a script writing 256 must be refused and not wrapped round to 0.
  unsigned char grade = 1;
  static int Sum(int a, int b) { return a + b; }
  // Returns its argument unchanged, which shows the range check at its edges: 255 passes, while
  // 256 and -1 are refused.
  static unsigned char Byte(unsigned char b) { return b; }
  // Since C++17 noexcept is part of a function's type, so this covers a signature that the
  // template form has to accept separately.
  static double Half(double d) noexcept { return d / 2; }
  // Throws on every call, to check that a C++ exception reaches the script as an error with the
  // bound name in front.
  static int Explode(int) { throw std::runtime_error("gauge broke"); }
  int Raise(int by) { return level += by; }
  int Level() const { return level; }
  // The parameter hides the member of the same name, so the result uses the unit passed in: level
  // 7 with 'cm' and true gives "7cm!".
  std::string Describe(const std::string& unit, bool loud) const {
    return std::to_string(level) + (loud ? unit + "!" : unit);
  }
};
// Adds nothing of its own; calls on it show that a base class's method and fields accept a derived
// object.
struct BigGauge : Gauge {};

// A free function and not part of the fixture, so that a second State can be given exactly the
// same bindings.
void BindGauges(State& s) {
  Binder b(s);
  b.BeginNamespace("Lab");
  b.Class<Gauge>("Gauge")
      .Constructor<>()
      .Static<&Gauge::Sum>("Sum")
      .Static<&Gauge::Byte>("Byte")
      .Static<&Gauge::Half>("Half")
      .Static<&Gauge::Explode>("Explode")
      .Method<&Gauge::Raise>("Raise")
      .Method<&Gauge::Level>("Level")
      .Method<&Gauge::Describe>("Describe")
      .Static("Twice", [](int x) { return 2 * x; })
      .Field<&Gauge::level>("level")
      .Field<&Gauge::unit>("unit", engine::lua::Access::ReadOnly)
      .Field<&Gauge::grade>("grade");
  b.Class<BigGauge, Gauge>("BigGauge").Constructor<>();
  // GetName comes from engine::Object, so a member pointer of a base class is bound on the derived
  // GameObject here.
  b.Class<engine::GameObject>("GameObject")
      .Method<&engine::GameObject::SetActive>("SetActive")
      .Method<&engine::GameObject::activeSelf>("IsActive")
      .Method<&engine::Object::name>("GetName")
      .Static("Find", [](const std::string& n) { return engine::GameObject::Find(n); });
  b.EndNamespace();
  engine::lua::RegisterInjectionStation(b);
}

class LeanCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.Start();
    s.SetStackChecks(false);  // debug builds check by default, which takes the careful path
    // The bindings are made once per test, and the tests switch stack checks afterwards, so both
    // paths run on the same bound methods.
    BindGauges(s);
  }
  void TearDown() override { engine::Player::ResetWorld(); }
  State s;
};

TEST_F(LeanCallsTest, CallsConvertCheckAndRaiseTheTextsOfEveryBoundCall) {
  engine::GameObject::Create("Lamp");
  // Every row runs twice, so each makes its own gauge, and the lamp row switches the lamp back on
  // before it returns. A trailing nil counts as an argument: Sum(1, 2, nil) is refused just like
  // Sum(1, 2, 3).
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"return Lab.Gauge.Sum(40, 2)", "42"},
      {"return Lab.Gauge.Half(3)", "1.500000"},
      {"local g = Lab.Gauge.New() g:Raise(2) return g:Raise(3) .. ' ' .. g:Level()", "5 5"},
      {"local g = Lab.Gauge.New() g:Raise(7) return g:Describe('cm', true)", "7cm!"},
      {"local g = Lab.BigGauge.New() g:Raise(4) return g:Level()", "4"},  // a base's method on a derived object
      {"local o = Lab.GameObject.Find('Lamp') o:SetActive(false)"
       " local r = tostring(o:IsActive()) .. o:GetName() o:SetActive(true) return r",
       "falseLamp"},
      // Kinds, counts, ranges: numeric strings are not numbers, nil is not a boolean.
      {"return Lab.Gauge.Sum('40', 2)", "error: invalid arguments to method: Lab.Gauge.Sum"},
      {"return Lab.Gauge.Sum(1)", "error: invalid arguments to method: Lab.Gauge.Sum"},
      {"return Lab.Gauge.Sum(1, 2, 3)", "error: invalid arguments to method: Lab.Gauge.Sum"},
      {"return Lab.Gauge.Sum(1, 2, nil)", "error: invalid arguments to method: Lab.Gauge.Sum"},
      {"return Lab.Gauge.Byte(256)", "error: invalid arguments to method: Lab.Gauge.Byte"},
      {"return Lab.Gauge.Byte(-1)", "error: invalid arguments to method: Lab.Gauge.Byte"},
      {"return Lab.Gauge.Byte(255)", "255"},
      {"local g = Lab.Gauge.New() return g:Describe('cm')", "error: invalid arguments to method: Lab.Gauge.Describe"},
      {"local g = Lab.Gauge.New() return g:Describe('cm', nil)",
       "error: invalid arguments to method: Lab.Gauge.Describe"},
      {"local g = Lab.Gauge.New() return g:Raise('1')", "error: invalid arguments to method: Lab.Gauge.Raise"},
      // The object: missing, of another class, not a host object at all.
      {"local g = Lab.Gauge.New() return g.Raise(1)", "error: invalid arguments to method: Lab.Gauge.Raise"},
      {"local g = Lab.Gauge.New() return g.Raise(Lab.GameObject.Find('Lamp'), 1)",
       "error: invalid arguments to method: Lab.Gauge.Raise"},
      {"local g = Lab.Gauge.New() return g.Level({})", "error: invalid arguments to method: Lab.Gauge.Level"},
      // A host exception names the method.
      {"return select(2, pcall(Lab.Gauge.Explode, 1))", "Lab.Gauge.Explode: gauge broke"},
  };
  // Stack checks send every call down the careful path: the same results and texts.
  for (bool checked : {false, true}) {
    s.SetStackChecks(checked);
    for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code << (checked ? " (checked)" : "");
  }
}

TEST_F(LeanCallsTest, FieldsKnownAtCompileTimeReadWriteAndRefuseAsEveryProperty) {
  // The first row starts from level 0: writing 5 and raising by 1 gives 6, followed by the unit
  // and the grade, hence "6cm1". It uses a BigGauge, so the fields are also reached through a base
  // class.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"local g = Lab.BigGauge.New() g.level = g.level + 5 g:Raise(1) return g.level .. g.unit .. g.grade", "6cm1"},
      {"local g = Lab.Gauge.New() g.level = '5'", "error: invalid value for property: Lab.Gauge.level"},
      {"local g = Lab.Gauge.New() g.grade = 256", "error: invalid value for property: Lab.Gauge.grade"},
      {"local g = Lab.Gauge.New() g.unit = 'mm'", "error: property Lab.Gauge.unit is read-only"},
      {"local g = Lab.Gauge.New() return g.missing", "error: field or property 'missing' does not exist in Lab.Gauge"},
  };
  for (bool checked : {false, true}) {
    s.SetStackChecks(checked);
    for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code << (checked ? " (checked)" : "");
  }
}

TEST_F(LeanCallsTest, DestroyedObjectsRaiseNamedErrorsAndEmptiedBoxesFitNothing) {
  engine::GameObject* lamp = engine::GameObject::Create("Lamp");
  // Keeps the object in a script global, so the script still has its reference after the host
  // destroys the object.
  ASSERT_EQ(Eval(s, "lamp = Lab.GameObject.Find('Lamp') return lamp:GetName()"), "Lamp");
  engine::DestroyImmediate(lamp);
  for (bool checked : {false, true}) {
    s.SetStackChecks(checked);
    EXPECT_EQ(Eval(s, "return lamp:IsActive()"), "error: attempt to use a destroyed GameObject (GameObject.IsActive)");
    EXPECT_EQ(Eval(s, "lamp:SetActive(true)"), "error: attempt to use a destroyed GameObject (GameObject.SetActive)");
  }
  // The loop above ends with the checks on; this returns to the lean path for the emptied box.
  s.SetStackChecks(false);
  // A box a script emptied by calling __gc by hand holds no object any more.
  EXPECT_EQ(Eval(s, "local g = Lab.Gauge.New() g:Raise(1)"
                    " local gc = debug.getmetatable(g).__gc gc(g) return g:Level()"),
            "error: invalid arguments to method: Lab.Gauge.Level");
}

TEST_F(LeanCallsTest, InjectionsReachTheLeanFormAlsoThroughReferencesTakenBefore) {
  // sum and raise are taken before anything is injected, so the rows below show whether an old
  // reference notices the change.
  const char* setup =
      "Station = LuaBinding.InjectionStation Kind = LuaBinding.InjectionKind"
      " sum = Lab.Gauge.Sum g = Lab.Gauge.New() raise = g.Raise";
  // "(nothing)" is what Eval gives for a chunk that returns no value, so this also confirms that
  // the setup ran without an error.
  ASSERT_EQ(Eval(s, setup), "(nothing)");
  // The rows build on each other. The replaced Sum multiplies, giving 42 and then 6. The wrapped
  // raise brings the level to 2 and returns 102, and the refused 'x' leaves the level alone. After
  // Clear, sum adds again for 13 and raise(g, 1) returns 3.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"Station.Inject(Lab.Gauge, 'Sum', function(a, b) return a * b end) return sum(6, 7)", "42"},
      {"return Lab.Gauge.Sum(2, 3)", "6"},
      {"Station.Inject(Lab.Gauge, 'Raise', function(original, o, n) return original(o, n) + 100 end, Kind.Wrap)"
       " return raise(g, 2)",
       "102"},
      // The injected path keeps the checks of the host method.
      {"return raise(g, 'x')", "error: invalid arguments to method: Lab.Gauge.Raise"},
      {"Station.Clear() return sum(6, 7) .. ' ' .. raise(g, 1)", "13 3"},
      {"return Lab.Gauge.Sum('6', 7)", "error: invalid arguments to method: Lab.Gauge.Sum"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code;
}

TEST_F(LeanCallsTest, AnInjectionInOneStateLeavesAnotherStateBindingTheSameFunctionAlone) {
  // Both states bind the same C++ functions as template arguments, so anything kept per function
  // instead of per state would let an injection leak from one to the other.
  State other;
  other.Start();
  // Keeps this state on the lean path too, where such a leak would show.
  other.SetStackChecks(false);
  BindGauges(other);
  EXPECT_EQ(Eval(s, "LuaBinding.InjectionStation.Inject(Lab.Gauge, 'Sum', function() return 'hot' end)"
                    " return Lab.Gauge.Sum(1, 2)"),
            "hot");
  // The host's own sum, 1 + 2 = 3, while the first state answers 'hot' to the same call.
  EXPECT_EQ(Eval(other, "return Lab.Gauge.Sum(1, 2)"), "3");
  EXPECT_EQ(Eval(other, "return Lab.Gauge.Sum('1', 2)"), "error: invalid arguments to method: Lab.Gauge.Sum");
  // Closing the state with the injection leaves the other one as it was.
  s.Close();
  EXPECT_EQ(Eval(other, "return Lab.Gauge.Sum(1, 2)"), "3");
}

TEST_F(LeanCallsTest, AnOverloadAddedLaterIsReachedThroughAReferenceTakenBefore) {
  // 2 * 4 + (1 + 1) = 10. The call also proves that both references work before the class is
  // changed.
  ASSERT_EQ(Eval(s, "twice = Lab.Gauge.Twice sum = Lab.Gauge.Sum return twice(4) + sum(1, 1)"), "10");
  // Find returns a pointer to const, while the builder needs to write to the class.
  auto* cls = const_cast<engine::lua::detail::ClassInfo*>(s.runtime().Find(typeid(Gauge)));
  ASSERT_NE(cls, nullptr);
  {
    Binder b(s);
    // Builds on the existing class record instead of declaring the class anew, so the names gain
    // overloads and the references already taken stay attached to them.
    engine::lua::ClassBuilder<Gauge>(b, cls)
        .Static("Twice", [](const std::string& x) { return x + x; })
        .Static("Sum", [](int a, int b, int c) { return a + b + c; });
  }
  // In order: the new text overload gives "abab", the first Twice gives 8, the new three-argument
  // Sum gives 6 and the first one 3.
  EXPECT_EQ(Eval(s, "return twice('ab') .. twice(4) .. sum(1, 2, 3) .. sum(1, 2)"), "abab863");
  // A boolean fits neither overload, so the error is the same as for a method with a single form.
  EXPECT_EQ(Eval(s, "return twice(true)"), "error: invalid arguments to method: Lab.Gauge.Twice");
}

TEST_F(LeanCallsTest, StackChecksSwitchedOnAndOffLeaveTheCallsAsTheyWere) {
  // The counter is shared by all states, so the test compares it with its value at the start and
  // doesn't assume zero.
  const int before = engine::lua::detail::carefulCalls.load();
  s.SetStackChecks(true);
  // Switching on twice must count once, since a single switch-off below has to bring the counter
  // back.
  s.SetStackChecks(true);
  // Runs with the checks on: 1 + 2 = 3, plus a fresh gauge raised to 3, makes 6.
  EXPECT_EQ(Eval(s, "local g = Lab.Gauge.New() return Lab.Gauge.Sum(1, 2) + g:Raise(3)"), "6");
  EXPECT_EQ(Eval(s, "return Lab.Gauge.Sum('1', 2)"), "error: invalid arguments to method: Lab.Gauge.Sum");
  s.SetStackChecks(false);
  EXPECT_EQ(engine::lua::detail::carefulCalls.load(), before);
  {
    State checked;
    checked.Start();
    // The checks are never switched off here. The state's destruction at the end of the block has
    // to return the count, or it would stay raised for the states that remain.
    checked.SetStackChecks(true);
  }
  EXPECT_EQ(engine::lua::detail::carefulCalls.load(), before);  // a closed state gives its share back
}

}  // namespace
