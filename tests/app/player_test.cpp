#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

namespace {

struct PlayerResult {
  int exit = -1;
  std::string output;
};

// Runs the player (bounded by `timeout`) and collects stdout and stderr.
PlayerResult Player(const std::string& args) {
  std::string cmd = "timeout 60 " + std::string(PC_PLAYER) + " " + args + " 2>&1";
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

class PlayerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    data = fs::temp_directory_path() / ("player-" + std::to_string(::getpid()));
    fs::remove_all(data);
  }
  void TearDown() override { fs::remove_all(data); }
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

TEST_F(PlayerRun, BadInvocationsPrintOneLineAndFail) {
  struct Case {
    std::string args;
    std::string text;
  } cases[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"--app /nonexistent/pkg", "no app package at /nonexistent/pkg"},
      {"--seconds -1", "--seconds needs a positive number"},
      {"--frames 2 --seconds 1", "exclude each other"},
      {"--auto-dialog maybe", "--auto-dialog takes confirm or cancel"},
      {"--fps", "--fps needs a value"},
      {"--fps 2.5", "--fps needs a positive whole number"},
  };
  for (auto& c : cases) {
    PlayerResult r = Player("--data " + data.string() + " " + c.args);
    EXPECT_EQ(r.exit, 2) << c.args;
    EXPECT_NE(r.output.find(c.text), std::string::npos) << c.args << ": " << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << ": " << r.output;
  }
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
      {"--audio loud", "--audio takes null, not 'loud'"},
      {"--renderer gl", "--renderer takes null, not 'gl'"},
      {"--microphone mic0", "--microphone takes null or wav:FILE, not 'mic0'"},
      {"--microphone wav:", "--microphone takes null or wav:FILE, not 'wav:'"},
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
  EXPECT_EQ(error, "unknown renderer 'gl' (known: null)");
  EXPECT_FALSE(engine::render::hasRenderDevice());
  opt.renderer = "null";
  opt.audio = "loud";
  EXPECT_FALSE(InstallPlayerDevices(opt, "Cards", error));
  EXPECT_EQ(error, "unknown audio output 'loud' (known: null)");
}

}  // namespace
