// Downloads of published bundles from nginx on loopback: the library (8 at once, every file
// checked by MD5 and renamed into place) against `curl --parallel --parallel-max 8` fetching the
// same URLs to disk, in the same run. Two sets: 200 files of 64 KB with 4 of 16 MB (goal: no
// slower than curl), and 2,000 files of 4 to 32 KB (goal: within 1.2 times curl). Each side runs
// several times into a fresh folder (the two sides take turns going first); the medians count,
// the best times are printed beside them.
//
//   bench_bundle_transfer [--rounds N] [--set 1|2] [--only ours|curl] [--fps N]
//
// --set runs one set; --only skips the other side (for profiling one of them); --fps caps the
// frame loop as a game's loading screen would (the goals are for the uncapped loop).
//
// The frame loop is pumped without a frame-rate cap, as a loading screen with nothing else to
// draw would; the numbers include the per-frame hand-over of finished files.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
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
  double goal;  // ours / curl at most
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

// One timed download by the library into a fresh data folder; -1 on failure.
double Ours(const std::string& url, const std::string& dataDir) {
  auto& lib = bundlekit::Library::Get();
  bundlekit::Settings s;
  s.downloadUrl = url;
  s.dataPath = dataDir;
  s.logging = false;
  lib.Configure(s);
  auto pump = [](auto done) {
    auto deadline = Clock::now() + std::chrono::minutes(2);
    while (!done() && Clock::now() < deadline) engine::Player::RunFrame();
    return done();
  };
  auto check = lib.CheckVersion();
  if (!pump([&] { return check->isDone(); }) || !check->ok()) return -1;
  auto lists = check->StartTransfer();
  if (!pump([&] { return lists->isDone(); }) || lists->status() != bundlekit::TransferStatus::Success) return -1;
  auto start = Clock::now();
  auto t = lib.Download(lib.MeasureGroups({"All"}));
  if (!pump([&] { return t->isDone(); }) || t->status() != bundlekit::TransferStatus::Success) {
    std::fprintf(stderr, "transfer failed: %s\n", t->error().c_str());
    return -1;
  }
  double secs = Seconds(start);
  lib.Configure({});
  return secs;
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
  int rounds = 7, onlySet = 0;
  bool runOurs = true, runCurl = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--set" && i + 1 < argc) {
      onlySet = std::atoi(argv[++i]);
    } else if (a == "--fps" && i + 1 < argc) {
      engine::Application::set_targetFrameRate(std::atoi(argv[++i]));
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
    Set a{"200 x 64 KB + 4 x 16 MB", {}, 1.0};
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
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
      testsupport::TempDir oursDir("pc-bench-ours"), curlDir("pc-bench-curl");
      double a = 0, b = 0;
      auto runOne = [&](bool mine) {
        if (mine && runOurs) a = Ours(nginx.Url("/cdn"), oursDir.path());
        if (!mine && runCurl) b = Curl(urls, curlDir.path());
      };
      runOne(round % 2 == 0);
      runOne(round % 2 != 0);
      if (a < 0 || b < 0) {
        std::fprintf(stderr, "a download failed (ours %.3f, curl %.3f)\n", a, b);
        return 1;
      }
      if (runOurs) ours.push_back(a);
      if (runCurl) theirs.push_back(b);
    }
    double mb = static_cast<double>(bytes) / 1048576.0;
    double medOurs = Median(ours), medCurl = Median(theirs);
    if (!runOurs || !runCurl) {
      auto& v = runOurs ? ours : theirs;
      std::printf("%-26s %5zu files %8.1f MB: %s median %.3f s, best %.3f s (%d rounds)\n", set.name, urls.size(), mb,
                  runOurs ? "bundlekit" : "curl --parallel", Median(v), *std::min_element(v.begin(), v.end()), rounds);
      continue;
    }
    double ratio = medOurs / medCurl;
    bool met = ratio <= set.goal;
    allMet = allMet && met;
    std::printf("%-26s %5zu files %8.1f MB: bundlekit %.3f s (%.0f MB/s, verified; best %.3f), curl --parallel %.3f s "
                "(best %.3f), median ratio %.2f (goal <= %.1f) %s\n",
                set.name, urls.size(), mb, medOurs, mb / medOurs, *std::min_element(ours.begin(), ours.end()), medCurl,
                *std::min_element(theirs.begin(), theirs.end()), ratio, set.goal, met ? "met" : "MISSED");
  }
  return allMet ? 0 : 3;
}
