// 1,000 seeded spins of a three-reel machine: random strips (from the shortest allowed), random
// results, random stop moments, frame lengths and speed levels. Every reel lands exactly on its
// results and every callback runs once per spin.
#include <random>

#include "MachineFixture.h"

namespace slotstest {
namespace {

class SeededSpins : public MachineFixture {};

TEST_F(SeededSpins, EverySpinLandsOnItsResultsAndFiresEachCallbackOnce) {
  const Names symbols = {"A", "B", "C", "D", "E", "F", "G"};
  MakeMachine(3, 3, symbols);
  machine->Setup();
  RecordSpinEnd();
  for (int c = 0; c < 3; ++c) AddReel(c);
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    // The machine and its reels are kept from seed to seed, so a spin starts on the cells and the
    // strip index that the one before left. A failing seed may therefore need the seeds before it
    // to fail again.
    SlotsRandom::Seed(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto name = [&] { return symbols[static_cast<size_t>(pick(0, 6))]; };
    std::vector<Names> results(3);
    std::vector<int> stopAt(3);
    for (int c = 0; c < 3; ++c) {
      // Three rows need a strip of at least rowCount + 2 = 5 names, so 5 is the lowest length
      // drawn.
      Names strip(static_cast<size_t>(pick(5, 12)));
      for (auto& n : strip) n = name();
      SlotsReel* reel = reels[static_cast<size_t>(c)];
      // InitData builds each reel under the first seed. Later seeds only swap the strip of a built
      // reel, whose new length can be shorter than the index it had reached.
      ASSERT_TRUE(reel->isFirstInit ? reel->SetShowReel(strip) : reel->InitData(strip, c));
      results[static_cast<size_t>(c)] = {name(), name(), name()};
      stopAt[static_cast<size_t>(c)] = pick(0, 40);
    }
    SlotsData::speedLevel = pick(0, 1) ? 1.0f : 2.0f;
    const double dt = pick(0, 1) ? 1.0 / 30 : 1.0 / 60;
    events.clear();
    for (SlotsReel* r : reels) machine->StartReelSpin(r);
    bool done = false;
    // The bound turns a reel that never lands into a failed check on done instead of an endless
    // loop. A stop drawn for frame 0 is asked before the reel has moved at all.
    for (int f = 0; f < 3000 && !done; ++f) {
      for (int c = 0; c < 3; ++c) {
        if (f == stopAt[static_cast<size_t>(c)]) {
          ASSERT_TRUE(reels[static_cast<size_t>(c)]->StopSpin(results[static_cast<size_t>(c)]));
        }
      }
      Frame(dt);
      done = Count("spinEnd") > 0;
    }
    ASSERT_TRUE(done);
    for (int c = 0; c < 3; ++c) {
      SlotsReel* reel = reels[static_cast<size_t>(c)];
      ASSERT_TRUE(reel->Completed());
      ASSERT_EQ(Visible(reel), results[static_cast<size_t>(c)]);
      ASSERT_EQ(NamesOf("sprite", c), results[static_cast<size_t>(c)]);
      ASSERT_EQ(Count("damping", c), 1);
      ASSERT_EQ(Count("stopped", c), 1);
      ASSERT_EQ(reel->transform()->localPosition().y, 0);
    }
    ASSERT_EQ(Count("spinEnd"), 1);
    for (int f = 0; f < 3; ++f) Frame(dt);
    ASSERT_EQ(Count("spinEnd"), 1) << "nothing more after the end";
  }
}

}  // namespace
}  // namespace slotstest
