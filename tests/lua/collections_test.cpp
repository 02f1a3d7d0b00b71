// The language library's kinds in the System table: lists, dictionaries, read-only views and
// enumerators shared between host and scripts, types, enumerations, text helpers, the null marker.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/lua/Binder.h"
#include "engine/lua/Collections.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

using engine::lua::Binder;
using engine::lua::Dictionary;
using engine::lua::Item;
using engine::lua::List;
using engine::lua::State;
using luatest::Eval;

namespace {

// Runs the language library's tables from both sides: host code builds lists and dictionaries and
// hands them to script functions, and scripts build their own. Most tests hold a table of Lua
// snippets paired with the text Eval should return, where a raised error comes back as text
// starting with "error: ". The fixture gives each test a fresh State with the library and a few
// small host types bound. Within a test the snippets share that one state and run in order, so
// what one row changes is what the next row sees.
enum class CardSuit { Clubs = 0, Hearts = 2, Spades = 3 };

// Binds a ToString under the same name as the one common to all types, so a script call shows
// which of the two is found first.
struct Card {
  std::string ToString() const { return "ace of spades"; }
};

// TearDown runs before the members are destroyed, so the world is reset while the state that may
// still hold its objects is alive.
class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    Binder b(s);
    // Bound because a live object is passed to scripts as a list item, a dictionary key and an
    // argument.
    b.Class<engine::GameObject>("GameObject").Getter("name", [](engine::GameObject& g) { return g.name(); });
    // Gives the delegate rows a concrete handler type; its base chain is expected to read
    // System.Delegate, then System.Object.
    b.Callback<engine::Delegate<int>>("IntHandler");
    b.Class<Card>("Card").Constructor<>().Method("ToString", &Card::ToString);
    // The namespace puts the enumeration at Cards.Suit, the full name that the type lookups and
    // the Parse error text rely on.
    b.BeginNamespace("Cards");
    // Hearts is 2, so the value 1 has no name and GetName for it must give nil. Parsing 'spades'
    // without regard to case gives 3, and adding Hearts gives the expected 5.
    b.Enum<CardSuit>("Suit").Value("Clubs", CardSuit::Clubs).Value("Hearts", CardSuit::Hearts).Value("Spades", CardSuit::Spades);
    b.EndNamespace();
    engine::lua::RegisterLanguageLibrary(b);
    s.SetStackChecks(true);
    // These are globals, not locals, because each later snippet is a chunk of its own and would
    // not see a local from this one.
    s.DoString("L = System.Collections.Generic.List D = System.Collections.Generic.Dictionary");
  }
  void TearDown() override { engine::Player::ResetWorld(); }
  State s;
};

// What the host hands over is shared, not copied: the script's writes are the host's.
TEST_F(Library, HostListsAndDictionariesReachScriptsAsTheSameObjects) {
  engine::GameObject* go = engine::GameObject::Create("Seat");
  // The C++ List acts as a handle: the copy placed in std::any below still refers to the same
  // items, which is what the checks after the call depend on.
  List list;
  list.Add(1);
  list.Add("two");
  list.Add(go);
  Dictionary dict;
  // Three kinds of key, a string, a host object and a number, go in one dictionary. The expected
  // text lists them in the order they were added.
  dict.Add("north", 3);
  dict.Add(go, "occupied");
  dict.Add(7, true);
  // Both Pairs loops and the lookups finish before the first write, because changing a collection
  // while it is being enumerated is an error. The text returned therefore describes the host's
  // contents, and the writes after it are checked from C++.
  s.DoString(R"lua(
    function touch(list, dict, seat)
      local seen = {}
      for i, v in list:Pairs() do seen[#seen + 1] = i .. '=' .. tostring(v) end
      for k, v in dict:Pairs() do seen[#seen + 1] = tostring(k) .. ':' .. tostring(v) end
      seen[#seen + 1] = tostring(list:Contains(seat)) .. ' ' .. list:IndexOf('two') .. ' ' .. dict[seat]
      list:Add('from script')
      list[0] = 10
      dict.north = 4
      dict:Remove(7)
      return table.concat(seen, ', ')
    end)lua");
  // The host object travels as the same pointer that was stored, so Contains finds it in the list
  // and dict[seat] finds its entry.
  auto r = s.GetFunction("touch").CallWith({std::any(list), std::any(dict), std::any(go)});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].string(), "0=1, 1=two, 2=GameObject: Seat, north:3, GameObject: Seat:occupied, 7:true, true 1 occupied");
  // Three items from the host plus one added by the script make 4; assigning list[0] overwrites an
  // item and does not add one.
  ASSERT_EQ(list.Count(), 4);
  // The host stored an int here, but the script's 10 comes back as a double. The cast must name
  // the stored type exactly, since any_cast throws on a mismatch.
  EXPECT_EQ(std::any_cast<double>(list.At(0).value()), 10);
  EXPECT_EQ(std::any_cast<std::string>(list.At(3).value()), "from script");
  // Stops the test on a missing key, as the next line dereferences the result.
  ASSERT_NE(dict.Find("north"), nullptr);
  EXPECT_EQ(std::any_cast<double>(dict.Find("north")->value()), 4);
  // The host added the key as an int and the script removed it with a Lua number, so both must
  // count as the same key.
  EXPECT_EQ(dict.Find(7), nullptr);
  EXPECT_EQ(dict.Count(), 2);
  // A call that left values behind on the Lua stack would show up here even when all its results
  // were right.
  EXPECT_EQ(lua_gettop(s.L()), State::kStackAtRest);
}

// The l, d and t set up first are globals that the rows go on changing, so rows can't be reordered
// or removed without recomputing those after them.
TEST_F(Library, ScriptsBuildListsAndDictionariesAndHitTheirErrors) {
  // Insert at 1 pushes the later items up, so l becomes a, b, 2, true. The table t is a key by
  // identity: ContainsKey({}) is false for another table.
  s.DoString(R"lua(
    l = L.New() l:Add('a') l:Add(2) l:Add(true) l:Insert(1, 'b')
    d = D.New() d:Add('x', 1) d:Add(5, 'five') d:Add(true, 'yes')
    t = setmetatable({}, {__tostring = function() return 'tbl' end}) d:Add(t, 'table key')
  )lua");
  // Removing 'b' leaves a, 2, true, hence "size 3" in the index errors; the failing rows change
  // nothing. Insert accepts an index equal to the count, so Insert(3, 'end') appends while
  // Insert(4, 'x') fails. In d, set_Item('Count', 9) adds a fifth entry without touching the Count
  // property, so d.Count is 5. Removing key 5 and adding it again moves it to the end, which makes
  // it the fifth key.
  const std::pair<const char*, const char*> cases[] = {
      {"return l.Count", "4"},
      {"return table.concat({tostring(l[0]), tostring(l[1]), tostring(l[2]), tostring(l[3])}, ' ')", "a b 2 true"},
      {"return l:IndexOf(2) .. ' ' .. l:IndexOf('2') .. ' ' .. tostring(l:Contains(true))", "2 -1 true"},
      {"return tostring(l:Remove('missing')) .. ' ' .. tostring(l:Remove('b')) .. ' ' .. l.Count", "false true 3"},
      {"local a = l:ToArray() return a.Length .. ' ' .. a[0] .. ' ' .. #l:ToTable()", "3 a 3"},
      {"return l[3]", "error: index out of range: 3 (size 3)"},
      {"return l[-1]", "error: index out of range: -1 (size 3)"},
      {"return l[0.5]", "error: index out of range: 0.5 (size 3)"},
      {"l:RemoveAt(9)", "error: System.Collections.Generic.List.RemoveAt: index out of range: 9 (size 3)"},
      {"l:Insert(4, 'x')", "error: System.Collections.Generic.List.Insert: index out of range: 4 (size 3)"},
      {"return l:Insert(3, 'end') or l[3]", "end"},
      {"return d.Count .. ' ' .. d.x .. ' ' .. d[5] .. ' ' .. d[true] .. ' ' .. d[t]", "4 1 five yes table key"},
      {"d:Add('x', 2)", "error: System.Collections.Generic.Dictionary.Add: an item with the same key has already been added: x"},
      {"d:Add(nil, 2)", "error: System.Collections.Generic.Dictionary.Add: a dictionary key must not be nil"},
      {"d[0/0] = 1", "error: a dictionary key must not be NaN"},
      {"return d.nothing", "error: the key is not in the dictionary: nothing"},
      {"local f, v = d:TryGetValue(5) local g, w = d:TryGetValue(6) return tostring(f) .. v .. tostring(g) .. tostring(w)",
       "truefivefalsenil"},
      {"return tostring(d:ContainsKey(t)) .. tostring(d:ContainsKey({})) .. tostring(d:ContainsValue('five'))",
       "truefalsetrue"},
      // Keys that are member names are reached with get_Item/set_Item.
      {"d:set_Item('Count', 9) return d.Count .. ' ' .. d:get_Item('Count')", "5 9"},
      {"d.Count = 1", "error: property System.Collections.Generic.Dictionary.Count is read-only"},
      {"local k = d.Keys:ToTable() return tostring(k[1]) .. tostring(k[2]) .. tostring(k[3]) .. ' ' .. d.Values.Count",
       "x5true 5"},
      {"d:Remove(5) d:Add(5, 'again') return tostring(d.Keys:ToTable()[5])", "5"},
      {"local e = d:GetEnumerator() e:MoveNext() return e.Current.Key .. '=' .. e.Current.Value", "x=1"},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(Eval(s, code), want) << code;
  // Many of the rows raise errors, so this also covers the stack being restored on the failing
  // paths.
  EXPECT_EQ(lua_gettop(s.L()), State::kStackAtRest);
}

TEST_F(Library, ReadOnlyViewsAndEnumeratorsRefuseWhatTheyCannotDo) {
  s.DoString("l = L.New() l:Add('a') l:Add('b') r = l:AsReadOnly()");
  // The list grows from a, b to a, b, c in the view row, then to four items when 'd' is added
  // during an enumeration. The Pairs row removes the first item before its next step fails,
  // leaving b, c, d. The following row therefore counts 3, and after Reset its first item is b.
  const std::pair<const char*, const char*> cases[] = {
      {"return r.Count .. r[1] .. r:IndexOf('a') .. tostring(r:Contains('c'))", "2b0false"},
      {"r[0] = 'x'", "error: collection is read-only"},
      {"r:Add('x')", "error: collection is read-only"},
      {"r:Clear()", "error: collection is read-only"},
      {"return r[2]", "error: index out of range: 2 (size 2)"},
      // The view follows its list.
      {"l:Add('c') return r.Count .. r[2]", "3c"},
      {"local e = r:GetEnumerator() return e.Current",
       "error: System.Collections.Generic.Enumerator.Current: enumeration has not started or has finished"},
      {"local e = l:GetEnumerator() e:MoveNext() l:Add('d') return e:MoveNext()",
       "error: System.Collections.Generic.Enumerator.MoveNext: collection was modified during enumeration"},
      {"for i, v in l:Pairs() do l:RemoveAt(0) end", "error: System.Collections.Generic.Enumerator.MoveNext: collection was modified during enumeration"},
      {"local e = l:GetEnumerator() local n = 0 while e:MoveNext() do n = n + 1 end e:Reset() e:MoveNext()"
       " return n .. e.Current .. tostring(e:MoveNext())",
       "3btrue"},
      {"local out = {} for i, v in System.String.Split('a,,b', ','):Pairs() do out[#out + 1] = i .. v end"
       " return table.concat(out, ' ')",
       "0a 1 2b"},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(Eval(s, code), want) << code;
}

TEST_F(Library, TypesEnumerationsTextAndDelegates) {
  engine::GameObject::Create("Alpha");
  // Despite its name, go is a List here, so the rows that use it are about the library's own types
  // and not about a host object.
  s.DoString("go = System.Collections.Generic.List.New() obj = nil");
  // Parse returns the number and GetName the text, so joining them gives "Hearts3". In the
  // delegate row, Combine accepts nil as one side; d(2) runs both functions in the order they were
  // combined and logs 2 and -2. Remove then drops f, so d(3) logs only 3.
  const std::pair<const char*, const char*> cases[] = {
      {"return go:GetType().FullName .. ' ' .. go:GetType().Name", "System.Collections.Generic.List List"},
      {"return typeof(L) == L.New():GetType()", "true"},
      // A class's own member wins over the common one; the others still reach every class.
      {"local c = Card.New() return c:ToString() .. ' ' .. c:GetType().Name .. ' ' .. tostring(c:Equals(c))",
       "ace of spades Card true"},
      {"return typeof(L) == typeof(D)", "false"},
      {"return typeof(L).BaseType.FullName .. ' ' .. tostring(typeof(System.Object).BaseType)", "System.Object nil"},
      {"return typeof(IntHandler).BaseType.FullName .. ' ' .. typeof(IntHandler).BaseType.BaseType.FullName",
       "System.Delegate System.Object"},
      {"return typeof(Cards.Suit).FullName .. ' ' .. typeof('x').FullName .. ' ' .. typeof(3).Name", "Cards.Suit System.String Double"},
      {"return System.Type.GetType('Cards.Suit') == typeof(Cards.Suit)", "true"},
      {"return System.Type.GetType('Cards.Nothing')", "nil"},
      {"return tostring(typeof(D))", "System.Collections.Generic.Dictionary"},
      {"return System.Enum.GetName(Cards.Suit, Cards.Suit.Hearts) .. System.Enum.Parse(Cards.Suit, 'Spades')", "Hearts3"},
      {"return System.Enum.Parse(Cards.Suit, 'spades', true) + System.Enum.ToInt(Cards.Suit.Hearts)", "5"},
      {"return System.Enum.Parse(Cards.Suit, 'Joker')", "error: System.Enum.Parse: 'Joker' is not a member of Cards.Suit"},
      {"return tostring(System.Enum.GetName(Cards.Suit, 1))", "nil"},
      {"return table.concat(System.Enum.GetNames(Cards.Suit), ',')", "Clubs,Hearts,Spades"},
      {"return System.String.Format('{0} has {1} {{chips}} {0}', 'ana', 12)", "ana has 12 {chips} ana"},
      {"return System.String.Format('{0}-{1}', {'a', 'b'})", "a-b"},
      {"return System.String.Format('{2}', 'a')", "error: System.String.Format: no argument for {2} (1 given)"},
      {"return System.String.Format('{x}', 'a')", "error: System.String.Format: a bad placeholder in \"{x}\""},
      {"local l = L.New() l:Add(1) l:Add('b') return System.String.Join('|', l) .. System.String.Join('-', {1, 2}) .. "
       "System.String.Join(',', 'x', 'y')",
       "1|b1-2x,y"},
      {"return tostring(System.String.IsNullOrEmpty(nil)) .. tostring(System.String.IsNullOrEmpty('')) .. "
       "tostring(System.String.IsNullOrEmpty('a')) .. tostring(System.String.IsNullOrWhiteSpace(' \\t'))",
       "truetruefalsetrue"},
      {"return System.String.Split(' a  b ', nil, true).Length", "2"},
      {"return System.Object.Equals(L.New(), L.New()) or go:Equals(go)", "true"},
      {"local seen = {} local d = System.Delegate.Combine(IntHandler(function(n) seen[#seen + 1] = n end), nil)"
       " local f = function(n) seen[#seen + 1] = -n end d = System.Delegate.Combine(d, f) d(2)"
       " d = System.Delegate.Remove(d, f) d(3) return table.concat(seen, ' ')",
       "2 -2 3"},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(Eval(s, code), want) << code;
  EXPECT_EQ(lua_gettop(s.L()), State::kStackAtRest);
}

// System.Null stands for a destroyed host object; nil is absent, IsNull covers both.
TEST_F(Library, TheNullMarkerEqualsDestroyedObjects) {
  engine::GameObject* a = engine::GameObject::Create("Alpha");
  // The probe joins five answers into one text, so a single comparison covers them all. The global
  // held keeps the script's reference across the destruction.
  s.DoString(
      "function keep(go) held = go end"
      " function probe() return tostring(held == System.Null) .. tostring(System.IsNull(held)) .."
      " tostring(System.IsNull(System.Null)) .. tostring(System.Null == System.Null) .. tostring(nil == System.Null) end");
  s.GetFunction("keep").CallWith({std::any(a)});
  EXPECT_EQ(s.GetFunction("probe").CallWith({})[0].string(), "falsefalsetruetruefalse");
  engine::DestroyImmediate(a);
  // Only the first two answers change, from false to true, though the script never reassigned
  // held. The last stays false because Lua treats nil and a value of another type as unequal
  // without consulting a metamethod.
  EXPECT_EQ(s.GetFunction("probe").CallWith({})[0].string(), "truetruetruetruefalse");
  EXPECT_EQ(Eval(s, "return tostring(System.Null) .. ' ' .. System.Null:GetType().FullName"), "null System.NullObject");
}

}  // namespace
