// What a script writer sees: the real player run on a small content folder (`--content DIR`),
// its console read back. Each case writes its own Main.lua (and templates) and checks the lines
// its scripts logged; nothing here sets a hook or registers a type by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "client/net/OutputPacket.h"
#include "tests/support/PlayerRun.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::PlayerOutcome;
using testsupport::TempDir;

class ScriptRun : public ::testing::Test, protected testsupport::ScriptFolder {
 protected:
  ScriptRun() : ScriptFolder(PC_PLAYER, "pc-scripts") {}
  // Writes `files` (paths below the content folder) and runs the player on them for `seconds`
  // of real time.
  PlayerOutcome Run(const std::map<std::string, std::string>& files, double seconds = 4.5,
                    const std::vector<std::string>& extra = {}) {
    Write(files);
    return RunFor(seconds, extra);
  }
};

// A game server that writes small frames (command 7, no body) to its connection as fast as the
// socket takes them (one connection at a time), until it is destroyed.
struct FloodingGameServer {
  int listenFd = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;

  FloodingGameServer() {
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listenFd, 4);
    socklen_t len = sizeof(a);
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this] {
      const auto frame = Brennic::TCP::OutputPacket(7, 0, {}, 0).BufferData();
      std::vector<std::uint8_t> batch;
      for (int i = 0; i < 1024; ++i) batch.insert(batch.end(), frame.begin(), frame.end());
      while (!stop.load()) {  // one connection at a time
        pollfd lp{listenFd, POLLIN, 0};
        if (::poll(&lp, 1, 20) <= 0) continue;
        int fd = ::accept(listenFd, nullptr, nullptr);
        std::size_t at = 0;
        while (fd >= 0 && !stop.load()) {
          pollfd p{fd, POLLOUT, 0};
          int ready = ::poll(&p, 1, 20);
          if (ready == 0) continue;
          if (ready < 0 || (p.revents & (POLLERR | POLLHUP))) break;
          ssize_t n = ::send(fd, batch.data() + at, batch.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
          if (n < 0 && errno == EAGAIN) continue;
          if (n <= 0) break;
          at = (at + static_cast<std::size_t>(n)) % batch.size();
        }
        if (fd >= 0) ::close(fd);
      }
    });
  }
  ~FloodingGameServer() {
    stop.store(true);
    thread.join();
    ::close(listenFd);
  }
};

// A tracked object tells the scripts when it starts and when it goes, whether a script added the
// bridge or a template carried it; objects made by the download-group manager are announced to
// "LuaAPI.UI.OnNotify" like the resource manager's.
TEST_F(ScriptRun, TrackedObjectsAndInstancesReachTheScripts) {
  PlayerOutcome r = Run({
      {kMainPath, UiMain(R"(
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
  PlayerOutcome r = Run({{kMainPath, UiMain(R"(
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
    run.Write(kMainPath, UiMain(std::string("function Main() Logger.Log('[t] looping') ") + c.loop + " end\n"));
    testsupport::RunningPlayer player(PC_PLAYER, {"--content", run.path(), "--data", run / "data", "--seconds", "60"});
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.WaitForText("[t] looping")) << player.Output();
    int exit = player.Signal(SIGTERM, 15);
    std::string out = player.Output();
    ASSERT_NE(exit, -2) << "the player did not end within 15 s of SIGTERM\n" << out;
    EXPECT_EQ(exit, c.exit) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(run / "data/prefs.json")) << "the store is saved\n" << out;
  }
}

// A game server that floods the connection does not take the player's frames: frames go on,
// packets keep arriving, and both the run's length and a quit request are honoured.
TEST_F(ScriptRun, AFloodingGameServerLeavesFramesAndQuitAlone) {
  FloodingGameServer flood;
  const std::string main = UiMain(R"(
local frames, packets = 0, 0
function Main()
  local T = Brennic.TCP
  local tcp = T.TcpClient.getInstance()
  tcp.ReceiveTcpHanler = tcp.ReceiveTcpHanler + T.TcpInputDelegate(function(p) packets = packets + 1 end)
  tcp:connectWithIP('127.0.0.1', )" + std::to_string(flood.port) + R"()
end
function LuaAPI.GameUpdate()
  frames = frames + 1
  if frames % 15 == 0 then Logger.Warning("[t] frame " .. frames .. " packets " .. packets) end
end
)");
  {
    SCOPED_TRACE("--seconds");
    PlayerOutcome r = Run({{kMainPath, main}}, 4.5, {"--log-level", "warning"});
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
    EXPECT_EQ(r.exit, 0) << r.output.substr(0, 4000);
    EXPECT_TRUE(r.Has("[t] frame 30 packets ")) << r.output.substr(0, 4000);
  }
  {
    SCOPED_TRACE("SIGTERM");
    TempDir run("pc-flood");
    run.Write(kMainPath, main);
    testsupport::RunningPlayer player(
        PC_PLAYER, {"--content", run.path(), "--data", run / "data", "--seconds", "60", "--log-level", "warning"});
    ASSERT_TRUE(player.started());
    // Packets are arriving while frames go on.
    ASSERT_TRUE(player.WaitUntil(
        [&] {
          std::string out = player.Output();
          auto at = out.find("[t] frame 30 packets ");
          return at != std::string::npos && out.compare(at + 21, 2, "0\n") != 0;
        },
        30))
        << player.Output().substr(0, 4000);
    int exit = player.Signal(SIGTERM, 15);
    ASSERT_NE(exit, -2) << "the player did not end within 15 s of SIGTERM\n" << player.Output().substr(0, 4000);
    EXPECT_EQ(exit, 0) << player.Output().substr(0, 4000);
  }
}

// What a script sees of a host error: the member named once, then the reason; a module required
// with and without its ending is one module.
TEST_F(ScriptRun, HostErrorsAndModulesReadAsAScriptWriterExpects) {
  PlayerOutcome r = Run({{kMainPath, UiMain(R"(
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
  PlayerOutcome r = Run({{kMainPath, UiMain(R"(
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

// A folder with Main.lua at its root runs as `pokerclient DIR`; print goes through the log in
// order; modules load from subfolders, from a folder's init.lua, and by a path beside the script;
// a module that does not compile is named as the standard loader names it.
TEST_F(ScriptRun, AFolderWithMainAtItsRootRunsAsItIs) {
  content.Write("Main.lua", R"(LuaAPI = {}
local here = debug.getinfo(1, 'S').source:match('^@(.*/)') or ''
function Main()
  print('first', 1, nil)
  Logger.Log('[t] between')
  print('second')
  local util = require('lib.util')
  local pkg = require('pkg')
  local beside = dofile(here .. 'lib/beside.lua')
  print('modules', util.answer, pkg.name, beside)
  local ok, err = pcall(require, 'broken')
  print('broken', ok, err)
end
)");
  content.Write("lib/util.lua", "return {answer = 42}");
  content.Write("lib/beside.lua", "return 'beside'");
  content.Write("pkg/init.lua", "return {name = 'pkg'}");
  content.Write("broken.lua", "this is not lua");
  PlayerOutcome r = testsupport::RunPlayer(PC_PLAYER, {content.path(), "--data", data.path(), "--seconds", "3.5"}, 40);
  ASSERT_FALSE(r.timedOut) << r.output;
  size_t first = r.output.find("[lua] first\t1\tnil");
  size_t between = r.output.find("[t] between");
  size_t second = r.output.find("[lua] second");
  ASSERT_NE(first, std::string::npos) << r.output;
  ASSERT_NE(second, std::string::npos) << r.output;
  EXPECT_TRUE(first < between && between < second) << "print is in order with the log\n" << r.output;
  EXPECT_TRUE(r.Has("[lua] modules\t42\tpkg\tbeside")) << r.output;
  EXPECT_TRUE(r.Has("[lua] broken\tfalse\terror loading module 'broken' from file 'Assets/Scripts_lua/broken.lua':")) << r.output;
}

TEST_F(ScriptRun, AFolderWithoutMainSaysWhereItLookedAndWhatAMinimalFolderIs) {
  content.Write("readme.txt", "no scripts here");
  PlayerOutcome r = testsupport::RunPlayer(PC_PLAYER, {content.path(), "--data", data.path(), "--seconds", "3.5"}, 40);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("Lua Miss!>>Main|Assets/Scripts_lua/Main.lua|Assets/Engine/Lua/Main.lua|Assets/Slots/Main.lua")) << r.output;
  EXPECT_TRUE(r.Has("No Main.lua in the content folder " + content.path() + ": looked for " + content.path() +
                    "/Main.lua and " + content.path() + "/Assets/Scripts_lua/Main.lua")) << r.output;
  EXPECT_TRUE(r.Has("function Main()")) << r.output;
  EXPECT_EQ(r.exit, 3) << "the game could not start";
  PlayerOutcome bad = testsupport::RunPlayer(PC_PLAYER, {content.path() + "/nope", "--data", data.path()}, 20);
  EXPECT_EQ(bad.exit, 2);
  EXPECT_TRUE(bad.Has("no content folder at " + content.path() + "/nope")) << bad.output;
}

// A script saved while the player runs is used within a few frames; the game hears of it once;
// a save that does not compile is logged with its line and the old code keeps running.
TEST_F(ScriptRun, ASavedScriptIsReloadedWhileThePlayerRuns) {
  content.Write("Main.lua", R"(LuaAPI = {}
local mod = require('lib.mod')
local last
function Main() end
function LuaAPI.GameUpdate()
  local v = mod.version()
  if v ~= last then Logger.Log('[t] version ' .. v) last = v end
end
function LuaAPI.OnReload(name) Logger.Log('[t] reloaded ' .. name) end
)");
  content.Write("lib/mod.lua", "local M = {} function M.version() return 'one' end return M");
  testsupport::RunningPlayer player(PC_PLAYER, {content.path(), "--data", data / "d", "--seconds", "60"});
  ASSERT_TRUE(player.started());
  EXPECT_TRUE(player.WaitForText("[t] version one")) << player.Output();
  content.Write("lib/mod.lua", "local M = {} function M.version() return 'two' end return M");
  EXPECT_TRUE(player.WaitForText("[t] version two")) << player.Output();
  EXPECT_TRUE(player.WaitForText("[t] reloaded lib.mod")) << player.Output();
  content.Write("lib/mod.lua", "local M = {} function M.version( return 'three' end return M");
  EXPECT_TRUE(player.WaitForText("(the old code keeps running)")) << player.Output();
  int exit = player.Signal(SIGTERM, 15);
  std::string out = player.Output();
  EXPECT_NE(out.find("Assets/Scripts_lua/lib/mod.lua:1:"), std::string::npos) << "the error names its line\n" << out;
  EXPECT_EQ(out.find("[t] version three"), std::string::npos) << out;
  size_t first = out.find("[t] reloaded lib.mod");
  EXPECT_EQ(out.find("[t] reloaded lib.mod", first + 1), std::string::npos) << "one notice per save\n" << out;
  EXPECT_EQ(exit, 0) << out;
}

// The console answers expressions, runs statements, waits for the rest of an incomplete chunk and
// prints errors; lines typed before the scripts run wait for them.
TEST_F(ScriptRun, TheConsoleRunsLuaLinesBetweenFrames) {
  content.Write("Main.lua", "LuaAPI = {}\nfunction Main() answer = 41 end\n");
  std::string cmd = "printf 'return answer + 1\\nfunction twice(x)\\n  return x * 2\\nend\\nreturn twice(21)\\n"
                    "error(\"broken\")\\n' | " + std::string(PC_PLAYER) + " " + content.path() + " --data " +
                    data.path() + " --seconds 3.5 --console 2>/dev/null";
  PlayerOutcome r = testsupport::RunPlayer("/bin/sh", {"-c", cmd}, 40);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_TRUE(r.Has("> 42\n")) << r.output;
  EXPECT_TRUE(r.Has(">> >> > 42\n")) << "the function took three lines\n" << r.output;
  EXPECT_TRUE(r.Has("> error: ")) << r.output;
  EXPECT_TRUE(r.Has("broken")) << r.output;
}

// A click wired by a script with UITools.AddEvtArg reaches "LuaAPI.UI.OnEvent" with the binding's
// id and the object; the click comes through the UI camera's mouse hooks, set by the script.
TEST_F(ScriptRun, AClickWiredWithAddEvtArgReachesOnEvent) {
  PlayerOutcome r = Run({{kMainPath, UiMain(R"(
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

// The first game of README.md, exactly as printed there, run the way it says (the folder as the
// player's only argument). The lines appended after it stand in for a hand on the mouse: they hold
// the pointer on the screen's centre and press it on two frames, one click.
TEST_F(ScriptRun, TheReadmesFirstGameOpensItsLobbyAndLogsAClick) {
  std::ifstream in(std::string(PC_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const auto section = readme.find("## Write your first game");
  ASSERT_NE(section, std::string::npos);
  const auto open = readme.find("```lua\n", section);
  ASSERT_NE(open, std::string::npos);
  const auto close = readme.find("```", open + 7);
  ASSERT_NE(close, std::string::npos);
  const std::string game = readme.substr(open + 7, close - open - 7);

  content.Write("Main.lua", game + R"(
local frames = 0
UICamera.GetMousePosition = function() return engine.Vector2.New(engine.Screen.width / 2, engine.Screen.height / 2) end
UICamera.GetKey = function(name) return name == "mouse 0" and frames >= 10 and frames < 12 end
local update = LuaAPI.GameUpdate
function LuaAPI.GameUpdate(dt) frames = frames + 1; update(dt) end
)");
  PlayerOutcome r = testsupport::RunPlayer(
      PC_PLAYER, {content.path(), "--data", data.path(), "--seconds", "4"}, 34);
  ASSERT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_TRUE(r.Has("[lua] the lobby is open: Buy chips")) << r.output;
  EXPECT_EQ(r.Count("[lua] clicked Buy"), 1) << r.output;
}

}  // namespace
