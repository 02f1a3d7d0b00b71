#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "app/PlayerDevices.h"
#include "app/PlayerOptions.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/media/AudioDevice.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Microphone.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/null/NullRenderDevice.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/UI.h"

namespace fs = std::filesystem;

// The device names of this build (the SDL2 backends exist where SDL2 was found).
#if PC_MEDIA_SDL2
#define kAudioNames "--audio takes null or sdl,"
#define kMicrophoneNames "--microphone takes null, wav:FILE or sdl,"
#define kKnownAudio "null, sdl"
#else
#define kAudioNames "--audio takes null,"
#define kMicrophoneNames "--microphone takes null or wav:FILE,"
#define kKnownAudio "null"
#endif

namespace {

struct PlayerResult {
  int exit = -1;
  std::string output;
};

// Runs the player (bounded by `timeout`) and collects stdout and stderr; `env` goes in front of it
// (an `env` command line that sets the child's environment).
PlayerResult Player(const std::string& args, const std::string& env = "") {
  std::string cmd = env + (env.empty() ? "" : " ") + "timeout 60 " + std::string(PC_PLAYER) + " " + args + " 2>&1";
  PlayerResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int status = ::pclose(p);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The device language the player reads, whatever the test's own environment says.
std::string Language(const std::string& lang) { return "env -u LC_ALL -u LC_MESSAGES LANG=" + lang; }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A loopback port nothing listens on (taken from the system, then let go).
int UnusedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

class PlayerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    data = fs::temp_directory_path() / ("player-" + std::to_string(::getpid()));
    fs::remove_all(data);
  }
  void TearDown() override { fs::remove_all(data); }

  // A copy of the build's package under the test folder, its settings changed by `edit`.
  fs::path Package(const std::string& name, const std::function<void(nlohmann::json&)>& edit = {}) {
    fs::path app = data / name;
    fs::create_directories(app.parent_path());
    fs::copy(fs::path(PC_SOURCE_DIR) / "package", app, fs::copy_options::recursive);
    if (edit) {
      nlohmann::json settings = nlohmann::json::parse(ReadText(app / "player.json"));
      edit(settings);
      std::ofstream(app / "player.json", std::ios::trunc) << settings.dump(2);
    }
    return app;
  }
  // A development content folder whose Main.lua is `main`.
  fs::path Content(const std::string& name, const std::string& main) {
    fs::path dir = data / name;
    fs::create_directories(dir / "Assets/Scripts_lua");
    std::ofstream(dir / "Assets/Scripts_lua/Main.lua") << main;
    return dir;
  }

  fs::path data;
};

TEST_F(PlayerRun, BootsThroughTheSplashIntoTheHostAndQuitsCleanly) {
  PlayerResult r = Player("--seconds 3 --step 0.0333 --data " + data.string());
  ASSERT_EQ(r.exit, 0) << r.output;
  const char* order[] = {"Scene loaded: Splash", "[service] social.Init", "[service] attribution.Init",
                         "Scene loaded: Game", "Enter state AppStartup", "------OnDestroy------"};
  size_t at = 0;
  for (const char* line : order) {
    size_t found = r.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << r.output;
    at = found;
  }
  EXPECT_EQ(r.output.find("appToken=abc123def456"), std::string::npos) << "tokens are not logged in clear";
  EXPECT_TRUE(fs::exists(data / "prefs.json")) << "the preference store is written at quit";
}

// A quick start skips the splash's hold (2 s of game time before the game scene may open) and
// paces the start-up's frames fast; the app's pacing comes back once the game runs: a second of
// play is about thirty frames, not a thousand.
TEST_F(PlayerRun, AQuickStartReachesMainWithinAFewFramesAndPacesTheGame) {
  fs::path content = Content("quick", R"(
function Main()
  local first = engine.Time.frameCount
  Logger.Log("main at " .. math.floor(engine.Time.time * 1000) .. " ms")
  local stop = engine.Time.realtimeSinceStartup + 1
  LuaAPI = LuaAPI or {}
  function LuaAPI.GameUpdate()
    if engine.Time.realtimeSinceStartup >= stop then
      Logger.Log("frames in a second: " .. (engine.Time.frameCount - first))
      engine.Application.Quit()
    end
  end
end
)");
  PlayerResult r = Player("--quick-start --seconds 10 --content " + content.string() + " --data " + data.string());
  ASSERT_EQ(r.exit, 0) << r.output;
  int mainMs = -1, frames = -1;
  if (auto at = r.output.find("main at "); at != std::string::npos) mainMs = std::atoi(r.output.c_str() + at + 8);
  if (auto at = r.output.find("frames in a second: "); at != std::string::npos)
    frames = std::atoi(r.output.c_str() + at + 20);
  EXPECT_GE(mainMs, 0) << r.output;
  EXPECT_LT(mainMs, 2000) << "the splash held: " << r.output;
  EXPECT_GT(frames, 0) << r.output;
  EXPECT_LE(frames, 40) << "the game's frames are not paced: " << r.output;
}

TEST_F(PlayerRun, BadInvocationsPrintOneLineAndFail) {
  struct Case {
    std::string args;
    std::string text;
  } cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"--app /nonexistent/pkg", "no app package at /nonexistent/pkg"},
      {"--seconds -1", "--seconds needs a positive number"},
      {"--frames 2 --seconds 1", "exclude each other"},
      {"--quick-start --frames 2", "--quick-start is for development runs: it needs --content DIR"},
      {"--auto-dialog maybe", "--auto-dialog takes confirm or cancel"},
      {"--fps", "--fps needs a value"},
      {"--fps 2.5", "--fps needs a positive whole number"},
      {"--open-urls always", "--open-urls takes desktop or record"},
      {"--native-events /nonexistent/feed.jsonl", "--native-events: cannot read /nonexistent/feed.jsonl"},
  };
  for (auto& c : cases) {
    PlayerResult r = Player("--data " + data.string() + " " + c.args);
    EXPECT_EQ(r.exit, 2) << c.args;
    EXPECT_NE(r.output.find(c.text), std::string::npos) << c.args << ": " << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << ": " << r.output;
  }
}

// Every setting of player.json is read by its type: a wrong one is named on one line and the
// player stops as for a missing package, instead of aborting half-way.
TEST_F(PlayerRun, ASettingOfTheWrongTypeIsNamedAndFails) {
  struct Case {
    const char* pointer;
    nlohmann::json value;
    const char* name;
  } cases[] = {
      {"/version", 7, "version"},
      {"/platform", 7, "platform"},
      {"/productName", true, "productName"},
      {"/identifier", nlohmann::json::array(), "identifier"},
      {"/firstScene", nullptr, "firstScene"},
      {"/debugMode", "yes", "debugMode"},
      {"/androidApiLevel", "30", "androidApiLevel"},
      {"/maxRetryTimes", 2.5, "maxRetryTimes"},
      {"/revokedPermissions", "android.permission.INTERNET", "revokedPermissions"},
      {"/contentPublicKeys", "00", "contentPublicKeys"},
      {"/contentPublicKeys", {"not a key"}, "contentPublicKeys"},
      {"/localHotfix/enabled", "yes", "localHotfix.enabled"},
      {"/services", "none", "services"},
      {"/services/buglyAppId", 10, "services.buglyAppId"},
      {"/services/adjustAppSecret/info", {1, 2}, "services.adjustAppSecret.info"},
  };
  int n = 0;
  for (auto& c : cases) {
    fs::path app = Package("app" + std::to_string(n++),
                           [&](nlohmann::json& s) { s[nlohmann::json::json_pointer(c.pointer)] = c.value; });
    PlayerResult r = Player("--frames 1 --app " + app.string() + " --data " + (data / "d").string());
    EXPECT_EQ(r.exit, 2) << c.pointer << ": " << r.output;
    EXPECT_NE(r.output.find(std::string("the setting ") + c.name + " must be"), std::string::npos)
        << c.pointer << ": " << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.pointer << ": " << r.output;
  }
}

// The region is worked out once per install, from the device language, and then kept: a second
// launch in another language still answers the first one's code.
TEST_F(PlayerRun, TheRegionOfTheFirstLaunchSticks) {
  fs::path app = Package("app");
  std::ofstream(app / "Resources/Data/Channel.txt", std::ios::trunc)
      << R"({"ChannelID":"2005","Version":"1.0.0","Branch":"","Svn":1,"AppName":"PokerClient"})";
  fs::path content = Content("content", R"(function Main()
  Logger.Log("region=" .. PokerConst.GetServerCode())
  engine.Application.Quit()
end
)");
  const std::string args = "--seconds 30 --app " + app.string() + " --content " + content.string() + " --data ";
  PlayerResult first = Player(args + (data / "d").string(), Language("pt_BR.UTF-8"));
  ASSERT_EQ(first.exit, 0) << first.output;
  EXPECT_NE(first.output.find("region=pt"), std::string::npos) << first.output;
  EXPECT_NE(ReadText(data / "d/prefs.json").find("\"ServerCode\""), std::string::npos) << "stored";
  PlayerResult second = Player(args + (data / "d").string(), Language("es_ES.UTF-8"));
  ASSERT_EQ(second.exit, 0) << second.output;
  EXPECT_NE(second.output.find("region=pt"), std::string::npos) << second.output;
  PlayerResult fresh = Player(args + (data / "other").string(), Language("es_ES.UTF-8"));
  EXPECT_NE(fresh.output.find("region=es"), std::string::npos) << "a new install follows its language\n"
                                                               << fresh.output;
}

// A debug build reads the app's own variant of the channel record ("@@" + the app name), as it
// does every built-in text: the loading view's version line shows the variant's version.
TEST_F(PlayerRun, ADebugBuildShowsTheAppsChannelVariant) {
  fs::path app = Package("app");
  std::ofstream(app / "Resources/Data/Channel@@pokerclient.txt")
      << R"({"ChannelID":"2001","Version":"9.9.9","Branch":"","Svn":1,"ModuleCtl":1,"AppName":"PokerClient"})";
  fs::path content = Content("content", "function Main() engine.Application.Quit() end\n");
  PlayerResult r = Player("--seconds 30 --dump-ui --app " + app.string() + " --content " + content.string() +
                          " --data " + (data / "d").string());
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_NE(r.output.find(" depth=3 \"V9.9.9_pt_DEV_Standard\""), std::string::npos) << r.output;
}

// A host text table with a repeated key fails the scripts' lookup with an error naming the file
// and the line (not an empty text); a table in order answers.
TEST_F(PlayerRun, ABrokenTextTableFailsTheScriptsLookup) {
  fs::path app = Package("app");
  std::ofstream(app / "StreamingAssets/CSLanguage/CSLocalizable_ES.txt", std::ios::trunc)
      << "Retry = \"Reintentar\"\nRetry = \"Otra vez\"\n";
  fs::path content = Content("content", R"(function Main()
  local ok, err = pcall(MultiLanguageUtil.GetCSLocalizableText, 'es', 'Retry', true)
  Logger.Log('es: ' .. tostring(ok) .. ' ' .. tostring(err))
  Logger.Log('en: ' .. MultiLanguageUtil.GetCSLocalizableText('en', 'Retry', true))
  engine.Application.Quit()
end
)");
  PlayerResult r = Player("--seconds 30 --app " + app.string() + " --content " + content.string() + " --data " +
                          (data / "d").string());
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_NE(r.output.find("es: false"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("CSLocalizable_ES.txt:2: key Retry repeated"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("en: Retry"), std::string::npos) << r.output;
}

// A run that ended because the game could not be started exits 3, so scripts and CI can tell;
// answering the failure's dialog (here: cancel) does not turn it into a success.
TEST_F(PlayerRun, ARunThatCouldNotStartTheGameExitsThree) {
  const int port = UnusedLoopbackPort();
  ASSERT_GT(port, 0);
  // The release path (start-up, then the hot update) against an update server that is not there;
  // the local hot-fix switch keeps the log on. Every host the run asks is on loopback.
  fs::path offline = Package("offline", [&](nlohmann::json& s) {
    s["debugMode"] = false;
    s["localHotfix"]["enabled"] = true;
    s["localHotfix"]["host"] = "127.0.0.1:" + std::to_string(port);
    s["updateHost"] = "127.0.0.1:" + std::to_string(port);
    s["reachabilityHost"] = "127.0.0.1";
  });
  fs::path broken = Content("broken", "function Main(\n  this is not Lua\n");
  struct Case {
    const char* what;
    std::string args;
    const char* failure;  // the dialog the run shows (and that --auto-dialog cancels)
  } cases[] = {
      // cancelling the network error opens the detection view, which stays until the time is up
      {"the update server does not answer", "--seconds 10 --app " + offline.string(), "Tips dialog: id=netError"},
      {"Main.lua does not compile", "--seconds 20 --content " + broken.string(), "Tips dialog: id=InitFaild"},
  };
  int n = 0;
  for (auto& c : cases) {
    PlayerResult r = Player(c.args + " --auto-dialog cancel --data " + (data / std::to_string(n++)).string());
    EXPECT_NE(r.output.find(c.failure), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_EQ(r.exit, 3) << c.what << "\n" << r.output;
  }
}

TEST_F(PlayerRun, ALoosenedKeyFileIsClosedAgainAtStart) {
  fs::create_directories(data / "keys");
  std::ofstream(data / "keys/prefs.key", std::ios::binary) << std::string(32, 'k');
  ASSERT_EQ(::chmod((data / "keys/prefs.key").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((data / "keys").c_str(), 0755), 0);
  PlayerResult r = Player("--frames 1 --data " + data.string());
  ASSERT_EQ(r.exit, 0) << r.output;
  struct stat st {};
  ASSERT_EQ(::stat((data / "keys/prefs.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((data / "keys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadText(data / "keys/prefs.key"), std::string(32, 'k')) << "a sound key is kept";
}

// A package of the build's settings whose first scene is a small screen: a root with its camera,
// a clipping window with a title, a hidden icon, a grid that lays out two rows and a label that a
// tween moves and fades during the run.
TEST_F(PlayerRun, DumpUiPrintsTheLiveTreeAtQuit) {
  fs::path app = data / "app";
  fs::create_directories(app / "Scenes");
  fs::copy_file(fs::path(PC_SOURCE_DIR) / "package" / "player.json", app / "player.json");
  std::string settings;
  {
    std::ifstream in(app / "player.json");
    settings.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t at = settings.find("\"firstScene\": \"Splash\"");
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, std::string("\"firstScene\": \"Splash\"").size(), "\"firstScene\": \"Menu\"");
  std::ofstream(app / "player.json") << settings;
  std::ofstream(app / "Scenes" / "Menu.scene.json") << R"({"name": "Menu", "objects": [
    {"name": "UI Root", "components": [{"type": "UIRoot"}], "children": [
      {"name": "Camera", "components": [{"type": "UICamera"}]},
      {"name": "Window", "components": [{"type": "UIPanel", "fields": {
          "depth": 1, "clipping": "SoftClip", "baseClipRegion": [0, 0, 400, 300]}}], "children": [
        {"name": "Title", "position": [0, 120, 0], "components": [{"type": "UILabel", "fields": {
            "text": "Lobby", "width": 200, "height": 30, "depth": 2}}]},
        {"name": "Icon", "active": false, "components": [{"type": "UISprite", "fields": {
            "spriteName": "star", "width": 32, "height": 32}}]},
        {"name": "Rows", "components": [{"type": "UIGrid", "fields": {
            "arrangement": "Vertical", "cellHeight": 40}}], "children": [
          {"name": "Row1", "position": [9, 9, 0]}, {"name": "Row2", "position": [9, 9, 0]}]},
        {"name": "Toast", "components": [
          {"type": "UILabel", "fields": {"text": "Welcome", "width": 100, "height": 20}},
          {"type": "TweenPosition", "fields": {"from": [0, 0, 0], "to": [0, -100, 0], "duration": 0.5}},
          {"type": "TweenAlpha", "fields": {"from": 1, "to": 0.5, "duration": 0.5}}]}
      ]}
    ]}
  ]})";
  PlayerResult r = Player("--seconds 1 --step 0.05 --dump-ui --app " + app.string() + " --data " + (data / "d").string());
  ASSERT_EQ(r.exit, 0) << r.output;
  size_t tree = r.output.find("UI tree at quit:\n");
  ASSERT_NE(tree, std::string::npos) << r.output;
  const char* lines[] = {
      "\nUI Root @(0,0,0) | UIRoot\n",
      "\n  Camera @(0,0,0) | UICamera\n",
      "\n  Window @(0,0,0) | UIPanel depth=1 clip=(0,0,400,300)\n",
      "\n    Title @(0,120,0) | UILabel 200x30 depth=2 \"Lobby\"\n",
      "\n    Icon (inactive) @(0,0,0) | UISprite 32x32 depth=0 sprite=\"star\"\n",
      "\n    Rows @(0,0,0) | UIGrid disabled\n",
      "\n      Row1 @(0,0,0)\n",
      "\n      Row2 @(0,-40,0)\n",
      "\n    Toast @(0,-100,0) | UILabel 100x20 depth=0 \"Welcome\" alpha=0.5 | TweenPosition disabled | TweenAlpha "
      "disabled\n",
  };
  for (const char* line : lines)
    EXPECT_NE(r.output.find(line, tree + 16), std::string::npos) << "missing: " << line << "\n" << r.output.substr(tree);
}

TEST(PlayerOptionsParse, ValuesAndDefaults) {
  const char* argv[] = {"pokerclient", "--frames", "10", "--fps", "60", "--auto-dialog", "cancel", "--log-level", "warning"};
  PlayerOptions o;
  std::string error;
  ASSERT_TRUE(ParsePlayerOptions(9, const_cast<char**>(argv), o, error)) << error;
  EXPECT_EQ(o.frames, 10);
  EXPECT_EQ(o.fps, 60);
  EXPECT_EQ(o.autoDialog, TipsManager::AutoAnswer::Cancel);
  EXPECT_EQ(o.loggerLevel, LogLevel::WarningLevel);
  EXPECT_TRUE(fs::exists(fs::path(o.appDir) / "player.json")) << "the default package is the build's";
}

TEST_F(PlayerRun, DevicesArePickedByNameAndABadNameOrFileIsRefused) {
  fs::create_directories(data);
  std::string wav = (data / "voice.wav").string();
  std::ofstream(wav, std::ios::binary) << engine::AudioClip::Create("voice", 800, 1, 8000)->EncodeWav();
  PlayerResult ok = Player("--frames 3 --step 0.05 --audio null --renderer null --microphone wav:" + wav +
                           " --data " + (data / "d").string());
  EXPECT_EQ(ok.exit, 0) << ok.output;

  struct Case {
    std::string args;
    std::string text;
  } cases[] = {
      {"--audio loud", kAudioNames " not 'loud'"},
      {"--renderer gl", "--renderer takes null, soft or sdl, not 'gl'"},
      {"--microphone mic0", kMicrophoneNames " not 'mic0'"},
      {"--microphone wav:", kMicrophoneNames " not 'wav:'"},
      {"--audio", "--audio needs a value"},
      {"--microphone wav:" + (data / "missing.wav").string(), "cannot read the microphone's WAV file"},
  };
  for (auto& c : cases) {
    PlayerResult r = Player("--data " + (data / "d").string() + " " + c.args);
    EXPECT_EQ(r.exit, 2) << c.args;
    EXPECT_NE(r.output.find(c.text), std::string::npos) << c.args << ": " << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << ": " << r.output;
  }
}

TEST(PlayerOptionsParse, DeviceBackendsDefaultToNull) {
  const char* plain[] = {"pokerclient"};
  PlayerOptions o;
  std::string error;
  ASSERT_TRUE(ParsePlayerOptions(1, const_cast<char**>(plain), o, error)) << error;
  EXPECT_EQ(o.audio, "null");
  EXPECT_EQ(o.renderer, "null");
  EXPECT_EQ(o.microphone, "null");
  const char* chosen[] = {"pokerclient", "--microphone", "wav:/tmp/a.wav", "--renderer", "null"};
  ASSERT_TRUE(ParsePlayerOptions(5, const_cast<char**>(chosen), o, error)) << error;
  EXPECT_EQ(o.microphone, "wav:/tmp/a.wav");
}

// The player's devices in this process: made from the options, presented to by the frame loop,
// and the UI's draw list handed to the render device only when it asks for it.
class PlayerDevicesInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::ResetWorld();
    engine::Time::UseManualClock(1.0 / 30);
    engine::ui::RegisterComponents();
  }
  void TearDown() override {
    ClosePlayerDevices();
    engine::Player::ResetWorld();
  }
};

TEST_F(PlayerDevicesInProcess, TheChosenDevicesAreOpenAndTheRendererSeesTheVisibleWidgets) {
  PlayerOptions opt;
  std::string error;
  ASSERT_TRUE(InstallPlayerDevices(opt, "Cards", error)) << error;
  EXPECT_TRUE(engine::media::audioDevice().isOpen());
  EXPECT_EQ(engine::media::microphone().name(), "null");
  ASSERT_TRUE(engine::render::hasRenderDevice());
  auto* screen = dynamic_cast<engine::render::NullRenderDevice*>(&engine::render::renderDevice());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isOpen());
  EXPECT_EQ(screen->settings().title, "Cards");
  EXPECT_EQ(screen->settings().width, engine::Screen::width);
  EXPECT_EQ(screen->settings().height, engine::Screen::height);

  engine::GameObject* window = engine::GameObject::Create("Window");
  auto* panel = window->AddComponent<engine::ui::Panel>();
  int built = 0;
  panel->onGeometryUpdated.Add([&] { ++built; });
  for (const char* name : {"Title", "Faded", "Footer"}) {
    auto* label = engine::GameObject::Create(name, window->transform())->AddComponent<engine::ui::Label>();
    label->SetDimensions(100, 20);
    label->set_text(name);
    if (std::string(name) == "Faded") label->set_alpha(0);
  }
  engine::Player::RunFrame();
  engine::Player::RunFrame();
  EXPECT_EQ(screen->frames(), 2);
  EXPECT_EQ(built, 0) << "a headless frame builds no draw list";

  screen->set_wantsDrawList(true);
  engine::Player::RunFrame();
  EXPECT_EQ(built, 1);
  EXPECT_EQ(screen->lastDrawListSize(), 2) << "the visible widgets: the faded one is left out";

  ClosePlayerDevices();
  EXPECT_FALSE(engine::render::hasRenderDevice());
  EXPECT_FALSE(screen == &engine::render::renderDevice());
}

TEST_F(PlayerDevicesInProcess, AnUnknownBackendLeavesTheBuiltInDevices) {
  PlayerOptions opt;
  opt.renderer = "gl";
  std::string error;
  EXPECT_FALSE(InstallPlayerDevices(opt, "Cards", error));
  EXPECT_EQ(error, "unknown renderer 'gl' (known: null, soft, sdl)");
  EXPECT_FALSE(engine::render::hasRenderDevice());
  opt.renderer = "null";
  opt.audio = "loud";
  EXPECT_FALSE(InstallPlayerDevices(opt, "Cards", error));
  EXPECT_EQ(error, "unknown audio output 'loud' (known: " kKnownAudio ")");
}

}  // namespace
