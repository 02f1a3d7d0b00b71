// Reading and comparing two manifests of 50,000 bundles (5% changed, 1% added, 1% removed), as
// the version check does when a new version is published: both texts parsed, then compared.
// Ours: the library's streaming reader and its merge over the sorted lists. The peer: the
// plain way, a JSON document tree (nlohmann::json) per text, each read into a table, and a
// hash-map comparison. Rounds alternate between the two; medians are printed with the ratio.
// Beside them: the same rounds with the heap trimmed (malloc_trim, untimed) before each, which
// spares one side the other's freed blocks but hands pages back that the next round faults in
// again: it helps on some runs and hurts on others, so the goal is read from the plain rounds.
// `bench_manifest ours [rounds]` runs our rounds alone, for a profiler.
// The goal: ours under 60 ms for both texts and the compare together. Also printed: one parse,
// and what an update does (the installed manifest is already in memory: one parse and the compare).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "bundlekit/Formats.h"
#include "bundlekit/Md5.h"
#include "bundlekit/Signature.h"

namespace {

constexpr int kEntries = 50000;
constexpr int kRounds = 15;
constexpr double kGoalMs = 60;

struct Texts {
  std::string a, b;
};

Texts Make() {
  bundlekit::Manifest a, b;
  a.name = b.name = "big";
  char name[64];
  for (int i = 0; i < kEntries; ++i) {
    std::snprintf(name, sizeof name, "pack/b%06d.zip", i);
    bundlekit::BundleEntry e{name, 4096u + static_cast<unsigned>(i), bundlekit::Md5::Of(name), {}, {"G"},
                             {std::string("Assets/Pack/") + std::to_string(i) + "/x.png"}, bundlekit::Sha256Hex(name)};
    if (i % 100 != 0) a.bundles.push_back(e);  // 1% added in b
    if (i % 20 == 1) {                          // 5% changed
      e.md5 = bundlekit::Md5::Of(std::string(name) + "v2");
      e.sha256 = bundlekit::Sha256Hex(std::string(name) + "v2");
    }
    if (i % 100 != 2) b.bundles.push_back(e);  // 1% removed in b
  }
  return {a.Serialize(), b.Serialize()};
}

bundlekit::ManifestDiff Ours(const Texts& t) {
  auto a = bundlekit::Manifest::Parse(t.a, nullptr);
  auto b = bundlekit::Manifest::Parse(t.b, nullptr);
  if (!a || !b) std::abort();
  return bundlekit::Compare(*a, *b);
}

// The peer: document trees, a table per text, a hash map of one side.
struct PeerEntry {
  std::string name, md5;
  std::uint64_t size = 0;
};
std::vector<PeerEntry> PeerRead(const std::string& text) {
  auto j = nlohmann::json::parse(text);
  std::vector<PeerEntry> out;
  out.reserve(j["bundles"].size());
  for (auto& b : j["bundles"]) out.push_back({b["name"], b["md5"], b["size"]});
  return out;
}
bundlekit::ManifestDiff Peer(const Texts& t) {
  auto a = PeerRead(t.a), b = PeerRead(t.b);
  std::unordered_map<std::string, const PeerEntry*> index;
  index.reserve(a.size());
  for (auto& e : a) index.emplace(e.name, &e);
  bundlekit::ManifestDiff d;
  for (auto& e : b) {
    auto it = index.find(e.name);
    if (it == index.end()) {
      d.added.push_back(e.name);
    } else {
      if (it->second->md5 != e.md5 || it->second->size != e.size) d.changed.push_back(e.name);
      index.erase(it);
    }
  }
  for (auto& [n, e] : index) d.removed.push_back(n);
  return d;
}

template <class F>
double Ms(F&& f, bundlekit::ManifestDiff& out) {
  auto t0 = std::chrono::steady_clock::now();
  out = f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  Texts t = Make();
  // `bench_manifest ours [rounds]`: our rounds only, for a profiler.
  if (argc > 1 && std::string(argv[1]) == "ours") {
    int rounds = argc > 2 ? std::atoi(argv[2]) : 100;
    // (with the thread's CPU time beside the wall time: on a shared machine it leaves out the
    // time other processes took)
    auto cpuMs = [] {
      timespec ts{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
      return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    };
    std::vector<double> ms, cpu;
    bundlekit::ManifestDiff d;
    for (int r = 0; r < rounds; ++r) {
      double c0 = cpuMs();
      ms.push_back(Ms([&] { return Ours(t); }, d));
      cpu.push_back(cpuMs() - c0);
    }
    std::printf("parse two + compare, ours: %.2f ms (median of %d), fastest %.2f ms; CPU time median %.2f ms\n",
                Median(ms), rounds, *std::min_element(ms.begin(), ms.end()), Median(cpu));
    return 0;
  }
  std::vector<double> ours, peer;
  bundlekit::ManifestDiff d1, d2;
  for (int r = 0; r < kRounds; ++r) {  // alternate, so both see the same machine
    ours.push_back(Ms([&] { return Ours(t); }, d1));
    peer.push_back(Ms([&] { return Peer(t); }, d2));
  }
  // Alternated again, the heap trimmed (untimed) before every round of either: the freed blocks
  // of one side's round are merged before the other's starts instead of on its first large
  // allocation (the peer's tree leaves millions), at the price of pages faulted in again.
  std::vector<double> oursSettled, peerSettled;
  for (int r = 0; r < kRounds; ++r) {
    malloc_trim(0);
    oursSettled.push_back(Ms([&] { return Ours(t); }, d1));
    malloc_trim(0);
    peerSettled.push_back(Ms([&] { return Peer(t); }, d2));
  }
  if (d1.added.size() != d2.added.size() || d1.changed.size() != d2.changed.size() ||
      d1.removed.size() != d2.removed.size()) {
    std::fprintf(stderr, "the two comparisons disagree\n");
    return 1;
  }
  // What an update does: the installed manifest is in memory, the new one is read and compared.
  auto installed = bundlekit::Manifest::Parse(t.a, nullptr);
  std::vector<double> parseOnly, update;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    {
      auto m = bundlekit::Manifest::Parse(t.b, nullptr);
      if (!m) return 1;
      parseOnly.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      auto d = bundlekit::Compare(*installed, *m);
      if (d.changed.size() != d1.changed.size()) return 1;
    }
    update.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // The same work with no peer round between (the peer's millions of freed tree nodes leave a
  // heap that makes every later allocation of ours slower): what bounds ours is the allocator.
  std::vector<double> oursAlone;
  for (int r = 0; r < kRounds; ++r) oursAlone.push_back(Ms([&] { return Ours(t); }, d1));
  double o = Median(ours), p = Median(peer);
  std::printf("manifests of %d entries (%.1f MB each), %d rounds interleaved, medians:\n", kEntries,
              static_cast<double>(t.b.size()) / (1 << 20), kRounds);
  std::printf("  parse one manifest (ours):                  %8.2f ms\n", Median(parseOnly));
  std::printf("  an update: parse the new one + compare with the installed one (ours): %.2f ms\n", Median(update));
  std::printf("  parse two + compare, ours:                  %8.2f ms (heap trimmed before each round: %.2f ms)\n", o,
              Median(oursSettled));
  std::printf("  parse two + compare, peer (document tree):  %8.2f ms (heap trimmed before each round: %.2f ms)\n", p,
              Median(peerSettled));
  std::printf("  parse two + compare, ours, no peer rounds between: %.2f ms\n", Median(oursAlone));
  std::printf("  ratio ours / peer %.2f; goal: ours under %.0f ms (ours / goal %.2f): %s\n", o / p, kGoalMs,
              o / kGoalMs, o < kGoalMs ? "met" : "MISSED");
  return 0;
}
