// Comparing two manifests of 50,000 bundles (5% changed, 1% added, 1% removed): the library's
// merge over the sorted lists, and a plain hash-map comparison as the peer; also reading the
// manifest text. The goal: a comparison under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <unordered_map>

#include "bundlekit/Formats.h"
#include "bundlekit/Md5.h"

namespace {

constexpr int kEntries = 50000;

struct Pair {
  bundlekit::Manifest a, b;
  std::string textB;
};

const Pair& Manifests() {
  static Pair p = [] {
    Pair p;
    p.a.name = p.b.name = "big";
    char name[64];
    for (int i = 0; i < kEntries; ++i) {
      std::snprintf(name, sizeof name, "pack/b%06d.zip", i);
      bundlekit::BundleEntry e{name, 4096u + static_cast<unsigned>(i), bundlekit::Md5::Of(name), {}, {"G"},
                               {std::string("Assets/Pack/") + std::to_string(i) + "/x.png"}};
      if (i % 100 != 0) p.a.bundles.push_back(e);  // 1% added in b
      if (i % 20 == 1) e.md5 = bundlekit::Md5::Of(std::string(name) + "v2");  // 5% changed
      if (i % 100 != 2) p.b.bundles.push_back(e);  // 1% removed in b
    }
    p.textB = p.b.Serialize();
    return p;
  }();
  return p;
}

void Ours(benchmark::State& state) {
  auto& p = Manifests();
  for (auto _ : state) {
    auto d = bundlekit::Compare(p.a, p.b);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(Ours)->Unit(benchmark::kMillisecond);

// The peer: index one side by name in a hash map, look the other side up.
void PeerHashMap(benchmark::State& state) {
  auto& p = Manifests();
  for (auto _ : state) {
    std::unordered_map<std::string, const bundlekit::BundleEntry*> index;
    for (auto& e : p.a.bundles) index.emplace(e.name, &e);
    bundlekit::ManifestDiff d;
    for (auto& e : p.b.bundles) {
      auto it = index.find(e.name);
      if (it == index.end()) d.added.push_back(e.name);
      else {
        if (!it->second->SameFile(e)) d.changed.push_back(e.name);
        index.erase(it);
      }
    }
    for (auto& [n, e] : index) d.removed.push_back(n);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(PeerHashMap)->Unit(benchmark::kMillisecond);

void ParseManifest(benchmark::State& state) {
  auto& p = Manifests();
  for (auto _ : state) {
    auto m = bundlekit::Manifest::Parse(p.textB, nullptr);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(ParseManifest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Collect : benchmark::ConsoleReporter {
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (auto& r : runs) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
      ConsoleReporter::ReportRuns(runs);
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.ms.count("Ours") && reporter.ms.count("PeerHashMap")) {
    double ours = reporter.ms["Ours"], peer = reporter.ms["PeerHashMap"];
    std::printf("compare %d entries: ours %.2f ms, hash-map peer %.2f ms, ratio %.2f (goal: ours under 100 ms) %s\n",
                kEntries, ours, peer, ours / peer, ours < 100 ? "met" : "MISSED");
  }
  return 0;
}
