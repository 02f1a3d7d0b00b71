// Member lookup through the class tables: members registered on a base after a class derived from
// it still reach the derived objects, a nearer member of the same name wins whichever was
// registered first, and a method keeps its single-overload fast call only while it has one
// overload and no injection. Also: the runtime a state's functions find stays its own when states
// come and go.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/Binder.h"
#include "engine/lua/State.h"
#include "tests/lua/LuaTestUtil.h"

namespace {

using engine::lua::Binder;
using engine::lua::State;
using luatest::Eval;

struct Figure {
  virtual ~Figure() = default;
  int id = 1;
};
struct Crate : Figure {
  int depth = 2;
};
struct Block : Crate {};

Block* TheBlock() {
  static Block c;
  return &c;
}

TEST(MemberTables, BaseMembersAddedLaterReachDerivedObjectsAndNearerOnesWin) {
  State s;
  Binder b(s);
  auto shape = b.Class<Figure>("Figure");
  shape.Method("Name", [](Figure&) { return std::string("shape"); });
  auto box = b.Class<Crate, Figure>("Crate");
  box.Method("Kind", [](Crate&) { return std::string("box"); });
  b.Class<Block, Crate>("Block").Static("The", &TheBlock);
  // After Block: new names reach it; a name Crate has stays Crate's for it.
  shape.Method("Later", [](Figure&) { return std::string("later"); });
  shape.Method("Kind", [](Figure&) { return std::string("shape kind"); });
  shape.Field("id", &Figure::id);
  box.Field("depth", &Crate::depth);
  EXPECT_EQ(Eval(s, "local c = Block.The() return c:Name() .. ' ' .. c:Kind() .. ' ' .. c:Later()"),
            "shape box later");
  EXPECT_EQ(Eval(s, "local c = Block.The() c.id = 5 c.depth = 6 return c.id .. ' ' .. c.depth"), "5 6");
  EXPECT_EQ(Eval(s, "return Block.The().missing"), "error: field or property 'missing' does not exist in Block");
  // A second overload after the first: both are chosen by their arguments, mismatches still named.
  shape.Method("Name", [](Figure&, int n) { return "shape " + std::to_string(n); });
  EXPECT_EQ(Eval(s, "local c = Block.The() return c:Name() .. ', ' .. c:Name(3)"), "shape, shape 3");
  EXPECT_EQ(Eval(s, "return Block.The():Name('x')"), "error: invalid arguments to method: Figure.Name");
}

TEST(MemberTables, EachStateFindsItsOwnRuntimeAsStatesComeAndGo) {
  State kept;
  for (int i = 0; i < 20; ++i) {
    State fresh;
    EXPECT_EQ(State::Of(fresh.L()), &fresh);
    EXPECT_EQ(State::Of(kept.L()), &kept);
    EXPECT_EQ(State::Of(fresh.L()), &fresh);
    fresh.Close();
    // A plain interpreter, possibly where the closed one was, has no runtime.
    lua_State* plain = luaL_newstate();
    EXPECT_EQ(State::Of(plain), nullptr);
    lua_close(plain);
  }
}

}  // namespace
