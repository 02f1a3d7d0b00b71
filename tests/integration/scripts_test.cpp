// What a script writer sees: the real player run on a small content folder (`--content DIR`),
// its console read back. Each case writes its own Main.lua (and templates) and checks the lines
// its scripts logged; nothing here sets a hook or registers a type by hand.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/PlayerRun.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::PlayerOutcome;
using testsupport::TempDir;

class ScriptRun : public ::testing::Test {
 protected:
  // Writes `files` (paths below the content folder) and runs the player on them for `seconds`
  // of real time (the splash holds two of them).
  PlayerOutcome Run(const std::map<std::string, std::string>& files, double seconds = 4.5,
                    std::vector<std::string> extra = {}) {
    for (const auto& [path, text] : files) content.Write(path, text);
    std::vector<std::string> args{"--content", content.path(), "--data", data.path(), "--seconds",
                                  std::to_string(seconds)};
    args.insert(args.end(), extra.begin(), extra.end());
    return testsupport::RunPlayer(PC_PLAYER, args, seconds + 30);
  }
  static std::string Main(const std::string& body) { return "LuaAPI = LuaAPI or {}\nLuaAPI.UI = LuaAPI.UI or {}\n" + body; }

  TempDir content{"pc-scripts"};
  TempDir data{"pc-scripts-data"};
};

constexpr const char* kMainPath = "Assets/Scripts_lua/Main.lua";

// A tracked object tells the scripts when it starts and when it goes, whether a script added the
// bridge or a template carried it; objects made by the download-group manager are announced to
// "LuaAPI.UI.OnNotify" like the resource manager's.
TEST_F(ScriptRun, TrackedObjectsAndInstancesReachTheScripts) {
  PlayerOutcome r = Run({
      {kMainPath, Main(R"(
local frames, made = 0, nil
function Main()
  made = engine.GameObject.New("ByScript")
  local bridge = made:AddComponent("LuaGameObjectBridge")
  Logger.Log("[t] bridge added " .. tostring(bridge ~= nil))
  bridge.LuaObjectID = 41
  local inst = VersionManager.LoadAndInstance("Assets/Arts/T/Tracked.tpl.json")
  Logger.Log("[t] instance " .. tostring(inst and inst.name))
end
function LuaAPI.VexmoorGameObjectNotify(id, word) Logger.Log("[t] notice " .. tostring(id) .. " " .. tostring(word)) end
function LuaAPI.UI.OnNotify(id, obj) Logger.Log("[t] made " .. tostring(id) .. " " .. tostring(obj and obj.name)) end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 5 then engine.GameObject.Destroy(made) end
end
)")},
      {"Assets/Arts/T/Tracked.tpl.json",
       R"({"name": "Tracked", "components": [{"type": "LuaGameObjectBridge", "fields": {"LuaObjectID": 42}}]})"},
  });
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("[t] bridge added true")) << r.output;
  EXPECT_FALSE(r.Has("unknown component type")) << r.output;
  EXPECT_TRUE(r.Has("[t] instance Tracked")) << r.output;
  EXPECT_TRUE(r.Has("[t] notice 41 Start")) << r.output;
  EXPECT_TRUE(r.Has("[t] notice 41 Destroy")) << r.output;
  EXPECT_TRUE(r.Has("[t] notice 42 Start")) << r.output;
  EXPECT_EQ(r.Count("[t] made Assets/Arts/T/Tracked.tpl.json Tracked"), 1) << r.output;
}

// A script error in the per-frame call or in a tween's end handler is logged with its traceback,
// reported, ends that one call, and the game goes on; the player still quits cleanly.
TEST_F(ScriptRun, ScriptErrorsEndTheirCallAndThePlayerGoesOn) {
  PlayerOutcome r = Run({{kMainPath, Main(R"(
local frames = 0
function Main()
  local label = engine.GameObject.New("Fading"):AddComponent("UILabel")
  local tw = TweenAlpha.Begin(label.gameObject, 0.2, 0)
  tw.onFinished = tw.onFinished + function() error("tween end broke") end
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 3 then error("update broke") end
  if frames == 40 then Logger.Log("[t] still running after the errors") end
end
)")}});
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_TRUE(r.Has("update broke")) << r.output;
  EXPECT_TRUE(r.Has("tween end broke")) << r.output;
  EXPECT_TRUE(r.Has("stack traceback")) << r.output;
  EXPECT_GE(r.Count("name=LuaError"), 2) << "both reported to the crash service\n" << r.output;
  EXPECT_TRUE(r.Has("[t] still running after the errors")) << r.output;
  EXPECT_FALSE(r.Has("Engine fault")) << "no exception reached the frame loop\n" << r.output;
  EXPECT_TRUE(r.Has("------OnDestroy------")) << r.output;
}

}  // namespace
