// Downloads of published bundles from nginx on loopback: the library (8 at once, every file
// checked by MD5 and renamed into place) against `curl --parallel --parallel-max 8` fetching the
// same URLs to disk, in the same run. Two sets: 200 files of 64 KB with 4 of 16 MB, and 2,000
// files of 4 to 32 KB; the goal for both is curl's time / ours >= 1.2 with the frame loop at the
// app's frame rate (30), as players run it. Each round runs ours at that rate, ours uncapped and
// curl (the order turns each round), each into a fresh folder; the medians count, the best
// times are printed beside them. Two figures per side: the bundles alone (the version check and
// lists already done), and the whole update as a player sees it (version check, lists,
// bundles, each phase waited for by a task as the player's update driver does) against one curl
// run fetching the version list, the manifests and the bundles.
//
//   bench_bundle_transfer [--rounds N] [--set 1|2] [--only ours|curl] [--fps N]
//
// --set runs one set; --only skips the other side (for profiling one of them); --fps sets the
// capped rate (default 30; 0 runs only uncapped).
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bundlekit/Library.h"
#include "engine/core/Application.h"
#include "engine/core/Player.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"
#include "tools/publish/Publisher.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Set {
  const char* name;
  std::vector<std::size_t> sizes;
  double goal;  // curl's time / ours at least
};

std::string Noise(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    std::uint32_t v = rng();
    std::memcpy(&s[i], &v, 4);
  }
  return s;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

int Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct OursTimes {
  double bundles = -1, whole = -1;  // -1: failed
  double check = 0, lists = 0;      // the first two phases of the whole update
};

// The update as the player's driver runs it: a task that waits for each phase with WaitUntil
// (checked once a frame, in the frame's task pass) and starts the next one from there.
engine::Task Update(bundlekit::Library& lib, OursTimes& out, bool& ended) {
  auto whole = Clock::now();
  auto check = lib.CheckVersion();
  engine::WaitUntil checked([check] { return check->isDone(); });
  co_await checked;
  out.check = Seconds(whole);
  if (check->ok()) {
    auto lists = check->StartTransfer();
    engine::WaitUntil listed([lists] { return lists->isDone(); });
    co_await listed;
    out.lists = Seconds(whole) - out.check;
    if (lists->status() == bundlekit::TransferStatus::Success) {
      auto start = Clock::now();
      auto t = lib.Download(lib.MeasureGroups({"All"}));
      engine::WaitUntil fetched([t] { return t->isDone(); });
      co_await fetched;
      if (t->status() == bundlekit::TransferStatus::Success) {
        out.bundles = Seconds(start);
        out.whole = Seconds(whole);
      } else {
        std::fprintf(stderr, "transfer failed: %s\n", t->error().c_str());
      }
    }
  }
  ended = true;
}

// One timed update by the library into a fresh data folder at `fps` (0: uncapped).
OursTimes Ours(const std::string& url, const std::string& dataDir, int fps) {
  engine::Application::set_targetFrameRate(fps > 0 ? fps : -1);
  auto& lib = bundlekit::Library::Get();
  bundlekit::Settings s;
  s.downloadUrl = url;
  s.dataPath = dataDir;
  s.logging = false;
  lib.Configure(s);
  OursTimes out;
  bool ended = false;
  auto task = engine::Tasks::Start(Update(lib, out, ended), nullptr, "bench.update");
  auto deadline = Clock::now() + std::chrono::minutes(2);
  while (!ended && Clock::now() < deadline) engine::Player::RunFrame();
  task.Stop();
  lib.Configure({});
  return out;
}

double Curl(const std::vector<std::string>& urls, const std::string& dir) {
  std::string config = dir + "/curl.cfg";
  {
    std::ofstream out(config);
    for (std::size_t i = 0; i < urls.size(); ++i)
      out << "url = \"" << urls[i] << "\"\noutput = \"" << dir << "/f" << i << "\"\n";
  }
  auto start = Clock::now();
  int rc = Run({"curl", "--silent", "--no-progress-meter", "--fail", "--parallel", "--parallel-max", "8", "--config", config});
  double secs = Seconds(start);
  return rc == 0 ? secs : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7, onlySet = 0, fps = 30;
  bool runOurs = true, runCurl = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--set" && i + 1 < argc) {
      onlySet = std::atoi(argv[++i]);
    } else if (a == "--fps" && i + 1 < argc) {
      fps = std::max(0, std::atoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      std::string side = argv[++i];
      runOurs = side == "ours";
      runCurl = side == "curl";
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--set 1|2] [--only ours|curl] [--fps N]\n", argv[0]);
      return 2;
    }
  }
  engine::Time::SetClock(nullptr);
  std::mt19937 rng(7);
  std::vector<Set> sets;
  {
    Set a{"200 x 64 KB + 4 x 16 MB", {}, 1.2};
    for (int i = 0; i < 200; ++i) a.sizes.push_back(64 << 10);
    for (int i = 0; i < 4; ++i) a.sizes.push_back(16 << 20);
    Set b{"2000 x 4-32 KB", {}, 1.2};
    std::uniform_int_distribution<std::size_t> small(4 << 10, 32 << 10);
    for (int i = 0; i < 2000; ++i) b.sizes.push_back(small(rng));
    sets.push_back(std::move(a));
    sets.push_back(std::move(b));
  }
  bool allMet = true;
  for (std::size_t si = 0; si < sets.size(); ++si) {
    auto& set = sets[si];
    if (onlySet != 0 && onlySet != static_cast<int>(si) + 1) continue;
    testsupport::TempDir content("pc-bench-content");
    content.Write("Assets/Arts/Config/Runtime/GroupInfoConfig.asset",
                  R"({"allGroup": [{"GroupName": "All", "Paths": ["Assets/Pack/"]}]})");
    char name[64];
    for (std::size_t i = 0; i < set.sizes.size(); ++i) {
      std::snprintf(name, sizeof name, "Assets/Pack/B%04zu/data.bin", i);
      content.Write(name, Noise(rng, set.sizes[i]));
    }
    testsupport::NginxServer nginx;
    publish::Options o;
    o.contentDir = content.path();
    o.outDir = nginx.root() / "cdn";
    auto r = publish::Publish(o);
    if (!r.ok) {
      std::fprintf(stderr, "publish: %s\n", r.error.c_str());
      return 1;
    }
    if (!nginx.Start()) {
      std::fprintf(stderr, "nginx: %s\n", nginx.lastError().c_str());
      return 1;
    }
    std::vector<std::string> urls;
    std::uint64_t bytes = 0;
    for (auto& e : fs::recursive_directory_iterator(nginx.root() / "cdn/Android/bundles"))
      if (e.is_regular_file()) {
        urls.push_back(nginx.Url("/cdn/Android/bundles/" +
                                 fs::relative(e.path(), nginx.root() / "cdn/Android/bundles").string()));
        bytes += e.file_size();
      }
    // The whole update for curl: the version list and the manifests, then the same bundles.
    std::vector<std::string> wholeUrls{nginx.Url("/cdn/Android/versions.json")};
    for (auto& e : fs::directory_iterator(nginx.root() / "cdn/Android/manifests"))
      wholeUrls.push_back(nginx.Url("/cdn/Android/manifests/" + e.path().filename().string()));
    wholeUrls.insert(wholeUrls.end(), urls.begin(), urls.end());
    // [0]: ours at fps, [1]: ours uncapped; curl bundles, curl whole.
    std::vector<double> oursB[2], oursW[2], oursC[2], oursL[2], curlB, curlW;
    for (int round = 0; round < rounds; ++round) {
      auto runOurs1 = [&](int k) {
        if (!runOurs || (k == 0 && fps == 0)) return true;
        testsupport::TempDir dir("pc-bench-ours");
        auto t = Ours(nginx.Url("/cdn"), dir.path(), k == 0 ? fps : 0);
        if (t.bundles < 0) return false;
        oursB[k].push_back(t.bundles);
        oursW[k].push_back(t.whole);
        oursC[k].push_back(t.check);
        oursL[k].push_back(t.lists);
        return true;
      };
      auto runCurl1 = [&] {
        if (!runCurl) return true;
        testsupport::TempDir a("pc-bench-curl"), b("pc-bench-curl");
        double x = Curl(urls, a.path()), y = Curl(wholeUrls, b.path());
        if (x < 0 || y < 0) return false;
        curlB.push_back(x);
        curlW.push_back(y);
        return true;
      };
      bool ok = true;
      switch (round % 3) {  // each side goes first in turn
        case 0: ok = runOurs1(0) && runOurs1(1) && runCurl1(); break;
        case 1: ok = runCurl1() && runOurs1(0) && runOurs1(1); break;
        default: ok = runOurs1(1) && runCurl1() && runOurs1(0); break;
      }
      if (!ok) {
        std::fprintf(stderr, "a download failed\n");
        return 1;
      }
    }
    double mb = static_cast<double>(bytes) / 1048576.0;
    auto best = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
    std::printf("%s: %zu files, %.1f MB, %d rounds (medians; best in brackets)\n", set.name, urls.size(), mb, rounds);
    if (runCurl)
      std::printf("  curl --parallel:            bundles %.3f s (%.3f), whole update %.3f s (%.3f)\n", Median(curlB),
                  best(curlB), Median(curlW), best(curlW));
    for (int k = 0; k < 2 && runOurs; ++k) {
      if (oursB[k].empty()) continue;
      double b = Median(oursB[k]), w = Median(oursW[k]);
      char label[32];
      if (k == 0) std::snprintf(label, sizeof label, "at %d fps", fps);
      else std::snprintf(label, sizeof label, "uncapped");
      std::printf("  bundlekit %-17s bundles %.3f s (%.3f, %.0f MB/s), whole update %.3f s (%.3f)", label, b,
                  best(oursB[k]), mb / b, w, best(oursW[k]));
      if (runCurl) {
        double rb = Median(curlB) / b, rw = Median(curlW) / w;
        // Both the bundles and the whole update are held to the goal.
        bool metB = rb >= set.goal, metW = rw >= set.goal;
        if (k == 0) allMet = allMet && metB && metW;
        std::printf(": curl / ours %.2f, whole %.2f", rb, rw);
        if (k == 0)
          std::printf(" (goal >= %.1f: bundles %s, whole %s)", set.goal, metB ? "met" : "MISSED", metW ? "met" : "MISSED");
      }
      std::printf("\n");
    }
    // What the frame rate alone costs: the main thread sees a phase end at the first frame after
    // it, so each phase of the uncapped run rounds up to whole frames (less the few milliseconds
    // into its frame at which the phase was started).
    if (runOurs && fps > 0 && !oursB[1].empty()) {
      auto frames = [&](double t) { return std::ceil(t * fps - 1e-9) / fps; };
      double c = Median(oursC[1]), l = Median(oursL[1]), b = Median(oursB[1]);
      std::printf("  frame bound at %d fps: version list %.3f s, lists %.3f s, bundles %.3f s uncapped -> in whole frames: "
                  "bundles %.3f s, whole %.3f s\n", fps, c, l, b, frames(b), frames(c) + frames(l) + frames(b));
    }
  }
  return allMet ? 0 : 3;
}
