#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/PlayerOptions.h"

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

}  // namespace
