// A skeleton a script plays, as the player paints it headless: the skeleton comes from a template
// in the content, `UITools.PlaySkeletonAnim` moves its region across the screen and recolours it,
// `UITools.StopSkeletonAnim` mixes it back to where it stood; the script hears the end once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/Texture2D.h"
#include "tests/support/PlayerRun.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::PlayerOutcome;
using testsupport::TempDir;

// One bone 300 units left of the object's origin with an 80 x 80 red region on it. "slide" takes
// the bone 600 to the right over a second and the region from red to green; it does not loop.
constexpr const char* kHero = R"({"name": "Hero", "components": [{"type": "SkeletonAnimation", "fields": {
  "atlases": [{"name": "hero", "pages": [""]}],
  "bones": [{"name": "body", "x": -300}],
  "regions": [{"name": "box", "bone": "body", "width": 80, "height": 80, "color": [1, 0, 0, 1]}],
  "animations": {"idle": 2.0,
                 "slide": {"bones": {"body": {"translate": [[0, 0, 0], [1, 600, 0]]}},
                           "regions": {"box": {"color": [[0, 1, 0, 0, 1], [1, 0, 1, 0, 1]]}}}}}}]})";

// Frames of 0.05 s: the setup pose shot on frame 3, the slide played on 4 and shot on 30 (held at
// its end), stopped with a 0.5 s mix on 31 and shot on 50 (mixed out); quits on 52.
constexpr const char* kMain = R"(
LuaAPI = LuaAPI or {}
LuaAPI.UI = LuaAPI.UI or {}
local frames, hero, done = 0, nil, nil
local function shot(name) NativeToolkit.SaveScreenshot(name, "", "png", engine.Rect.New(0, 0, 0, 0)) end
function Main()
  local root = engine.GameObject.New("SkelRoot")
  root:AddComponent("UIRoot")
  local cam = engine.GameObject.New("SkelCamera")
  cam.transform:SetParent(root.transform, false)
  cam:AddComponent("UICamera")
  hero = VersionManager.LoadAndInstance("Assets/Arts/S/Hero.tpl.json")
  hero.transform:SetParent(root.transform, false)
  done = UITools.AddEvtArg(hero, "1", "SkeletonAnimationComplete")
end
function LuaAPI.UI.OnEvent(id, go)
  if id == done then Logger.Log("[s] complete " .. go.name) end
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 3 then shot("setup") end
  if frames == 4 then
    local e = UITools.PlaySkeletonAnim(hero, 0, "slide", false)
    Logger.Log("[s] end " .. UITools.SkeletonAnimTime(e))
  end
  if frames == 30 then
    shot("moved")
    Logger.Log("[s] name " .. UITools.GetSkeletonAnimName(hero))
  end
  if frames == 31 then UITools.StopSkeletonAnim(hero, 0, 0.5) end
  if frames == 50 then shot("stopped") end
  if frames == 52 then engine.Application.Quit() end
end
)";

TEST(SkeletonScripts, APlayedAnimationMovesAndRecoloursTheRegionOnScreenAndAStopMixesItBack) {
  TempDir content{"pc-skel"};
  TempDir data{"pc-skel-data"};
  content.Write("Assets/Scripts_lua/Main.lua", kMain);
  content.Write("Assets/Arts/S/Hero.tpl.json", kHero);
  PlayerOutcome r = testsupport::RunPlayer(PC_PLAYER,
                                           {"--content", content.path(), "--data", data.path(), "--seconds", "30",
                                            "--step", "0.05", "--renderer", "soft"},
                                           60);
  ASSERT_FALSE(r.timedOut) << r.output;
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_FALSE(r.Has("SkeletonAnimation.animations")) << "the animations load: " << r.output;
  EXPECT_TRUE(r.Has("[s] end 1")) << "the slide ends at its last key: " << r.output;
  EXPECT_TRUE(r.Has("[s] name slide")) << r.output;
  EXPECT_EQ(r.Count("[s] complete Hero"), 1) << r.output;

  // The root's origin is the screen's centre (640, 360), one pixel a unit: the bone's setup place
  // is column 340, the slide's end column 940.
  struct Shot {
    const char* name;
    int x;
    bool green;
  };
  for (const Shot& s : {Shot{"setup", 340, false}, Shot{"moved", 940, true}, Shot{"stopped", 340, false}}) {
    std::string error;
    auto png = engine::Texture2D::Decode(testsupport::ReadFile(data.path() + "/" + s.name + ".png"), &error);
    ASSERT_TRUE(png) << s.name << ": " << error << "\n" << r.output;
    auto at = [&](int x, int y) { return png->GetPixel(x, y); };
    auto box = at(s.x, 360);
    EXPECT_GT(s.green ? box.g : box.r, 200) << s.name << ": the region where its bone is";
    EXPECT_LT(s.green ? box.r : box.g, 40) << s.name << ": in its colour";
    // Elsewhere on the row: the background (as at the bottom of the screen).
    const auto background = at(640, 650);
    const int other = s.x == 340 ? 940 : 340;
    for (int x : {other, 640}) {
      EXPECT_EQ(at(x, 360).r, background.r) << s.name << ": nothing at column " << x;
      EXPECT_EQ(at(x, 360).g, background.g) << s.name << ": nothing at column " << x;
    }
  }
}

}  // namespace
