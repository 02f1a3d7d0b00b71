// What a script writer sees of the large lists and the animation widgets: the real player on a
// small content folder. A script fills a large list from a template and scrolls it end to end; a
// frame animation's end reaches the script once; a container fills a script table; a counting
// label keeps to 64-bit amounts; the classes
// and members scripts rely on are there. Nothing here registers a type by hand.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/PlayerRun.h"

namespace {

using testsupport::PlayerOutcome;

// Each test passes a map from content path to file text; the fixture writes those files and then
// runs the player on the folder. The Lua code does the work and the measuring, and logs its
// results in lines tagged [l] or [f], which the C++ side then looks up in the player's output. A
// log text changed in a script therefore needs the same change in its expectation, and a
// template's path in the map must match the one the script gives to LoadAndInstance.
class ListsScriptRun : public ::testing::Test, protected testsupport::ScriptFolder {
 protected:
  ListsScriptRun() : ScriptFolder(PC_PLAYER, "pc-lists") {}
  PlayerOutcome Run(const std::map<std::string, std::string>& files) {
    // The files must be in place before the player starts, since the main script and its templates
    // are read from this folder.
    Write(files);
    return RunFor(4.5);
  }
};

// A clipping view (y -300..300) with a large-list scroll view and grid; a 100 x 100 row.
constexpr const char* kListTemplate = R"({"name": "List", "components": [
    {"type": "UIPanel", "fields": {"clipping": 1, "baseClipRegion": [0, 0, 400, 600]}},
    {"type": "UIScrollViewForLargeList", "fields": {"movement": 1, "dragEffect": 0, "restrictWithinPanel": false}}],
  "children": [{"name": "Grid", "components": [{"type": "UIGridForLargeList", "fields": {"arrangement": 1}}]}]})";
constexpr const char* kRowTemplate = R"({"name": "Row", "components": [{"type": "UISprite", "fields": {"width": 100, "height": 100}}]})";

TEST_F(ListsScriptRun, AScriptFillsALargeListFromATemplateAndScrollsItEndToEnd) {
  // The scroll loop ends once the shift reaches 200 * 1999 = 399800. From 37 in steps of 190 that
  // takes 2105 steps and ends at 399987. Rows are counted at every 100th step, so 21 times, the
  // last at step 2100, where the list still has rows beyond both sides of the view. worst starts
  // at N and best at 0 so that the first count replaces both.
  PlayerOutcome r = Run({
      {kMainPath, UiMain(R"(
local rows, list, grid, frames = {}, nil, nil, 0
local N = 2000
local function countOn()
  local n = 0
  for i = 1, #rows do if rows[i].activeSelf then n = n + 1 end end
  return n
end
function Main()
  local root = engine.GameObject.New("UIRoot")
  root:AddComponent("UIRoot")
  list = VersionManager.LoadAndInstance("Assets/Arts/L/List.tpl.json")
  UITools.SetParent(root, list)
  local gridGo = UITools.GetGameObject("Grid", list)
  grid = gridGo:GetComponent("UIGridForLargeList")
  local row = VersionManager.LoadAndInstance("Assets/Arts/L/Row.tpl.json")
  for i = 1, N do rows[i] = UITools.CloneGameObject(row, gridGo, "Row" .. i) end
  engine.GameObject.Destroy(row)
  Logger.Log("[l] grid " .. tostring(grid ~= nil) .. " cull " .. tostring(grid and grid.cullContent))
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 2 then
    grid:Reposition()
    Logger.Log("[l] on after layout " .. countOn())
    local sv = list:GetComponent("UIScrollViewForLargeList")
    -- Steps of 190 after one of 37 never end on a window's edge: five rows within a cell of it.
    local shift, steps, worst, best = 37, 0, N, 0
    sv:MoveRelative(engine.Vector3.New(0, 37, 0))
    while shift < 200 * (N - 1) do
      sv:MoveRelative(engine.Vector3.New(0, 190, 0))
      shift, steps = shift + 190, steps + 1
      if steps % 100 == 0 then
        local n = countOn()
        if n < worst then worst = n end
        if n > best then best = n end
      end
    end
    Logger.Log("[l] on while scrolling " .. worst .. ".." .. best)
    Logger.Log("[l] last row " .. tostring(rows[N].activeSelf) .. " first row " .. tostring(rows[1].activeSelf))
  end
end
)")},
      {"Assets/Arts/L/List.tpl.json", kListTemplate},
      {"Assets/Arts/L/Row.tpl.json", kRowTemplate},
  });
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_FALSE(r.Has("unknown component type")) << r.output;
  EXPECT_TRUE(r.Has("[l] grid true cull true")) << r.output;
  // With rows 200 apart, one cell beyond the view's -300..300 makes a window of -500..500. Before
  // scrolling, rows at 0, -200 and -400 fall inside it and the one at -600 does not; nothing lies
  // above the first row, hence three and not five.
  EXPECT_TRUE(r.Has("[l] on after layout 3")) << r.output;
  // Equal worst and best mean that every sampled position had five rows on. A row would sit on the
  // window's edge only at a shift of 100 modulo 200, and the shifts used all end in 7.
  EXPECT_TRUE(r.Has("[l] on while scrolling 5..5")) << r.output;
  // At the final shift of 399987 the last row, laid out at -399800, stands at 187, inside the
  // view, while the first is far above it.
  EXPECT_TRUE(r.Has("[l] last row true first row false")) << r.output;
}

TEST_F(ListsScriptRun, AFrameAnimationsEndReachesTheScriptOnceAndAContainerFillsATable) {
  // onFinish is set before Play, and the template turns IsAutoPlay off, so the animation cannot
  // end before the script listens. The chips text is read on update 12, not in Main, because the
  // count runs over time.
  PlayerOutcome r = Run({
      {kMainPath, UiMain(R"(
local fx, chips, frames = nil, nil, 0
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 12 then Logger.Log("[f] chips " .. chips.text) end
end
function Main()
  chips = engine.GameObject.New("Chips"):AddComponent("UILabel")
  chips.text = "7"
  UITools.NumLabelChange(chips.gameObject, 0 / 0, 0.1)  -- not a number: counts nothing
  UITools.NumLabelChange(chips.gameObject, math.huge, 0.1)  -- held at the 64-bit end
  local inst = VersionManager.LoadAndInstance("Assets/Arts/F/Fx.tpl.json")
  fx = inst:GetComponent("FrameAnimPlayer")
  fx.ConfigText = '{"width": 40, "height": 40, "LoopTimes": 2, "Frames": [{"Name": "a", "Delta": 0.1}, {"Name": "b", "Delta": 0.1}]}'
  fx.onFinish = function(go) Logger.Log("[f] finished " .. go.name) end
  fx:Play()
  Logger.Log("[f] size " .. inst:GetComponent("UISprite").width)

  local t = {gameObject = inst}
  UIContainer.FillProperty(t)
  Logger.Log("[f] container " .. tostring(t.sprite and t.sprite.width) .. " " .. #t.parts .. " " .. tostring(t.parts[2] and t.parts[2].name))
  local none = {gameObject = 5}
  UIContainer.FillProperty(none)
  Logger.Log("[f] not an object " .. tostring(next(none, nil) == 'gameObject' and next(none, 'gameObject') == nil))

  local missing = {}
  local members = {
    {ScrollViewAnimController, {'Reset'}}, {UIContainer, {'FillProperty'}}, {FrameAnimPlayer, {'Play'}},
    {TargetTrace, {'Trace'}}, {CrashLiner, {'AddListPoint', 'ClearLinerData', 'ReRenderLiner', 'GenerateListPoint'}}}
  for _, m in ipairs(members) do
    for _, name in ipairs(m[2]) do
      if type(m[1]) ~= 'table' or m[1][name] == nil then missing[#missing + 1] = name end
    end
  end
  local tracer = engine.GameObject.New("Tracer"):AddComponent("TargetTrace")
  for _, f in ipairs({'startSpeed', 'aSpeed', 'minNotifyDis', 'minDestroyDis', 'minAngleFactor', 'heightFactor'}) do
    if tracer[f] == nil then missing[#missing + 1] = f end
  end
  Logger.Log("[f] missing {" .. table.concat(missing, ",") .. "}")
end
)")},
      {"Assets/Arts/F/Fx.tpl.json", R"({"name": "Fx", "components": [
          {"type": "UISprite", "fields": {"atlas": {"ref": "Atlas", "component": "UIAtlas"}}},
          {"type": "FrameAnimPlayer", "fields": {"AnimationName": "Coins", "IsAutoPlay": false}},
          {"type": "UIContainer", "fields": {"items": [
            {"name": "sprite", "type": {"ref": "", "component": "UISprite"}},
            {"name": "parts", "mold": 2, "Client": [{"type": {"ref": "Atlas"}}, {"type": {"ref": "Other"}}]}]}}],
        "children": [
          {"name": "Atlas", "components": [{"type": "UIAtlas", "fields": {"spriteList": [
            {"name": "a", "width": 8, "height": 8}, {"name": "b", "width": 8, "height": 8}]}}]},
          {"name": "Other"}]})"},
  });
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_FALSE(r.Has("unknown component type")) << r.output;
  // The animation loops twice over two frames, so a callback fired per loop would be counted twice
  // here.
  EXPECT_EQ(r.Count("[f] finished Fx"), 1) << r.output;
  EXPECT_TRUE(r.Has("[f] size 40")) << r.output;
  // The three values are the width of the sprite the container filled in, 40 as set by ConfigText,
  // then the length of the parts list and the name of its second entry.
  EXPECT_TRUE(r.Has("[f] container 40 2 Other")) << r.output;
  EXPECT_TRUE(r.Has("[f] not an object true")) << r.output;
  // A missing class lists its member names instead of raising an error, because the type test
  // comes before the index. The closing brace matters: it makes the match fail when any name is
  // listed.
  EXPECT_TRUE(r.Has("[f] missing {}")) << r.output;
  // This is 2^63 - 1, which a double cannot hold; the nearest double is one higher. The exact
  // digits show that the held amount ends as a 64-bit integer, and that the not-a-number call
  // before it did no harm.
  EXPECT_TRUE(r.Has("[f] chips 9223372036854775807")) << r.output;
}

}  // namespace
