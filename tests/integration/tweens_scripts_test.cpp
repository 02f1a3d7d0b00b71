// What a script writer sees of the one-call tweens and the guide mask: the real player run on a
// small content folder, its console read back. Nothing here registers a type or sets a hook.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PlayerRun.h"

namespace {

using testsupport::PlayerOutcome;

class TweenScripts : public ::testing::Test {
 protected:
  PlayerOutcome Run(const std::string& body) {
    folder.WriteMain(folder.UiMain(body));
    return folder.RunFor(4.5);
  }
  testsupport::ScriptFolder folder{PC_PLAYER, "pc-tweens"};
};

// A toolkit tween started by TweenUtil tells its end through "onFinished" bound after the start;
// a path move tells its completion through TweenOnComplete; a nil object is the script's error.
TEST_F(TweenScripts, TweenUtilTweensAndMovesTellTheirEndsToOnEvent) {
  PlayerOutcome r = Run(R"(
local fade, moved
function Main()
  local go = engine.GameObject.New("Chip")
  go:AddComponent("UISprite")
  TweenUtil.BeginTweenAlpha(go, 0, 1, 0.5, 0.25)
  Logger.Log("[t] alpha at once " .. string.format("%.2f", go:GetComponent("UISprite").alpha))
  fade = UITools.AddEvtArg(go, 1, "onFinished")
  TweenUtil.ClearTweenPathPoint()
  TweenUtil.AddTweenPathPoint(engine.Vector3.New(0, 0, 0))
  TweenUtil.AddTweenPathPoint(engine.Vector3.New(30, 40, 0))
  local mover = engine.GameObject.New("Mover")
  TweenUtil.AddTweenMove(mover, 0.5, 0, false, "easeOutQuad", false, false, true)
  moved = UITools.AddEvtArg(mover, 2, "TweenOnComplete")
  local ok, err = pcall(TweenUtil.ScaleTo, nil, 1, 1, 0.5)
  Logger.Log("[t] nil object: " .. tostring(ok) .. " " .. tostring(err))
end
function LuaAPI.UI.OnEvent(id, go)
  if id == fade then
    Logger.Log("[t] faded " .. go.name .. " " .. string.format("%.2f", go:GetComponent("UISprite").alpha))
  elseif id == moved then
    local p = go.transform.position
    Logger.Log("[t] moved " .. go.name .. " " .. string.format("%.0f %.0f", p.x, p.y))
  end
end
function LuaAPI.GameUpdate() end
)");
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("[t] alpha at once 0.00")) << r.output;
  EXPECT_EQ(r.Count("[t] faded Chip 1.00"), 1) << r.output;
  EXPECT_EQ(r.Count("[t] moved Mover 30 40"), 1) << r.output;
  EXPECT_TRUE(r.Has("[t] nil object: false")) << r.output;
  EXPECT_TRUE(r.Has("TweenUtil.ScaleTo: the object is nil")) << r.output;
}

// The player's component table has the guide mask and the button's helpers, so scripts (and
// templates) can add them; the mask's calls answer; layers go by number or by name.
TEST_F(TweenScripts, TheGuideMaskAndTheButtonHelpersAreInThePlayersComponentTable) {
  PlayerOutcome r = Run(R"(
function Main()
  local maskGo = engine.GameObject.New("Mask")
  local dark = engine.GameObject.New("Dark")
  dark.transform.parent = maskGo.transform
  dark:AddComponent("UITexture")
  local mask = maskGo:AddComponent("GuideMask")
  local target = engine.GameObject.New("Target"):AddComponent("UIWidget")
  mask:ShowMask(0.1, target, GuideMask.MaskType.UIWidget, 0.8, -1, 1, engine.Vector3.New(0, 0, 0))
  mask:ResetMask()
  Logger.Log("[t] mask " .. mask:GetTypeName())
  local b = engine.GameObject.New("Button")
  Logger.Log("[t] offset " .. tostring(b:AddComponent("UIButtonOffset") ~= nil))
  Logger.Log("[t] pointer " .. tostring(b:AddComponent("UIPointer") ~= nil))
  UITools.SetGameObjectLayer(b, "UI")
  local byName = b.layer
  UITools.SetGameObjectLayer(b, 0)
  UITools.SetGameObjectLayer(b, "No Such Layer")
  Logger.Log("[t] layers " .. byName .. " " .. b.layer)
end
function LuaAPI.GameUpdate() end
)");
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("[t] offset true")) << r.output;
  EXPECT_TRUE(r.Has("[t] pointer true")) << r.output;
  EXPECT_TRUE(r.Has("[t] mask GuideMask")) << r.output;
  EXPECT_TRUE(r.Has("[t] layers 5 0")) << "by name, by number, and an unknown name changes nothing\n" << r.output;
  EXPECT_TRUE(r.Has("SetGameObjectLayer: no layer is named \"No Such Layer\"")) << r.output;
}

}  // namespace
