// A line renderer a script sets up, as the player paints it headless into a screenshot: its
// path inked in its colours, the background beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/Texture2D.h"
#include "tests/support/PlayerRun.h"

namespace {

using testsupport::PlayerOutcome;
using testsupport::ScriptFolder;

// A UI root with its camera and a line under it: from (-300, -100) right to (0, -100), then up
// to (0, 200), in root units; 12 units wide (the width is in world units: the root's scale
// converts), red at the start, green at the end. The game quits itself after 10 frames.
constexpr const char* kMain = R"(
LuaAPI = LuaAPI or {}
local frames, root, line = 0, nil, nil
function Main()
  root = engine.GameObject.New("LineRoot")
  root:AddComponent("UIRoot")
  local cam = engine.GameObject.New("LineCamera")
  cam.transform:SetParent(root.transform, false)
  cam:AddComponent("UICamera")
  local go = engine.GameObject.New("Chart")
  go.transform:SetParent(root.transform, false)
  line = go:AddComponent("LineRenderer")
  line.useWorldSpace = false
  line.positionCount = 3
  line:SetPosition(0, engine.Vector3.New(-300, -100, 0))
  line:SetPosition(1, engine.Vector3.New(0, -100, 0))
  line:SetPosition(2, engine.Vector3.New(0, 200, 0))
  line.startColor = engine.Color.New(1, 0, 0, 1)
  line.endColor = engine.Color.New(0, 1, 0, 1)
  Logger.Log("[line] points " .. line.positionCount)
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if not line then return end
  local w = 12 * root.transform.localScale.x
  line.startWidth, line.endWidth = w, w
  if frames == 10 then engine.Application.Quit() end
end
)";

TEST(LineScripts, AScriptsLineIsPaintedAlongItsPathInTheScreenshot) {
  ScriptFolder folder{PC_PLAYER, "pc-line"};
  folder.WriteMain(kMain);
  std::string png = folder.data.path() + "/line.png";
  PlayerOutcome r = folder.Run({"--seconds", "30", "--screenshot", png}, 60);
  ASSERT_FALSE(r.timedOut) << r.output;
  ASSERT_EQ(r.exit, 0) << r.output;
  ASSERT_TRUE(r.Has("[line] points 3")) << r.output;
  std::string error;
  auto shot = engine::Texture2D::Decode(testsupport::ReadFile(png), &error);
  ASSERT_TRUE(shot) << error;
  ASSERT_EQ(shot->width(), 1280);
  ASSERT_EQ(shot->height(), 720);
  // Rows from the top: root y = -100 is row 460, y = 100 row 260; the root's origin is (640, 360).
  auto at = [&](int x, int y) { return shot->GetPixel(x, y); };
  EXPECT_GT(at(400, 460).r, 150) << "the first segment, red near the start";
  EXPECT_LT(at(400, 460).g, 100);
  EXPECT_GT(at(640, 260).g, 120) << "the second segment, towards green";
  for (auto [x, y] : {std::pair{400, 440}, std::pair{400, 480}, std::pair{660, 260}, std::pair{500, 300}}) {
    EXPECT_LT(at(x, y).r, 100) << "beside the line at " << x << ", " << y;
    EXPECT_LT(at(x, y).g, 100) << "beside the line at " << x << ", " << y;
  }
}

// A screenshot a script asks for shows the frame it was asked in, with what the script changed in
// that call: the line appears on frame 5, in the same call that asks for the picture.
constexpr const char* kShotMain = R"(
LuaAPI = LuaAPI or {}
local frames, root = 0, nil
function Main()
  root = engine.GameObject.New("ShotRoot")
  root:AddComponent("UIRoot")
  local cam = engine.GameObject.New("ShotCamera")
  cam.transform:SetParent(root.transform, false)
  cam:AddComponent("UICamera")
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 5 then
    local go = engine.GameObject.New("Bar")
    go.transform:SetParent(root.transform, false)
    local line = go:AddComponent("LineRenderer")
    line.useWorldSpace = false
    line.positionCount = 2
    line:SetPosition(0, engine.Vector3.New(-300, 0, 0))
    line:SetPosition(1, engine.Vector3.New(300, 0, 0))
    line.startColor = engine.Color.New(1, 0, 0, 1)
    line.endColor = engine.Color.New(1, 0, 0, 1)
    local w = 40 * root.transform.localScale.x
    line.startWidth, line.endWidth = w, w
    NativeToolkit.SaveScreenshot("same-frame", "", "png", engine.Rect.New(0, 0, 0, 0))
  end
  if frames == 10 then engine.Application.Quit() end
end
)";

TEST(LineScripts, AScreenshotShowsTheFrameItWasAskedIn) {
  ScriptFolder folder{PC_PLAYER, "pc-shot"};
  folder.WriteMain(kShotMain);
  PlayerOutcome r = folder.Run({"--seconds", "30", "--renderer", "soft"}, 60);
  ASSERT_FALSE(r.timedOut) << r.output;
  ASSERT_EQ(r.exit, 0) << r.output;
  std::string error;
  auto shot = engine::Texture2D::Decode(testsupport::ReadFile(folder.data.path() + "/same-frame.png"), &error);
  ASSERT_TRUE(shot) << error << "\n" << r.output;
  EXPECT_GT(shot->GetPixel(640, 360).r, 150) << "the line drawn in the frame of the request";
  EXPECT_LT(shot->GetPixel(640, 360).g, 100);
}

}  // namespace
