// Classes as script tables: overloads, property kinds, constructors, enumerations, equality and
// stale references to destroyed engine objects.
#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/lua/Binder.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

using engine::lua::Access;
using engine::lua::Binder;
using engine::lua::State;
using luatest::Eval;

namespace {

// Scripts see this as Brennic.TCP.Counter. Its static members outlive a test's State, so a
// script's write to motto is still there when a later test in the same process runs.
struct Counter {
  Counter() = default;
  explicit Counter(int v) : value(v) {}
  Counter(int v, std::string l) : value(v), label(std::move(l)) {}
  int value = 0;
  std::string label;
  std::string secret;
  // Both overloads change the object and return the new state: with value 1, Add(2, 3) stores and
  // returns 6, while Add("x") appends to label.
  int Add(int a, int b) { return value += a + b; }
  std::string Add(const std::string& s) { return label += s; }
  static inline int created = 0;
  static inline std::string motto = "start";
};

// The gap at 1 is used below: IntToEnum(1) has no enumerator to find and must raise an error.
enum class Suit { Clubs = 0, Hearts = 2, Spades = 3 };

// The virtual functions make the type polymorphic, which C++ needs before a Base pointer can
// reveal that it points to a Derived.
struct Base {
  virtual ~Base() = default;
  virtual std::string Kind() const { return "base"; }
};
struct Derived : Base {
  std::string Kind() const override { return "derived"; }
  int extra = 7;
};
// The return type hides the real class on purpose. The object has static storage, so the pointer
// stays valid after the call and nobody may delete it.
Base* MakeDerived() {
  static Derived d;
  return &d;
}

// A type with a field table: a data member of its base, one of its own, and a getter and setter.
struct Knob {
  int turns = 0;
};
struct Dial : Knob {
  std::string label;
  float level() const { return level_; }
  // Values are clamped to 0..1: 4 is stored as 1 and -1 as 0. The tests use this to tell a call of
  // the setter from a plain write to the field.
  void set_level(float v) { level_ = v < 0 ? 0 : v > 1 ? 1 : v; }
  float level_ = 0;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed first. It must also be declared before FieldsFrom uses it for Dial.
template <>
struct engine::FieldTable<Dial> {
  template <class F>
  static void Visit(F& f) {
    // turns is declared in Knob, so &Dial::turns has the type int Knob::*; a visitor must accept
    // pointers to members of a base. The word template is required because the type of f depends
    // on F.
    f.template Field<&Dial::turns>("turns");  // known at compile time; "label" at run time
    f.Field("label", &Dial::label);
    f.template Property<float>("level", &Dial::level, &Dial::set_level);
  }
};

namespace {

// The test framework builds a new fixture for each test, so script globals and bindings never pass
// from one test to the next.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.Start();
    Binder b(s);
    // Both names become part of the full name that the error texts quote, as in
    // Brennic.TCP.Counter.Add. Each Begin needs its own End, or the classes bound afterwards would
    // land inside the namespace.
    b.BeginNamespace("Brennic").BeginNamespace("TCP");
    // The casts pick one Add each, since the bare name is ambiguous. Access follows from what is
    // registered: label has only a getter and is read-only, secret only a setter and is
    // write-only, and created is a static that can only be read.
    b.Class<Counter>("Counter")
        .Constructor<int, std::string>()
        .Constructor<int>()
        .Field("value", &Counter::value)
        .Getter("label", [](const Counter& c) { return c.label; })
        .Setter("secret", [](Counter& c, std::string v) { c.secret = std::move(v); })
        .Method("Add", static_cast<int (Counter::*)(int, int)>(&Counter::Add))
        .Method("Add", static_cast<std::string (Counter::*)(const std::string&)>(&Counter::Add))
        .Method("Fail", [](Counter&) -> int { throw std::runtime_error("host failure"); })
        .Static("Twice", [](int x) { return 2 * x; })
        .Static("Twice", [](const std::string& x) { return x + x; })
        .StaticField("motto", &Counter::motto)
        .StaticGetter("created", [] { return Counter::created; });
    b.EndNamespace().EndNamespace();
    b.Enum<Suit>("Suit").Value("Clubs", Suit::Clubs).Value("Hearts", Suit::Hearts).Value("Spades", Suit::Spades);
    // Make is bound with its declared result, Base*, so a script can reach Derived members only if
    // the binding looks at the object's dynamic type.
    b.Class<Base>("Base").Method("Kind", &Base::Kind).Static("Make", &MakeDerived);
    // Base is registered first and named here as the parent. Kind and Make are not bound again, so
    // reaching them through Derived tests inheritance.
    b.Class<Derived, Base>("Derived").Field("extra", &Derived::extra);
    b.Class<Dial>("Dial").Constructor<>().FieldsFrom();
    b.Class<engine::GameObject>("GameObject")
        .Property("name", [](engine::GameObject& g) { return g.name(); },
                  [](engine::GameObject& g, std::string n) { g.set_name(std::move(n)); })
        .Method("SetActive", [](engine::GameObject& g, bool on) { g.SetActive(on); })
        .Static("Find", [](const std::string& n) { return engine::GameObject::Find(n); });
  }
  // Game objects live in the engine's world and not in the State, so they would leak into the next
  // test. The fixture's State is destroyed only after this has run.
  void TearDown() override { engine::Player::ResetWorld(); }
  State s;
};

// Lua itself would turn a number into a string where one is wanted; the binding must not. Hence
// Add(1) matches neither overload, and New(1, 2) is refused because 2 is no string. 2^40 is
// 1099511627776, far above the int maximum of 2147483647.
TEST_F(BindingTest, OverloadsAreChosenByCountAndTypeAndMismatchesGiveTheExactTexts) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"local c = Brennic.TCP.Counter.New(1) return c:Add(2, 3)", "6"},
      {"local c = Brennic.TCP.Counter.New(1) return c:Add('x')", "x"},
      {"local c = Brennic.TCP.Counter.New(1, 'ab') return c.label .. c.value", "ab1"},
      {"return Brennic.TCP.Counter.Twice(21)", "42"},
      {"return Brennic.TCP.Counter.Twice('ha')", "haha"},
      {"local c = Brennic.TCP.Counter.New(1) return c:Add(1)",
       "error: invalid arguments to method: Brennic.TCP.Counter.Add"},
      {"local c = Brennic.TCP.Counter.New(1) return c:Add('a', 'b')",
       "error: invalid arguments to method: Brennic.TCP.Counter.Add"},
      {"return Brennic.TCP.Counter.Twice(true)", "error: invalid arguments to method: Brennic.TCP.Counter.Twice"},
      {"return Brennic.TCP.Counter.Twice()", "error: invalid arguments to method: Brennic.TCP.Counter.Twice"},
      {"return Brennic.TCP.Counter.New({})", "error: invalid arguments to ctor method: Brennic.TCP.Counter.New"},
      {"return Brennic.TCP.Counter.New(1, 2)", "error: invalid arguments to ctor method: Brennic.TCP.Counter.New"},
      // An integer parameter refuses numbers outside its range instead of wrapping them.
      {"return Brennic.TCP.Counter.Twice(2^40)", "error: invalid arguments to method: Brennic.TCP.Counter.Twice"},
      // A method called with '.' has no object: that is a mismatch too, not a crash.
      {"local c = Brennic.TCP.Counter.New(1) return c.Add(2, 3)",
       "error: invalid arguments to method: Brennic.TCP.Counter.Add"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code;
}

TEST_F(BindingTest, PropertyKindsReadAndWriteAsDeclared) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"local c = Brennic.TCP.Counter.New(1) c.value = 5 return c.value", "5"},
      {"local c = Brennic.TCP.Counter.New(1, 'l') c.label = 'x'",
       "error: property Brennic.TCP.Counter.label is read-only"},
      {"local c = Brennic.TCP.Counter.New(1) return c.secret", "error: property Brennic.TCP.Counter.secret is write-only"},
      {"local c = Brennic.TCP.Counter.New(1) c.value = 'five'", "error: invalid value for property: Brennic.TCP.Counter.value"},
      {"local c = Brennic.TCP.Counter.New(1) return c.nothing",
       "error: field or property 'nothing' does not exist in Brennic.TCP.Counter"},
      {"local c = Brennic.TCP.Counter.New(1) c.nothing = 1",
       "error: field or property 'nothing' does not exist in Brennic.TCP.Counter"},
      {"Brennic.TCP.Counter.motto = 'go' return Brennic.TCP.Counter.motto", "go"},
      {"Brennic.TCP.Counter.created = 3", "error: property Brennic.TCP.Counter.created is read-only"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code;
  // Reading the C++ variable shows that the script's assignment in the cases above reached it and
  // did not just create a key in the class table.
  EXPECT_EQ(Counter::motto, "go");

  // A host-owned object handed to a script is changed in place.
  Counter host(3);
  // A script cannot read secret back, so the host checks it after the call. value goes from 3 to
  // 4, which needs both a read and a write of the same object.
  s.DoString("function touch(c) c.secret = 'pw'; c.value = c.value + 1 end");
  s.GetFunction("touch").Invoke(&host);
  EXPECT_EQ(host.secret, "pw");
  EXPECT_EQ(host.value, 4);
}

// The members of a field table are properties like those bound one by one: the same reads and
// writes (the setter runs), the same texts for wrong values, and a host object changed in place.
TEST_F(BindingTest, AFieldTableBindsItsMembersAsProperties) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"local d = Dial.New() d.turns = 3 d.label = 'gain' return d.label .. d.turns", "gain3"},
      {"local d = Dial.New() d.level = 4 return d.level", "1"},
      {"local d = Dial.New() d.turns = 'many'", "error: invalid value for property: Dial.turns"},
      {"local d = Dial.New() d.level = 'high'", "error: invalid value for property: Dial.level"},
      {"local d = Dial.New() return d.volume", "error: field or property 'volume' does not exist in Dial"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code;

  Dial host;
  s.DoString("function turn(d) d.turns = d.turns + 2; d.level = -1 end");
  // Starting from 0.5 matters: level is 0 by default, so without this the final check would pass
  // even if the script's write of -1 were lost.
  host.set_level(0.5f);
  s.GetFunction("turn").Invoke(&host);
  EXPECT_EQ(host.turns, 2);
  EXPECT_EQ(host.level(), 0);
}

TEST_F(BindingTest, EnumerationsAreNumbersInASealedTable) {
  EXPECT_EQ(Eval(s, "return Suit.Hearts"), "2");
  EXPECT_EQ(Eval(s, "return Suit.IntToEnum(3) == Suit.Spades"), "true");
  // rfind with position 0 can match only at the start, so this tests for the prefix and leaves the
  // wording of the error open.
  EXPECT_EQ(Eval(s, "return Suit.IntToEnum(1)").rfind("error: ", 0), 0u);
  EXPECT_EQ(Eval(s, "Suit.Diamonds = 1"), "error: Suit cannot be changed");
}

TEST_F(BindingTest, DerivedObjectsReachTheirOwnAndTheirBaseMembers) {
  // Kind is bound on Base but dispatches virtually, giving "derived"; extra is found only because
  // the object is treated as a Derived.
  EXPECT_EQ(Eval(s, "local d = Base.Make() return d:Kind() .. d.extra"), "derived7");
  EXPECT_EQ(Eval(s, "return Derived.Make():Kind()"), "derived");  // statics are inherited
}

TEST_F(BindingTest, EngineObjectsCompareByIdentityAndStaleReferencesRaiseNamedErrors) {
  engine::GameObject* a = engine::GameObject::Create("Alpha");
  engine::GameObject::Create("Beta");
  // a1, a2 and b are globals on purpose, as the later chunks use them again. The two Find calls
  // must give equal references, though each is a separate lookup.
  EXPECT_EQ(Eval(s, "a1 = GameObject.Find('Alpha') a2 = GameObject.Find('Alpha') b = GameObject.Find('Beta')"
                    " return tostring(a1 == a2) .. tostring(a1 == b) .. a1.name"),
            "truefalseAlpha");
  EXPECT_EQ(Eval(s, "a1.name = 'Renamed' return a2.name"), "Renamed");
  EXPECT_EQ(a->name(), "Renamed");

  // From here on the host's pointer a dangles and must not be used; only the script references are
  // examined.
  engine::DestroyImmediate(a);
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"return a1.name", "error: attempt to use a destroyed GameObject (GameObject.name)"},
      {"a1.name = 'x'", "error: attempt to use a destroyed GameObject (GameObject.name)"},
      {"a1:SetActive(false)", "error: attempt to use a destroyed GameObject (GameObject.SetActive)"},
      {"return IsNull(a1)", "true"},
      {"return IsNull(b)", "false"},
      {"return a1 == b", "false"},
      {"return tostring(a1)", "GameObject: (destroyed)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(s, c.code), c.expected) << c.code;
  // The reference stays stale after a collection; nothing else reuses it.
  s.FullGC();
  // The new object bears the old one's last name and might even get its address; neither may bring
  // a1 back to life.
  engine::GameObject::Create("Renamed");
  EXPECT_EQ(Eval(s, "return IsNull(a1)"), "true");
}

TEST_F(BindingTest, HostExceptionsBecomeScriptErrorsThatScriptsCanCatch) {
  // c.Fail is a plain function value when read with a dot, so c is passed to pcall as its
  // argument. The caught text is the method's full name followed by what() of the exception.
  EXPECT_EQ(Eval(s, "local c = Brennic.TCP.Counter.New(1)"
                    " local ok, e = pcall(c.Fail, c) return tostring(ok) .. ' ' .. e"),
            "false Brennic.TCP.Counter.Fail: host failure");
  EXPECT_EQ(Eval(s, "return 1 + 1"), "2");  // the state is still usable
}

// Copies are not counted when made but are when destroyed, so a binding that built a temporary and
// copied it would miss the expected count of 10.
struct Probe {
  static inline int alive = 0;
  Probe() { ++alive; }
  ~Probe() { --alive; }
};
struct LeakyTag {};

TEST_F(BindingTest, ScriptOwnedObjectsAreFreedByTheCollector) {
  {
    Binder b(s);
    b.Class<Probe>("Probe").Constructor<>();
  }
  s.DoString("for i = 1, 10 do Probe.New() end");
  // This relies on the collector not having finalized any of the ten unreachable objects during
  // the loop.
  EXPECT_EQ(Probe::alive, 10);
  // Lua finalizes a userdata in one collection and frees its memory in a later one, so two full
  // collections cover both steps.
  s.FullGC();
  s.FullGC();
  EXPECT_EQ(Probe::alive, 0);
}

TEST_F(BindingTest, UnbalancedBindingsAreCaughtWhenStackChecksAreOn) {
  {
    Binder b(s);
    // Called without arguments, the function leaves two values but reports one result, so 2 - 1 =
    // 1 is the excess named in the error.
    b.Class<LeakyTag>("Leaky").RawStatic("Leak", [](lua_State* L) {
      lua_pushnumber(L, 1);
      lua_pushnumber(L, 2);
      return 1;  // one value too many left behind
    });
  }
  // The checks are switched on after Leaky was bound, so they must also cover functions that are
  // already registered.
  s.SetStackChecks(true);
  EXPECT_EQ(Eval(s, "return Leaky.Leak()"), "error: stack imbalance in Leaky.Leak: 1 extra values");
}

}  // namespace

namespace {

// Clip is first touched by a script and Curve by the host. Two types are needed, since each path
// must start from a class that is not yet registered.
struct Clip {
  float length = 2.5f;
};
struct Curve {
  int keys = 3;
};

TEST(LazyClasses, AreRegisteredWhenAScriptReadsThemOrTheHostPushesOne) {
  State s;
  {
    Binder b(s);
    b.BeginNamespace("anim");
    // The callback runs on first use, when the Binder is already gone, so it must not capture b or
    // other locals of this block by reference.
    b.Lazy<Clip>("Clip", [](engine::lua::ClassBuilder<Clip>& c) { c.Constructor<>().Field("length", &Clip::length); });
    b.Lazy<Curve>("Curve", [](engine::lua::ClassBuilder<Curve>& c) { c.Field("keys", &Curve::keys); });
    b.EndNamespace();
  }
  // rawget skips metamethods, so looking does not itself trigger the registration that is being
  // tested.
  EXPECT_EQ(Eval(s, "return rawget(anim, 'Clip') == nil"), "true");
  EXPECT_EQ(Eval(s, "return anim.Clip.New().length * 2"), "5");
  EXPECT_EQ(Eval(s, "return rawget(anim, 'Clip') ~= nil"), "true");
  EXPECT_EQ(Eval(s, "return anim.Nothing"), "nil");

  // The host hands over an object of a class no script has read yet.
  Curve curve;
  // The script never names anim.Curve, so only passing the object in can have registered the
  // class.
  s.DoString("function keys(c) return c.keys end");
  auto r = s.GetFunction("keys").Call(&curve);
  // An ASSERT stops the test here, because r[0] would be out of range on an empty result.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].number(), 3);
  EXPECT_EQ(Eval(s, "return rawget(anim, 'Curve') ~= nil"), "true");
}

}  // namespace

namespace {

struct Shape {
  virtual ~Shape() = default;
  int sides = 0;
};
struct Star : Shape {
  int points = 5;
};
enum class Fill { Solid = 1, Hatched = 2 };

// A class deriving from a registered one may be lazy; an object the host hands over as its base
// reaches the script as what it is. Enumerations and handler types may sit under a class table.
TEST(LazyClasses, KeepTheirBaseAndNestedTablesSitUnderClasses) {
  State s;
  {
    Binder b(s);
    b.BeginNamespace("geo");
    b.Class<Shape>("Shape").Field("sides", &Shape::sides);
    // The base is given outside the callback, so the link from Star to Shape is known before
    // Star's own members are registered.
    b.Lazy<Star, Shape>("Star", [](engine::lua::ClassBuilder<Star>& c) { c.Field("points", &Star::points); });
    b.EndNamespace();
    // This reopens geo and enters the table of the class Shape, which must already exist. The
    // entries are added to it, and the sides property has to survive, as the look call below
    // shows.
    b.BeginNamespace("geo").BeginNamespace("Shape");
    b.Enum<Fill>("Fill").Value("Solid", Fill::Solid).Value("Hatched", Fill::Hatched);
    b.Callback<std::function<void(int)>>("OnSides");
    b.EndNamespace().EndNamespace();
  }
  Star star;
  star.sides = 10;
  // The static type is now Shape, which has no points. The script gets "5 10" only if the lazy
  // Star class is found from the object's dynamic type and registered during the call.
  Shape* asBase = &star;
  s.DoString("function look(x) return x.points .. ' ' .. x.sides end");
  auto r = s.GetFunction("look").Call(asBase);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].string(), "5 10");
  EXPECT_EQ(Eval(s, "return geo.Shape.Fill.Hatched"), "2");
  EXPECT_EQ(Eval(s, "return type(geo.Shape.OnSides(function() end))"), "userdata");
  EXPECT_EQ(Eval(s, "return rawget(geo.Shape, 'sides')"), "nil") << "the class table keeps its own keys";
}

}  // namespace
