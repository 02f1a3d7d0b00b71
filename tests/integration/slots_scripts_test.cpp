// The reel machine as a script writer sees it: the real player runs a small content folder whose
// template holds a machine (symbols, three reels), and whose Main.lua builds, spins and stops it,
// binds its events with UITools.AddEvtArg and reads the trace. Nothing here registers a type.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/PlayerRun.h"

namespace {

using testsupport::PlayerOutcome;

// The tests build templates and Lua text, run the player on them and compare what the scripts
// print, since the C++ side sees nothing of the running machine but its output. The fixture writes
// the script and the machine's template before each run. Two tests put the shared Lua part in
// front of their own, which gives them the machine, its reels and the visible names; one follows a
// full spin, the other reads values and provokes refusals. The last adds a template of its own and
// compares tween states before and after two triggers.
constexpr const char* kMachinePath = "Assets/Arts/T/Machine.tpl.json";

// Three reels of three rows; symbols A, B, C, D, E (each a label showing its name).
std::string MachineTemplate() {
  // One loop fills two lists that must agree: the symbol objects, and the machine's entries that
  // refer to them by path, such as "Symbols/A".
  std::string symbols, entries;
  for (const char* n : {"A", "B", "C", "D", "E"}) {
    // The comma operator puts both appends under the one condition. Testing one list is enough,
    // because both grow in the same pass.
    if (!symbols.empty()) symbols += ",", entries += ",";
    symbols += std::string(R"({"name": ")") + n +
               R"(", "components": [{"type": "UILabel", "fields": {"text": ")" + n +
               R"("}}, {"type": "SlotsCell", "fields": {"sprite": {"ref": "Symbols/)" + n +
               R"(", "component": "UILabel"}}}]})";
    entries += std::string(R"({"symbolName": ")") + n + R"(", "obj": {"ref": "Symbols/)" + n + R"("}})";
  }
  std::string reels;
  for (int c = 0; c < 3; ++c) {
    if (c) reels += ",";
    // Reel c stands at x = 120 * c, so 0, 120 and 240. Its four positions are 110 apart, matching
    // symbolSizePlusMargin, and their number matches instanceSymbolCount: three rows and one more.
    reels += R"({"name": "Reel)" + std::to_string(c) + R"(", "position": [)" + std::to_string(c * 120) +
             R"(, 0, 0], "components": [{"type": "SlotsReel", "fields": {"controller": {"ref": ""}, "col": )" +
             std::to_string(c) + R"(, "symbolPos": [[0, 0], [0, 110], [0, 220], [0, 330]]}}]})";
  }
  // The symbol originals sit under an inactive parent, so they are not active in the scene
  // themselves. The bracket after them closes that parent, which makes the reels its siblings and
  // direct children of the machine.
  return R"({"name": "Machine", "components": [{"type": "SlotsController", "fields": {"rowCount": 3, "colCount": 3,
    "symbolSizePlusMargin": 110, "dampingHeight": 20, "dampingLastTime": 0.2, "instanceSymbolCount": 4,
    "usingSymbols": [)" +
         entries + R"(]}}], "children": [{"name": "Symbols", "active": false, "children": [)" + symbols + "]}, " +
         reels + "]}";
}

// Inheriting from the script folder lets the tests call its writers directly, as the bomb test
// does to add a second template.
class SlotsScriptRun : public ::testing::Test, protected testsupport::ScriptFolder {
 protected:
  SlotsScriptRun() : ScriptFolder(PC_PLAYER, "pc-slots") {}
  // The machine's template is written even when a body does not load it. The body goes through
  // UiMain first, so it may define LuaAPI.UI.OnEvent without creating the table.
  PlayerOutcome Run(const std::string& body, double seconds = 6) {
    WriteMain(UiMain(body));
    Write(kMachinePath, MachineTemplate());
    return RunFor(seconds);
  }
};

// The machine's shared script part: opens it, names its reels, a helper for the visible names.
constexpr const char* kOpen = R"(
local machine, reels = nil, {}
local function Open()
  local root = VersionManager.LoadAndInstance("Assets/Arts/T/Machine.tpl.json")
  machine = root:GetComponent("SlotsController")
  for c = 0, 2 do reels[c] = UITools.GetGameObject("Reel" .. c, root):GetComponent("SlotsReel") end
  return root
end
local function Visible(reel)
  local out = {}
  for i = 1, 3 do out[i] = reel.slotsCells[i].symbolName end
  return table.concat(out, ",")
end
)";

TEST_F(SlotsScriptRun, AScriptSpinsTheMachineAndHearsEveryCallbackOnce) {
  // Events are bound before InitData, otherwise the init and sprite events it raises would be
  // missed. Reels stop at frames 10, 15 and 20. Lua tables count from 1, so reel c takes results[c
  // + 1]. At frame 11 reel 0 is already stopping, which is when the second stop is tried.
  PlayerOutcome r = Run(std::string(kOpen) + R"(
local ids, frames, results = {}, 0, {{"A","B","C"}, {"D","E","A"}, {"C","C","B"}}
function Main()
  local root = Open()
  ids[UITools.AddEvtArg(root, "t", "SlotSpinEnd")] = "SlotSpinEnd"
  for c = 0, 2 do
    local go = reels[c].gameObject
    for _, e in ipairs({"SlotReelInit", "SlotSetSprite", "StartDamping", "SlotReelEndSpin"}) do
      ids[UITools.AddEvtArg(go, "t", e)] = e .. " " .. c
    end
  end
  reels[0].stopedCallBack = reels[0].stopedCallBack + function(go) Logger.Log("[t] handler stopped " .. go.name) end
  for c = 0, 2 do
    Logger.Log("[t] init " .. c .. " " .. tostring(reels[c]:InitData({"A","B","C","D","E","A"}, c)))
  end
  SlotsTrace.Enable(true)
  for c = 0, 2 do machine:StartReelSpin(reels[c]) end
end
function LuaAPI.UI.OnEvent(id, go)
  local name = ids[id]
  if name then Logger.Log("[t] event " .. name .. " " .. tostring(go and go.name)) end
  if name == "SlotSpinEnd" then
    for c = 0, 2 do Logger.Log("[t] landed " .. c .. " " .. Visible(reels[c])) end
    SlotsTrace.Enable(false)
  end
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  for c = 0, 2 do
    if frames == 10 + 5 * c then Logger.Log("[t] stop " .. c .. " " .. tostring(reels[c]:StopSpin(results[c + 1]))) end
  end
  if frames == 11 then Logger.Log("[t] second stop " .. tostring(reels[0]:StopSpin({"E","E","E"}))) end
end
)");
  ASSERT_FALSE(r.timedOut) << r.output;
  for (int c = 0; c < 3; ++c) {
    std::string n = std::to_string(c);
    EXPECT_TRUE(r.Has("[t] init " + n + " true")) << r.output;
    // The object's name after the trailing space is left open here, while the damping and end
    // events below must come from the reel itself.
    EXPECT_EQ(r.Count("[t] event SlotReelInit " + n + " "), 3) << r.output;
    EXPECT_EQ(r.Count("[t] event SlotSetSprite " + n + " "), 3) << r.output;
    EXPECT_EQ(r.Count("[t] event StartDamping " + n + " Reel" + n), 1) << r.output;
    EXPECT_EQ(r.Count("[t] event SlotReelEndSpin " + n + " Reel" + n), 1) << r.output;
    EXPECT_TRUE(r.Has("[t] stop " + n + " true")) << r.output;
  }
  // The refused stop asked for E,E,E. Reel 0 landing on A,B,C below shows that it left the first
  // results in place.
  EXPECT_TRUE(r.Has("[t] second stop false")) << r.output;
  // The handler was joined to the reel's callback with +, so it runs beside the bound events and
  // gets the reel's object.
  EXPECT_EQ(r.Count("[t] handler stopped Reel0"), 1) << r.output;
  // Three reels end, yet the machine reports one end for the whole spin.
  EXPECT_EQ(r.Count("[t] event SlotSpinEnd Machine"), 1) << r.output;
  EXPECT_TRUE(r.Has("[t] landed 0 A,B,C")) << r.output;
  EXPECT_TRUE(r.Has("[t] landed 1 D,E,A")) << r.output;
  EXPECT_TRUE(r.Has("[t] landed 2 C,C,B")) << r.output;
  // Trace lines appear because the script turns tracing on before the spin and off in its
  // SlotSpinEnd handler.
  EXPECT_TRUE(r.Has("[slots] frame ")) << r.output;
  EXPECT_TRUE(r.Has("state=Settling")) << r.output;
  // This can match the trace alone: the script's own line has the reel's number between the event
  // and the object, as in "SlotReelEndSpin 2 Reel2".
  EXPECT_TRUE(r.Has(" SlotReelEndSpin Reel2")) << r.output;
  // Reel 2 is told to stop last, so its end is the one the machine's end has to wait for.
  EXPECT_LT(r.output.find("[t] event SlotReelEndSpin 2"), r.output.find("[t] event SlotSpinEnd")) << r.output;
}

TEST_F(SlotsScriptRun, ScriptsSeeTheEnumerationsFieldsAndRefusals) {
  // The try helper turns a raised error into a printed false with its text, so a refusal does not
  // end the script and the later lines still run.
  PlayerOutcome r = Run(std::string(kOpen) + R"(
local function try(what, f)
  local ok, err = pcall(f)
  Logger.Log("[t] " .. what .. " " .. tostring(ok) .. " " .. tostring(err))
end
function Main()
  Open()
  Logger.Log("[t] enums " .. SpinType.Vertical .. " " .. SpinType.Horizontal .. " " .. SlotsDirection.RightToLeft ..
             " " .. Theme2SlotsReelType.Type1_1)
  Logger.Log("[t] push " .. SpinType.Push(1) .. " check " .. tostring(SpinType.CheckType(1)) .. " " ..
             tostring(SpinType.CheckType(2)) .. " " .. tostring(Theme2SlotsReelType.CheckType("x")) ..
             " int " .. tostring(Theme2SlotsReelType.IntToEnum(9) == Theme2SlotsReelType.Type1_1))
  try("push 5", function() return SpinType.Push(5) end)
  Logger.Log("[t] machine " .. machine.rowCount .. " " .. machine.colCount .. " " .. machine.spinSpeed .. " " ..
             #machine.speedCurve .. " " .. machine.speedCurve[2][2] .. " " .. tostring(machine.SymbolPbjMap.C ~= nil) ..
             " " .. #machine.usingSymbols .. " " .. machine.usingSymbols[1].symbolName)
  machine.dampingSpeedCurve = {{0, 0, 0, 2}, {1, 1, 0, 0}}
  Logger.Log("[t] curve " .. machine.dampingSpeedCurve[1][4])
  Logger.Log("[t] short strip " .. tostring(reels[0]:InitData({"A","B","C","D"}, 0)))
  Logger.Log("[t] unknown strip " .. tostring(reels[0]:InitData({"A","B","C","D","Q"}, 0)))
  Logger.Log("[t] built " .. tostring(reels[0]:InitData({"E","D","C","B","A"}, 0)) .. " " .. #reels[0].slotsCells)
  local cell = reels[0].slotsCells[3]
  Logger.Log("[t] cell " .. cell.row .. " " .. cell:GetLogicPos() .. " " .. cell.sprite.text .. " " .. cell.symbolName)
  Logger.Log("[t] spin " .. tostring(reels[0]:Spin()) .. " " .. tostring(reels[0].inSpin))
  Logger.Log("[t] short results " .. tostring(reels[0]:StopSpin({"A"})) .. " " .. tostring(reels[0].inStop))
  reels[0].showReel = {"Q","Q","Q","Q","Q"}
  Logger.Log("[t] strip kept " .. table.concat(reels[0].showReel, ""))
  SlotsData.speedLevel = 2
  Logger.Log("[t] data " .. SlotsData.speedLevel .. " " .. tostring(SlotsData.New() ~= nil))
end
)",
                        4);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("[t] enums 0 1 3 9")) << r.output;
  // CheckType answers false for an unknown number or name, whereas Push, checked next, raises an
  // error for one.
  EXPECT_TRUE(r.Has("[t] push 1 check true false false int true")) << r.output;
  EXPECT_TRUE(r.Has("[t] push 5 false")) << r.output;
  EXPECT_TRUE(r.Has("SpinType has no member with the number 5")) << r.output;
  // In order: rows, columns, speed, number of curve keys, the second key's value, whether symbol C
  // is in the map, number of symbols and the first one's name. The template sets neither spinSpeed
  // nor speedCurve, so 3000 and the two keys are the component's defaults.
  EXPECT_TRUE(r.Has("[t] machine 3 3 3000 2 1 true 5 A")) << r.output;
  // A curve key is a list of four numbers, and the script reads back the fourth of the first key
  // it assigned.
  EXPECT_TRUE(r.Has("[t] curve 2")) << r.output;
  EXPECT_TRUE(r.Has("[t] short strip false")) << r.output;
  EXPECT_TRUE(r.Has("a strip needs at least rowCount + 2 = 5 names, 4 given")) << r.output;
  EXPECT_TRUE(r.Has("[t] unknown strip false")) << r.output;
  // Q is not among the machine's symbols A to E, so the strip is refused although its five names
  // are enough.
  EXPECT_TRUE(r.Has("不存在该symbolName:Q")) << r.output;
  // Five names are exactly the minimum of rowCount + 2. The two refusals before do not hinder this
  // build, and the reel gets four cells, as instanceSymbolCount says, not one for each name.
  EXPECT_TRUE(r.Has("[t] built true 4")) << r.output;
  EXPECT_TRUE(r.Has("[t] cell 3 0 ")) << r.output;
  EXPECT_TRUE(r.Has("[t] spin true true")) << r.output;
  // The reel is spinning at this point; a result of one name is refused and does not put it into
  // the stopping state.
  EXPECT_TRUE(r.Has("[t] short results false false")) << r.output;
  // Assigning a strip of unknown names from the script changes nothing: the reel still shows the
  // names of the last accepted InitData.
  EXPECT_TRUE(r.Has("[t] strip kept EDCBA")) << r.output;
  EXPECT_TRUE(r.Has("[t] data 2 true")) << r.output;
  EXPECT_FALSE(r.Has("unknown component type")) << r.output;
}

// Theme 2's bomb from a template: hidden until the script triggers it, then its frame animation,
// and every tween of its chosen tweens' objects, play from their start at each trigger.
TEST_F(SlotsScriptRun, AScriptTriggersTheBombAndItPlaysFromTheStartEachTime) {
  // The tween list names just the TweenScale on Ring, but the TweenAlpha on the same object is
  // expected to play too. Both start disabled, so their factors stay at 0 until a trigger. The
  // sprite names b0 and b1 must match the frames in the script's ConfigText.
  content.Write("Assets/Arts/T/Bomb.tpl.json", R"({"name": "Bomb",
    "components": [{"type": "ZhaDanCtr", "fields": {"eap": {"ref": "Boom"},
      "tweenAnim": [{"ref": "Ring", "component": "TweenScale"}]}}],
    "children": [
      {"name": "Atlas", "components": [{"type": "UIAtlas", "fields": {"spriteList": [
        {"name": "b0", "width": 8, "height": 8}, {"name": "b1", "width": 8, "height": 8}]}}]},
      {"name": "Boom", "components": [
        {"type": "UISprite", "fields": {"atlas": {"ref": "Atlas", "component": "UIAtlas"}}},
        {"type": "FrameAnimPlayer", "fields": {"AnimationName": "Boom", "IsAutoPlay": false}}]},
      {"name": "Ring", "components": [{"type": "UILabel", "fields": {"text": "o"}},
        {"type": "TweenScale", "enabled": false, "fields": {"from": [0, 0, 0], "to": [1, 1, 1], "duration": 0.4}},
        {"type": "TweenAlpha", "enabled": false, "fields": {"from": 0, "to": 1, "duration": 0.4}}]}]})");
  // The script prints both objects' visibility and the tween factors at four moments: at the
  // start, right after the trigger at frame 5, at frame 35 when all should have played, and right
  // after the second trigger at frame 40.
  PlayerOutcome r = Run(R"(
local bomb, boom, ring, frames = nil, nil, nil, 0
local function state(what)
  local f = {}
  for i, t in ipairs(bomb.allTweens) do f[i] = string.format("%.1f", t.tweenFactor) end
  Logger.Log("[b] " .. what .. " " .. tostring(boom.activeSelf) .. " " .. tostring(ring.activeSelf) .. " " ..
             table.concat(f, ","))
end
function Main()
  local root = VersionManager.LoadAndInstance("Assets/Arts/T/Bomb.tpl.json")
  bomb = root:GetComponent("ZhaDanCtr")
  boom, ring = UITools.GetGameObject("Boom", root), UITools.GetGameObject("Ring", root)
  bomb.eap.ConfigText = '{"width": 8, "height": 8, "Frames": [{"Name": "b0", "Delta": 0.1}, {"Name": "b1", "Delta": 0.1}]}'
  bomb.eap.onFinish = function(go) Logger.Log("[b] finished " .. go.name .. " at " .. frames) end
  Logger.Log("[b] tweens " .. #bomb.allTweens .. " " .. tostring(bomb.anim == nil))
  state("woken")
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 5 or frames == 40 then
    bomb:TriggerCallBack()
    state("triggered " .. frames)
  end
  if frames == 35 then state("played") end
end
)",
                        5);  // the game starts about 2.5 s in
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_FALSE(r.Has("unknown component type")) << r.output;
  // One listed tween gives two entries, since the other tween on Ring is collected with it.
  EXPECT_TRUE(r.Has("[b] tweens 2 true")) << r.output;
  EXPECT_TRUE(r.Has("[b] woken false false 0.0,0.0")) << r.output;
  EXPECT_TRUE(r.Has("[b] triggered 5 true true 0.0,0.0")) << r.output;
  EXPECT_TRUE(r.Has("[b] played true true 1.0,1.0")) << r.output;
  // The factors stood at 1.0 five frames earlier, so reading 0.0 here shows a restart and not a
  // continuation. Both objects are still visible, as nothing hides them between the triggers.
  EXPECT_TRUE(r.Has("[b] triggered 40 true true 0.0,0.0")) << r.output;
  // One finish for each trigger. The run must last long enough after frame 40 for the second
  // animation, two frames of 0.1 s, to end.
  EXPECT_EQ(r.Count("[b] finished Boom at "), 2) << r.output;
  EXPECT_FALSE(r.Has("FrameAnimPlayer.Awake")) << "hidden, the player wakes at the trigger, with its description" << r.output;
  // The search finds the first finish, which belongs to the trigger at frame 5 and so must come
  // before the state printed at frame 35.
  EXPECT_LT(r.output.find("[b] finished Boom at "), r.output.find("[b] played")) << r.output;
}

}  // namespace
