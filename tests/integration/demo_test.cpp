// The demo end to end: scripts/demo publishes the sample, starts nginx and the game server, and
// runs the player against them. One bounded run; the tests read its log and its summary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

struct DemoRun {
  int status = -1;
  std::string output;  // the demo's own lines and its summary
  std::string log;     // the player's log
  std::vector<int> pids;
};

const DemoRun& Demo() {
  static const DemoRun run = [] {
    DemoRun r;
    TempDir dir("pc-demo-test");
    const std::string cmd = std::string("PC_BUILD_DIR='") + PC_BINARY_DIR + "' PC_DEMO_NO_BUILD=1 PC_DEMO_QUIET=1" +
                            " PC_DEMO_LOG='" + (dir / "client.log") + "' PC_DEMO_PIDS='" + (dir / "pids") + "'" +
                            // A Spanish desktop: the player's language is es, one of the package's languages.
                            " env -u LC_ALL -u LC_MESSAGES LANG=es_ES.UTF-8" + " timeout -k 10 150 '" +
                            PC_SOURCE_DIR + "/scripts/demo' --seconds 15 --dump-ui > '" +
                            (dir / "out") + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.output = ReadFile(dir / "out");
    r.log = ReadFile(dir / "client.log");
    std::istringstream pids(ReadFile(dir / "pids"));
    for (int pid; pids >> pid;) r.pids.push_back(pid);
    return r;
  }();
  return run;
}

// Where `text` first appears in the log, or npos.
std::size_t At(const std::string& text) { return Demo().log.find(text); }

int Count(const std::string& pattern) {
  const std::regex re(pattern);
  const std::string& log = Demo().log;
  return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator()));
}

}  // namespace

TEST(ScriptsDemo, RunsAndQuitsCleanly) {
  EXPECT_EQ(Demo().status, 0) << Demo().output;
  EXPECT_NE(Demo().output.find("player exit status: 0"), std::string::npos) << Demo().output;
  // The scripts started, heard the net bridge come up and the trip to the background and back.
  EXPECT_EQ(Count(R"(\[sample\] Main: the sample game starts)"), 1) << Demo().log;
  EXPECT_EQ(Count(R"(\[sample\] net bridge started)"), 1);
  EXPECT_EQ(Count(R"(\[sample\] host event 60004 \(app paused\))"), 1);
  EXPECT_EQ(Count(R"(\[sample\] host event 60003 \(app resumed\))"), 1);
  EXPECT_LT(At("host event 60004"), At("host event 60003"));
}

TEST(ScriptsDemo, BootsThroughTheHotUpdateIntoTheGame) {
  // Start-up, update and run states, in this order, and the scripts only after the run state.
  // The lobby is relabelled from the downloaded label file of the player's language as it opens.
  const std::vector<std::string> milestones = {"Enter state AppStartup", "Enter state AppUpdate", "Enter state AppRun",
                                               "[sample] Main: the sample game starts", "[sample] lobby opened",
                                               "[sample] lobby language es: title \"Sala de muestra\""};
  std::size_t last = 0;
  for (const auto& m : milestones) {
    SCOPED_TRACE(m);
    const std::size_t at = At(m);
    ASSERT_NE(at, std::string::npos) << Demo().log;
    EXPECT_GE(at, last);
    last = at;
  }
  // The update fetched the record and the published files from nginx, and installed the bundles.
  // (nginx's access lines in the summary: path, status, bytes; then the installed files.)
  for (const char* line : {R"(/hotupdate/HotUpdate\.txt 200 [1-9])", R"(/Android/versions\.json 200 [1-9])",
                           R"(/Android/bundles/scripts_lua\.zip@[0-9a-f]{32} 200 [1-9])",
                           R"(/Android/bundles/arts/lobby\.zip@[0-9a-f]{32} 200 [1-9])",
                           R"(files/scripts_lua\.zip@[0-9a-f]{32} [1-9][0-9]* bytes)",
                           R"(files/arts/lobby\.zip@[0-9a-f]{32} [1-9][0-9]* bytes)"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(std::regex_search(Demo().output, std::regex(line))) << Demo().output;
  }
  // The hot update names what it fetches with its size; the group nobody asked for stays away.
  EXPECT_GE(Count(R"(I scripts_lua\.zip [0-9.]+KB)"), 1) << Demo().log;
  EXPECT_NE(Demo().output.find(
                R"(lobby (relabelled in the player's language): lobby language es: title "Sala de muestra")"),
            std::string::npos)
      << Demo().output;
  EXPECT_EQ(Demo().output.find("table.zip"), std::string::npos);
}

TEST(ScriptsDemo, TheSampleTalksToBothServers) {
  EXPECT_EQ(Count(R"(\[sample\] .* raised: )"), 0) << Demo().log;
  EXPECT_EQ(Count(R"(\(Logger is not reachable)"), 0);
  EXPECT_EQ(Count(R"(\[sample\] lobby opened: LobbyPanel)"), 1);
  // Raised at start-up (once per step that reads the download state again), before the scripts
  // run: it waits for them, then reaches the id they registered.
  EXPECT_GE(Count(R"(\[sample\] native event DownloadInitFinish: \{"Method":"DownloadInitFinish"\})"), 1) << Demo().log;
  EXPECT_EQ(Count(R"(\[sample\] schema loaded: [1-9][0-9]* bytes)"), 1);
  EXPECT_EQ(Count(R"(\[sample\] login ok: uid=[0-9]+ nickname=demo server_time=[0-9]+)"), 1);
  // 15 s with a heartbeat every 3 s from the log-in on, and the app a second in the background half-way.
  EXPECT_GE(Count(R"(\[sample\] heartbeat [0-9]+: server_time=[0-9]+ rtt=[0-9]+ms)"), 3);
  EXPECT_EQ(Count(R"(\[sample\] http notice: [0-9]+ bytes: Tonight: double chips)"), 1);
  EXPECT_EQ(Count(R"(\[sample\] http failed: notice-missing: .*404)"), 1);
  EXPECT_EQ(Count(R"(\[sample\] host event 60002)"), 0);  // the connection held
  EXPECT_LT(At("[sample] login ok"), At("[sample] heartbeat 1:"));
  // The lobby's labels at quit (the player's UI dump): the title in the player's language, the log-in,
  // the connection and the notice.
  for (const char* label : {R"re(Title @.*UILabel.*"Sala de muestra")re",
                            R"re(Player @.*UILabel.*"demo \([0-9]+\)")re",
                            R"re(Status @.*UILabel.*"Logged in \(back after)re",
                            R"re(Notice @.*UILabel.*"Tonight: double chips)re"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(Count(label), 1);
  }
  // The lobby closed the start-up's loading screen when it opened: it is no longer drawn over it.
  EXPECT_EQ(Count(R"(\n *Loading @)"), 0) << Demo().log;
  EXPECT_EQ(Count(R"(\n *LobbyPanel @)"), 1) << Demo().log;
}

// After the log-in the sample opens its slots screen and spins once: the game server answers the
// spin, the three reels land on its nine symbols, and the landing is logged once.
TEST(ScriptsDemo, TheSampleSpinsTheSlotsOnceOnTheServersResult) {
  EXPECT_EQ(Count(R"(\[sample\] slots opened: 3 reels of 3 rows)"), 1) << Demo().log;
  EXPECT_EQ(Count(R"(\[sample\] slots result from the server: (\w+,){8}\w+ \(win [0-9]+\))"), 1) << Demo().log;
  const std::string symbol = "(Cherry|Bell|Seven|Bar|Lemon)";
  const std::string reel = symbol + "," + symbol + "," + symbol;
  EXPECT_EQ(Count(R"(\[sample\] slots landed: )" + reel + " \\| " + reel + " \\| " + reel +
                  R"( \(bottom row first; matches the result; win [0-9]+\))"),
            1)
      << Demo().log;
  EXPECT_LT(At("[sample] login ok"), At("[sample] slots result from the server"));
  EXPECT_EQ(Count(R"(\(Slots(Reel|Controller)\.)"), 0) << "no refusal or warning of the machine";
  EXPECT_NE(Demo().output.find("slots (one spin): slots landed: "), std::string::npos) << Demo().output;
  // The screen covered the lobby while it showed; a second after the landing the lobby is back.
  EXPECT_EQ(Count(R"(\[sample\] slots closed: back to the lobby)"), 1) << Demo().log;
  EXPECT_LT(At("[sample] slots landed"), At("[sample] slots closed"));
}

TEST(ScriptsDemo, StopsEveryProcessItStarted) {
  ASSERT_GE(Demo().pids.size(), 3u) << Demo().output;  // game server, nginx, player
  for (int pid : Demo().pids) {
    SCOPED_TRACE(pid);
    EXPECT_NE(::kill(pid, 0), 0);
  }
}
