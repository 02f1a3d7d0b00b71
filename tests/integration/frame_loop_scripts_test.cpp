// The frame loop as a script writer sees it through the real player: the game's update is called
// once per frame at the app's frame rate, and objects made and destroyed from it in the middle of
// a frame leave the loop going.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PlayerRun.h"

namespace {

using testsupport::PlayerOutcome;

TEST(FrameLoopScripts, OneUpdatePerFrameAtTheFrameRateWhileObjectsComeAndGo) {
  testsupport::ScriptFolder folder{PC_PLAYER, "pc-frameloop"};
  folder.WriteMain(R"(
LuaAPI = LuaAPI or {}
local calls, last, first, made = 0, nil, nil, nil
function Main() end
function LuaAPI.GameUpdate(dt)
  local f = engine.Time.frameCount
  if last and f ~= last + 1 then Logger.Log("[f] frame went from " .. last .. " to " .. f) end
  last = f
  first = first or engine.Time.realtimeSinceStartup
  calls = calls + 1
  if calls == 3 then
    made = engine.GameObject.New("Made")
    made:AddComponent("UILabel").text = "made"
  elseif calls == 6 then
    engine.GameObject.Destroy(made)
    Logger.Log("[f] destroy asked, alive " .. tostring(made ~= nil and made.name == "Made"))
  elseif calls == 7 then
    Logger.Log("[f] after destroy " .. tostring(engine.GameObject.Find("Made") == nil))
  elseif calls == 30 then
    Logger.Log(string.format("[f] 29 frames took %.3f s", engine.Time.realtimeSinceStartup - first))
  end
end
)");
  // --fps 30: the frame rate the app runs at on a device.
  PlayerOutcome r = folder.Run({"--seconds", "5", "--fps", "30"}, 40);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_FALSE(r.Has("[f] frame went from")) << "one update per frame, none skipped or repeated\n" << r.output;
  EXPECT_TRUE(r.Has("[f] destroy asked, alive true")) << "a destroy waits for the frame's end\n" << r.output;
  EXPECT_TRUE(r.Has("[f] after destroy true")) << r.output;
  // 29 frame periods at 30 fps are 0.967 s: well under half a second means the frames were not
  // paced (a sleep that returned at once); the upper side is left loose for a busy machine.
  const auto at = r.output.find("[f] 29 frames took ");
  ASSERT_NE(at, std::string::npos) << r.output;
  const double took = std::stod(r.output.substr(at + 19));
  EXPECT_GT(took, 0.5) << r.output;
  EXPECT_LT(took, 10.0) << r.output;
  EXPECT_FALSE(r.Has("Engine fault")) << r.output;
}

}  // namespace
