#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
