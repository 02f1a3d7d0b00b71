// The cost of an idle frame at the app's frame rate (30), in real time: the player runs a small
// game (a label and an empty per-frame update) from a development folder, and the CPU time its
// main thread uses per frame is read from the kernel's scheduler statistics while it runs. The
// peer is a bare loop in this process that does nothing but sleep to the same frame rate: what
// sleeping and waking up costs on this machine. Ours beyond that is the frame's own work.
// Rounds alternate the two; figures are medians. Goal: own work below 20 us per frame.
// A second row runs both at 500 fps: the same frame's work with the caches still warm from the
// frame before, which shows how much of the 30 fps figure is the cost of waking up cold.
// Most of that cold cost is fetching the frame's code again: the player's own per-frame functions
// are laid out together at link time (app/frame-order.txt, made with frame-order-from-callgrind
// beside this file; check-frame-order keeps its names current).
//
//   bench_idle_frame [--rounds N] [--seconds S]   (S seconds measured per round)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Process.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFps = 30;
constexpr int kWarmFps = 500;

// Nanoseconds the thread has run on a CPU (the first field of its schedstat).
long long RunNs(const std::string& schedstat) {
  std::ifstream f(schedstat);
  long long ns = -1;
  f >> ns;
  return ns;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// CPU microseconds per frame of a loop that only sleeps to the frame rate, for `seconds`.
double BareLoop(double seconds, int fps) {
  const int frames = static_cast<int>(seconds * fps);
  auto next = std::chrono::steady_clock::now();
  const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
  const long long before = RunNs("/proc/thread-self/schedstat");
  for (int i = 0; i < frames; ++i) {
    next += step;
    std::this_thread::sleep_until(next);
  }
  return (RunNs("/proc/thread-self/schedstat") - before) / 1e3 / frames;
}

// CPU microseconds per frame of the player's main thread over `seconds`, once it has started.
double Player(const fs::path& dir, double seconds, int fps) {
  const fs::path data = dir / "data";
  fs::remove_all(data);
  fs::create_directories(data);
  const double settle = 3.0;  // start-up and the first scene are over by then
  const std::vector<std::string> args = {PC_PLAYER, "--app", PC_PACKAGE_DIR, "--data", data.string(),
                                         "--content", (dir / "game").string(), "--fps", std::to_string(fps),
                                         "--seconds", std::to_string(settle + seconds + 2), "--no-watch",
                                         "--log-level", "error"};
  const int devnull = ::open("/dev/null", O_WRONLY);
  const pid_t pid = testsupport::SpawnTiedToTest(args, devnull);
  ::close(devnull);
  if (pid < 0) throw std::runtime_error("cannot start the player");
  const std::string stat = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
  std::this_thread::sleep_for(std::chrono::duration<double>(settle));
  const long long before = RunNs(stat);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long long after = RunNs(stat);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (before < 0 || after < before) throw std::runtime_error("the player ended early");
  return (after - before) / 1e3 / (elapsed * fps);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  double seconds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(0.5, std::atof(argv[i + 1]));
  }
  char tmpl[] = "/tmp/idle-frame-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  fs::create_directories(dir / "game");
  std::ofstream(dir / "game" / "Main.lua") << "LuaAPI = {}\n"
                                              "function Main()\n"
                                              "  local panel = engine.GameObject.New(\"Hello\")\n"
                                              "  local label = panel:AddComponent(\"UILabel\")\n"
                                              "  label.text = \"Hello, table!\"\n"
                                              "end\n"
                                              "function LuaAPI.GameUpdate(dt) end\n";
  std::vector<double> ours, bare, oursWarm, bareWarm;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2) {
      ours.push_back(Player(dir, seconds, kFps));
      bare.push_back(BareLoop(seconds, kFps));
      oursWarm.push_back(Player(dir, seconds, kWarmFps));
      bareWarm.push_back(BareLoop(seconds, kWarmFps));
    } else {
      bare.push_back(BareLoop(seconds, kFps));
      ours.push_back(Player(dir, seconds, kFps));
      bareWarm.push_back(BareLoop(seconds, kWarmFps));
      oursWarm.push_back(Player(dir, seconds, kWarmFps));
    }
  }
  fs::remove_all(dir);
  const double o = Median(ours), b = Median(bare), ow = Median(oursWarm), bw = Median(bareWarm);
  std::printf("medians of %d interleaved rounds of %.1f s, CPU us per frame\n", rounds, seconds);
  std::printf("%-40s player %7.1f  bare sleeping loop %7.1f  own work %7.1f (goal < 20: %s)\n",
              "idle frame, main thread, 30 fps", o, b, o - b, o - b < 20 ? "met" : "NOT met");
  std::printf("%-40s player %7.1f  bare sleeping loop %7.1f  own work %7.1f (for reference)\n",
              "the same, 500 fps (caches warm)", ow, bw, ow - bw);
  // Whether the frame's code layout still names the player's functions (a stale name loses its place).
  std::fflush(stdout);
  const std::string check = std::string("'") + PC_SOURCE_DIR + "/bench/idle_frame/check-frame-order' '" + PC_PLAYER +
                            "' '" + PC_SOURCE_DIR + "/app/frame-order.txt'";
  if (std::system(check.c_str()) == 0) std::printf("frame layout (app/frame-order.txt): every name is placed\n");
  return 0;
}
