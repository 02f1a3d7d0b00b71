// A 5 x 4 reel machine spinning and landing again and again (the reels stopped one after the
// other, results set, the settle, the end of the spin, a new spin): the cost of one frame of the
// whole machine on one core. The peer is the same frame with the machine idle (the frame loop's
// own cost for the same objects), so the difference is what the reels take. Rounds interleave
// ours and the peer. The goal: under 50 us per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/content/GameObjectPool.h"
#include "client/slots/SlotsCell.h"
#include "client/slots/SlotsComponents.h"
#include "client/slots/SlotsController.h"
#include "client/slots/SlotsReel.h"
#include "client/slots/SlotsTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/UI.h"

namespace {

constexpr int kCols = 5, kRows = 4;
constexpr double kGoalUs = 50;

struct Machine {
  std::shared_ptr<engine::ManualClock> clock;
  SlotsController* controller = nullptr;
  std::vector<SlotsReel*> reels;
  int frame = 0;  // within the current spin
  long spins = 0;
  bool ended = false;
  std::vector<std::string> names;

  Machine() {
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::ui::RegisterComponents();
    GameObjectPool::RegisterType();
    RegisterSlotsComponents();
    SlotsRandom::Seed(1);
    engine::GameObject* root = engine::GameObject::Create("Machine");
    controller = root->AddComponent<SlotsController>();
    controller->rowCount = kRows;
    controller->colCount = kCols;
    controller->symbolSizePlusMargin = 100;
    controller->dampingHeight = 25;
    controller->instanceSymbolCount = 8;
    engine::GameObject* shelf = engine::GameObject::Create("Symbols", root->transform());
    shelf->SetActive(false);
    for (int i = 0; i < 10; ++i) {
      std::string n = "S" + std::to_string(i);
      names.push_back(n);
      engine::GameObject* t = engine::GameObject::Create(n, shelf->transform());
      auto* cell = t->AddComponent<SlotsCell>();
      cell->sprite = t->AddComponent<engine::ui::Label>();
      controller->usingSymbols.push_back({n, t});
    }
    controller->Setup();
    controller->spinEndCallBack.Add([this] { ended = true; });
    std::vector<std::string> strip;
    for (int i = 0; i < 30; ++i) strip.push_back(names[static_cast<size_t>((i * 7) % 10)]);
    for (int c = 0; c < kCols; ++c) {
      engine::GameObject* go = engine::GameObject::Create("Reel" + std::to_string(c), root->transform());
      auto* reel = go->AddComponent<SlotsReel>();
      reel->controller = controller;
      for (int s = 0; s <= kRows; ++s) reel->symbolPos.push_back({0, s * 100.0f, 0});
      reel->instanceSymbolCallBack.Add([](engine::GameObject*) {});
      reel->onSetSprite.Add([](engine::GameObject*) {});
      reel->InitData(strip, c);
      reels.push_back(reel);
    }
  }
  ~Machine() { engine::Player::ResetWorld(); }

  void Start() {
    for (SlotsReel* r : reels) controller->StartReelSpin(r);
    frame = 0;
    ended = false;
    ++spins;
  }
  // One frame of play: stops staggered from frame 20, a new spin once the last reel rests.
  void PlayFrame() {
    for (int c = 0; c < kCols; ++c) {
      if (frame == 20 + 4 * c) {
        auto at = [&](int k) { return names[static_cast<size_t>(k)]; };
        reels[static_cast<size_t>(c)]->StopSpin({at(c), at(c + 1), at(c + 2), at(c + 3)});
      }
    }
    clock->Advance(1.0 / 60);
    engine::Player::RunFrame();
    ++frame;
    if (ended) Start();
  }
  void IdleFrame() {
    clock->Advance(1.0 / 60);
    engine::Player::RunFrame();
  }
};

Machine& Shared() {
  static Machine m;
  return m;
}

void Ours(benchmark::State& state) {
  Machine& m = Shared();
  m.Start();
  long before = m.spins;
  for (auto _ : state) m.PlayFrame();
  if (m.spins > before)
    state.counters["frames/spin"] = static_cast<double>(state.iterations()) / static_cast<double>(m.spins - before);
}

void PeerIdleFrame(benchmark::State& state) {
  Machine& m = Shared();
  for (SlotsReel* r : m.reels) r->inSpin = r->inStop = r->inDamping = false;
  for (auto _ : state) m.IdleFrame();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Rounds interleaved: ours, the peer, ours, the peer, ...
  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark(("Ours/" + std::to_string(round)).c_str(), Ours)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("PeerIdleFrame/" + std::to_string(round)).c_str(), PeerIdleFrame)
        ->Unit(benchmark::kMicrosecond);
  }
  struct Collect : benchmark::ConsoleReporter {
    std::map<std::string, std::vector<double>> us;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (auto& r : runs) {
        std::string n = r.benchmark_name();
        us[n.substr(0, n.find('/'))].push_back(r.GetAdjustedRealTime());
      }
      ConsoleReporter::ReportRuns(runs);
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto best = [&](const char* name) {
    double b = 0;
    for (double v : reporter.us[name])
      if (b == 0 || v < b) b = v;
    return b;
  };
  double ours = best("Ours"), peer = best("PeerIdleFrame");
  if (ours > 0 && peer > 0)
    std::printf("slots %d x %d, one frame: ours %.2f us, idle-frame peer %.2f us (machine's share %.2f us), ratio "
                "with the goal %.3f (goal: under %.0f us) %s\n",
                kCols, kRows, ours, peer, ours - peer, ours / kGoalUs, kGoalUs, ours < kGoalUs ? "met" : "MISSED");
  return 0;
}
