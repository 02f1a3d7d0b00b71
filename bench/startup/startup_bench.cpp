// Process start to the scripts' Main in a development run (`--content sample --quick-start`): the
// time from starting the player until its log shows the sample's "Main:" line, for the first
// start of an install (an empty data folder: the language files are copied and the store is made)
// and for a later start (the data folder of the run before). The peer is the floor: the same
// program started with --help, which loads and links it and exits. A last row, for reference, is a
// later start without --quick-start (the splash's hold and the app's frame rate, as released).
// Rounds interleave the four;
// figures are medians. Goal: Main within 100 ms of the start in development runs.
//
//   bench_startup [--rounds N]
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
constexpr double kGoalMs = 100;
constexpr double kBoundSeconds = 20;  // one start that takes longer is a failure, not a figure

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Starts the player and returns the milliseconds until its output shows `marker` (or until it
// exits, for an empty marker). The player is stopped once the marker is seen.
double TimeStart(const std::vector<std::string>& args, const std::string& marker) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const double start = Now();
  pid_t pid = testsupport::SpawnTiedToTest(args, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  std::string seen;
  double at = -1;
  char buf[4096];
  while (Now() - start < kBoundSeconds) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the player closed its output: it ended
    seen.append(buf, static_cast<size_t>(n));
    if (!marker.empty() && seen.find(marker) != std::string::npos) {
      at = Now();
      break;
    }
    if (seen.size() > (1u << 20)) seen.erase(0, seen.size() - 4096);
  }
  if (marker.empty()) at = Now();
  kill(pid, SIGKILL);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (at < 0) throw std::runtime_error("the player never printed '" + marker + "'; its output ends:\n" + seen);
  return (at - start) * 1e3;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 11;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
      return 2;
    }
  }
  try {
    testsupport::TempDir later;
    auto run = [](const std::string& data, const char* seconds = "15", bool quick = true) {
      std::vector<std::string> args{PC_PLAYER,   "--data",      data, "--content", PC_SAMPLE_DIR, "--log-level",
                                    "info",      "--seconds",   seconds};
      if (quick) args.push_back("--quick-start");
      return args;
    };
    const std::string marker = "[sample] Main:";
    {
      // A whole short run makes the later start's data folder (the store is saved as it quits).
      TimeStart(run(later.path(), "1"), "");
    }
    std::vector<double> first, again, floor, paced;
    for (int r = 0; r < rounds; ++r) {
      testsupport::TempDir fresh;
      first.push_back(TimeStart(run(fresh.path()), marker));
      again.push_back(TimeStart(run(later.path()), marker));
      floor.push_back(TimeStart({PC_PLAYER, "--help"}, ""));
      paced.push_back(TimeStart(run(later.path(), "15", false), marker));
    }
    const double f = Median(first), a = Median(again), fl = Median(floor);
    std::printf("medians of %d interleaved rounds, ms from process start to Main (--content, --quick-start)\n", rounds);
    std::printf("first start of an install      ours %7.1f  floor (--help) %6.1f  ours / goal %.2f (goal < %.0f ms: %s)\n",
                f, fl, f / kGoalMs, kGoalMs, f < kGoalMs ? "met" : "NOT met");
    std::printf("later start                    ours %7.1f  floor (--help) %6.1f  ours / goal %.2f (goal < %.0f ms: %s)\n",
                a, fl, a / kGoalMs, kGoalMs, a < kGoalMs ? "met" : "NOT met");
    std::printf("later start, release pacing   ours %7.1f  (the splash holds 2 s; for reference)\n", Median(paced));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_startup: %s\n", e.what());
    return 1;
  }
}
