// The scripts' rotation math as a script writer sees it in the player: a Main.lua turns a scene
// object with Slerp and LookRotation, and the host's reading of the rotation agrees with the
// script's. Nothing here registers a type or sets a hook.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PlayerRun.h"

namespace {

TEST(MathScripts, SlerpAndLookRotationTurnASceneObjectAsTheHostReadsIt) {
  testsupport::ScriptFolder folder{PC_PLAYER, "pc-math"};
  folder.WriteMain(testsupport::ScriptFolder::UiMain(R"(
local Q, V = engine.Quaternion, engine.Vector3
local function f(v)
  v = math.floor(v * 100 + 0.5) / 100
  if v == 0 then v = 0 end  -- no "-0.00"
  return string.format("%.2f", v)
end
local function show(v) return f(v.x) .. " " .. f(v.y) .. " " .. f(v.z) end
function Main()
  local look = Q.LookRotation(V.New(1, 0, 1))
  Logger.Log("[m] look " .. show(look.eulerAngles))
  local half = Q.Slerp(Q.identity, Q.LookRotation(V.New(1, 0, 0)), 0.5)
  Logger.Log("[m] half way is the look: " .. tostring(half == look))
  Logger.Log("[m] past the end stops: " .. tostring(Q.Slerp(Q.identity, look, 3) == look))
  local go = engine.GameObject.New("Turner")
  go.transform.rotation = Q.Slerp(Q.identity, Q.LookRotation(V.New(0, 0, -1), V.up), 0.5)
  local back = go.transform.rotation
  Logger.Log("[m] host euler " .. show(go.transform.eulerAngles) .. " script euler " .. show(back.eulerAngles))
  Logger.Log("[m] forward " .. show(back * V.forward))
  Logger.Log("[m] arc " .. show(V.Slerp(V.New(2, 0, 0), V.New(0, 0, -4), 0.5)))
  Logger.Log("[m] angle " .. f(Q.Angle(Q.identity, Q.Euler(0, 200, 0))) .. " " .. f(V.Angle(V.New(1, 0, 0), V.New(-1, 0, 0))))
end
function LuaAPI.GameUpdate() end
)"));
  testsupport::PlayerOutcome r = folder.RunFor(4.5);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_TRUE(r.Has("[m] look 0.00 45.00 0.00")) << r.output;
  EXPECT_TRUE(r.Has("[m] half way is the look: true")) << r.output;
  EXPECT_TRUE(r.Has("[m] past the end stops: true")) << r.output;
  EXPECT_TRUE(r.Has("[m] host euler 0.00 90.00 0.00 script euler 0.00 90.00 0.00")) << r.output;
  EXPECT_TRUE(r.Has("[m] forward 1.00 0.00 0.00")) << r.output;
  EXPECT_TRUE(r.Has("[m] arc 2.12 0.00 -2.12")) << r.output;  // 45 degrees round, length 3
  EXPECT_TRUE(r.Has("[m] angle 160.00 180.00")) << r.output;
}

}  // namespace
