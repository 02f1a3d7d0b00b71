// A clipping panel turned by a script, as the player paints it: the screenshot shows the art
// inside the panel's own (turned) rectangle and nothing of the rest of its box on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/media/Texture2D.h"
#include "tests/support/PlayerRun.h"

namespace {

// A clipping view of 300 x 160 laid out in a template, at the origin (the screen's centre, one
// unit one pixel), with a white 400 x 400 texture widget the script puts under it (its pixels
// come as PNG bytes); on the third frame the script turns the view by 30 degrees about z, and it
// quits itself on the eighth.
constexpr const char* kView = R"({"name": "View", "components": [
    {"type": "UIPanel", "fields": {"clipping": 1, "baseClipRegion": [0, 0, 300, 160]}}]})";
constexpr const char* kMain = R"(
local frames, panel = 0, nil
function Main()
  local root = engine.GameObject.New("Root")
  root:AddComponent("UIRoot")
  local cam = engine.GameObject.New("Camera")
  cam.transform:SetParent(root.transform, false)
  cam:AddComponent("UICamera")
  local view = VersionManager.LoadAndInstance("Assets/Arts/C/View.tpl.json")
  UITools.SetParent(root, view)
  panel = view:GetComponent("UIPanel")
  local art = engine.GameObject.New("Art")
  art.transform:SetParent(view.transform, false)
  local image = art:AddComponent("UITexture")
  local tex = engine.Texture2D.New(2, 2)
  Logger.Log("[c] loaded " .. tostring(tex:LoadImage("PNG_BYTES")))
  image.mainTexture = tex
  image:SetDimensions(400, 400)
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 3 then
    panel.transform.localEulerAngles = engine.Vector3.New(0, 0, 30)
    Logger.Log(string.format("[c] turned %.1f", panel.transform.localEulerAngles.z))
  end
  if frames == 8 then engine.Application.Quit() end
end
)";

// The bytes as a Lua string literal's body (decimal escapes).
std::string LuaEscaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) out += "\\" + std::to_string(static_cast<int>(c));
  return out;
}

TEST(ClipScripts, AClippingPanelTurnedByAScriptClipsByItsOwnRectangleInTheScreenshot) {
  testsupport::ScriptFolder folder(PC_PLAYER, "pc-clip");
  engine::Texture2D white(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) white.SetPixel(x, y, {255, 255, 255, 255});
  std::string main = kMain;
  main.replace(main.find("PNG_BYTES"), 9, LuaEscaped(white.EncodeToPNG()));
  folder.WriteMain(folder.UiMain(main));
  folder.Write("Assets/Arts/C/View.tpl.json", kView);
  const std::string png = folder.data.path() + "/turned.png";
  testsupport::PlayerOutcome r = folder.Run({"--seconds", "30", "--screenshot", png}, 60);
  ASSERT_FALSE(r.timedOut) << r.output;
  ASSERT_EQ(r.exit, 0) << r.output;
  ASSERT_TRUE(r.Has("[c] loaded true")) << r.output;
  ASSERT_TRUE(r.Has("[c] turned 30.0")) << r.output;

  std::string error;
  auto shot = engine::Texture2D::Decode(testsupport::ReadFile(png), &error);
  ASSERT_TRUE(shot) << error;
  ASSERT_EQ(shot->width(), 1280);
  ASSERT_EQ(shot->height(), 720);
  // Each pixel of the turned rectangle's box on screen, by how far its centre lies inside the
  // rectangle (units = pixels here): more than one in is white, more than one out is background.
  const float a = 30 * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
  const float boxW = 150 * c + 80 * s, boxH = 150 * s + 80 * c;  // half the box's sides
  int inside = 0, boxOnly = 0, wrongIn = 0, wrongOut = 0;
  for (int py = 0; py < 720; ++py)
    for (int px = 0; px < 1280; ++px) {
      const float x = static_cast<float>(px) + 0.5f - 640, y = 360 - (static_cast<float>(py) + 0.5f);
      if (std::fabs(x) > boxW || std::fabs(y) > boxH) continue;
      const float u = x * c + y * s, v = -x * s + y * c;
      const float d = std::min(150 - std::fabs(u), 80 - std::fabs(v));
      const bool lit = shot->GetPixel(px, py).r > 200;
      if (d > 1) {
        ++inside;
        wrongIn += !lit;
      } else if (d < -1) {
        ++boxOnly;
        wrongOut += lit;
      }
    }
  EXPECT_GT(inside, 40000) << "the rectangle is 300 x 160";
  EXPECT_GT(boxOnly, 15000) << "the box's corners beyond the rectangle";
  EXPECT_EQ(wrongIn, 0) << "unpainted inside the turned rectangle";
  EXPECT_EQ(wrongOut, 0) << "painted outside it, inside its box on screen";
}

}  // namespace
