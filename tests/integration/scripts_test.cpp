// What a script writer sees: the real player run on a small content folder (`--content DIR`),
// its console read back. Each case writes its own Main.lua (and templates) and checks the lines
// its scripts logged; nothing here sets a hook or registers a type by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/PlayerRun.h"
#include "tests/support/Process.h"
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

// A quit request (SIGTERM) while Main never returns: a loop that calls the host is interrupted
// and the player quits through its own sequence (status 3: the game never started); a loop the
// JIT compiler made into machine code that calls nothing cannot be interrupted, so the player
// saves the store itself and ends with status 3.
// Either way it is gone within a few seconds and the preference store is on disk.
TEST_F(ScriptRun, AQuitRequestEndsAScriptThatNeverReturns) {
  struct Case {
    const char* loop;
    int exit;
    const char* line;
  } cases[] = {
      {"while true do local t = engine.Time.deltaTime end", 3, "Quit requested while a script is running"},
      {"while true do end", 3, "the preference store is saved and the player ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    TempDir run("pc-quit");
    run.Write(kMainPath, Main(std::string("function Main() Logger.Log('[t] looping') ") + c.loop + " end\n"));
    std::string log = run / "console.log";
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    pid_t pid = testsupport::SpawnTiedToTest(
        {PC_PLAYER, "--content", run.path(), "--data", run / "data", "--seconds", "60"}, fd);
    ::close(fd);
    ASSERT_GT(pid, 0);
    auto waitUntil = [](double seconds, auto done) {
      auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
      while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return done();
    };
    ASSERT_TRUE(waitUntil(30, [&] { return testsupport::ReadFile(log).find("[t] looping") != std::string::npos; }))
        << testsupport::ReadFile(log);
    ::kill(pid, SIGTERM);
    int status = 0;
    bool reaped = false;
    bool ended = waitUntil(15, [&] { return reaped || (reaped = ::waitpid(pid, &status, WNOHANG) == pid); });
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    std::string out = testsupport::ReadFile(log);
    ASSERT_TRUE(ended) << "the player did not end within 15 s of SIGTERM\n" << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(run / "data/prefs.json")) << "the store is saved\n" << out;
  }
}

// What a script sees of a host error: the member named once, then the reason; a module required
// with and without its ending is one module.
TEST_F(ScriptRun, HostErrorsAndModulesReadAsAScriptWriterExpects) {
  PlayerOutcome r = Run({{kMainPath, Main(R"(
function Main()
  local ok, err = pcall(function() return PanelManager.getInstance():CreatePanel("UI/Missing", "x", false) end)
  Logger.Log("[t] error: " .. tostring(err))
  local a = require("Game.Counter")
  local b = require("Game.Counter.lua")
  Logger.Log("[t] same " .. tostring(a == b) .. " runs " .. tostring(CounterRuns))
end
)")},
                         {"Assets/Scripts_lua/Game/Counter.lua", "CounterRuns = (CounterRuns or 0) + 1 return {}"}},
                        3.5);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("[t] error: PanelManager.CreatePanel: no template at UI/Missing")) << r.output;
  EXPECT_FALSE(r.Has("CreatePanel: PanelManager.CreatePanel")) << r.output;
  EXPECT_TRUE(r.Has("[t] same true runs 1")) << r.output;
}

// Development runs can ask for a time budget per script call: the slow call is named once.
TEST_F(ScriptRun, ABudgetNamesTheSlowScriptCall) {
  PlayerOutcome r = Run({{kMainPath, Main(R"(
local frames = 0
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 3 then
    local t0 = os.clock()
    while os.clock() - t0 < 0.3 do end
  end
end
function Main() end
)")}},
                        3.5, {"--script-budget", "100"});
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.Count("Script call over its budget of 100 ms: function 'LuaAPI.GameUpdate' at Assets/Scripts_lua/Main.lua:"), 1)
      << r.output;
}

// A click wired by a script with UITools.AddEvtArg reaches "LuaAPI.UI.OnEvent" with the binding's
// id and the object; the click comes through the UI camera's mouse hooks, set by the script.
TEST_F(ScriptRun, AClickWiredWithAddEvtArgReachesOnEvent) {
  PlayerOutcome r = Run({{kMainPath, Main(R"(
local frames, bound, button = 0, 0, nil
function Main()
  local root = engine.GameObject.New("TestRoot")
  root:AddComponent("UIRoot")
  local cam = engine.GameObject.New("TestCamera")
  cam.transform.parent = root.transform
  cam:AddComponent("UICamera")
  button = engine.GameObject.New("Buy")
  button.transform.parent = root.transform
  local w = button:AddComponent("UIWidget")
  w:SetDimensions(200, 200)
  w.raycastTarget = true
  bound = UITools.AddEvtArg(button, 1, "onClick")
  Logger.Log("[t] bound " .. tostring(bound > 0))
  UICamera.GetMousePosition = function() return engine.Vector2.New(engine.Screen.width / 2, engine.Screen.height / 2) end
  UICamera.GetKey = function(name) return name == "mouse 0" and frames >= 10 and frames < 12 end
end
function LuaAPI.UI.OnEvent(id, go, ...)
  Logger.Log("[t] event " .. tostring(id == bound) .. " " .. tostring(go and go.name))
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames == 20 then
    UITools.DelEvtArg(bound)
    Logger.Log("[t] unbound")
  end
  if frames == 22 then frames = 9 end
  if frames == 11 then Logger.Log("[t] holding") end
end
)")}});
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("[t] bound true")) << r.output;
  EXPECT_TRUE(r.Has("[t] unbound")) << r.output;
  EXPECT_EQ(r.Count("[t] event true Buy"), 1) << "one click before the binding was undone, none after\n" << r.output;
  EXPECT_GE(r.Count("[t] holding"), 2) << "the mouse was pressed again after the binding went\n" << r.output;
}

}  // namespace
