// The reel machine on the manual clock: landing order, speeds, the step cap, stop requests, the
// settle, the end of a spin, logic positions, strip edits near a stop, long pictures, the checks
// of everything that comes in, and the headless trace.
#include <cmath>

#include "MachineFixture.h"
#include "engine/core/Log.h"

namespace slotstest {
namespace {

// X, Y and Z have templates but no place on kStrip, so when they show in the window they can only
// have come from the results.
const Names kSymbols = {"A", "B", "C", "D", "E", "F", "X", "Y", "Z"};
const Names kStrip = {"A", "B", "C", "D", "E", "F", "A", "B"};

class Reels : public MachineFixture {
 protected:
  // Builds a one-reel machine with its strip laid out, ready to spin. It checks InitData with
  // EXPECT because gtest's ASSERT needs a function that returns void.
  SlotsReel* OneReel(int rows = 3, const Names& strip = kStrip) {
    MakeMachine(rows, 1, kSymbols);
    machine->Setup();
    SlotsReel* reel = AddReel(0);
    EXPECT_TRUE(reel->InitData(strip, 0));
    return reel;
  }
};

TEST_F(Reels, LandingShiftsStripThenResultsThenOneStripSymbolWithResultZeroAtTheBottom) {
  SlotsReel* reel = OneReel();
  ASSERT_TRUE(reel->Spin());
  // Ten frames get the reel moving. The events are then dropped so that the nine shifts compared
  // below are the ones after the stop request.
  for (int i = 0; i < 10; ++i) Frame();
  events.clear();
  const Names strip = reel->showReel;
  // showImgIdx is the strip entry that comes in next; it runs downwards and wraps. With next = 2
  // on the eight names, at(0) to at(5) read entries 2, 1, 0, 7, 6 and 5.
  const int next = reel->showImgIdx;
  ASSERT_TRUE(reel->StopSpin({"X", "Y", "Z"}));
  ASSERT_TRUE(RunUntilRest(reel));
  // 2 x 3 - 1 strip symbols, the three results, then one strip symbol: 3 x 3 shifts.
  auto at = [&](int k) { return strip[static_cast<size_t>(((next - k) % 8 + 8) % 8)]; };
  // at(5) behind the three results shows that results use up no strip entries: the strip goes on
  // where the fifth symbol left it. The first result comes in first and so sinks lowest.
  EXPECT_EQ(NamesOf("instance", 0), (Names{at(0), at(1), at(2), at(3), at(4), "X", "Y", "Z", at(5)}));
  EXPECT_EQ(NamesOf("sprite", 0), (Names{"X", "Y", "Z"}));
  EXPECT_EQ(Visible(reel), (Names{"X", "Y", "Z"}));
  EXPECT_EQ(reel->transform()->localPosition(), (engine::Vector3{0, 0, 0}));
  for (int row = 1; row <= 3; ++row) {
    SlotsCell* cell = reel->slotsCells[static_cast<size_t>(row - 1)].get();
    EXPECT_EQ(cell->row, row);
    EXPECT_TRUE(cell->isResult);
    // Slots stand 100 apart, so rows 1, 2 and 3 rest at 0, 100 and 200, counted from the bottom.
    EXPECT_EQ(cell->transform()->localPosition().y, static_cast<float>(row - 1) * 100);
  }
  // The fourth slot lies above the window and holds the strip symbol that followed the results, so
  // it must not be marked as a result.
  EXPECT_FALSE(reel->slotsCells[3]->isResult);
  EXPECT_EQ(Count("stopped"), 1);
  EXPECT_EQ(Count("damping"), 1);
}

TEST_F(Reels, SpeedFollowsTheCurveOnScaledTime) {
  struct Case {
    float speedLevel;
    int frames;  // of 1/20 s
    float speed;
  };
  // At level 1 the speed rises by 2000 a second: 20 frames are 1 s and give 2000, 30 frames are
  // 1.5 s and give 3000, which 40 frames still show. Level 2 runs through the curve twice as fast
  // but to the same top speed, so 10 frames give 2000 where level 1 gives 1000.
  for (Case c : {Case{1, 20, 2000}, Case{1, 30, 3000}, Case{1, 40, 3000}, Case{2, 10, 2000}, Case{2, 15, 3000},
                 Case{1, 10, 1000}}) {
    SCOPED_TRACE(testing::Message() << "speedLevel " << c.speedLevel << ", " << c.frames << " frames");
    // gtest calls SetUp and TearDown only around the whole body, so each case calls them itself to
    // begin with a fresh machine. The fixture must therefore bear SetUp twice running and a
    // TearDown after a TearDown.
    SetUp();
    SlotsReel* reel = OneReel();
    SlotsData::speedLevel = c.speedLevel;
    reel->Spin();
    for (int i = 0; i < c.frames; ++i) Frame(0.05);
    EXPECT_NEAR(reel->GetSpeed(), c.speed, 1.0f);
    EXPECT_NEAR(reel->speed, c.speed, 1.0f);
    TearDown();
  }
}

// The cap is what lets one shift per frame suffice: an offset under 100 plus a step of at most 95
// stays under 200, so taking off one slot always brings it below 100 again.
TEST_F(Reels, AFrameMovesAtMostNinetyFivePercentOfASlot) {
  SlotsReel* reel = OneReel();
  machine->speedCurve = engine::AnimationCurve();  // no curve: full speed at once
  reel->Spin();
  Frame(0.05);  // 3000 x 0.05 = 150 asked
  EXPECT_FLOAT_EQ(reel->transform()->localPosition().y, -95);
  EXPECT_FLOAT_EQ(reel->moveOffset, 95);
  events.clear();
  Frame(0.05);  // past a full slot: moved back by one, one shift
  // The second step is capped as well: 95 + 95 = 190, less one slot of 100, leaves 90.
  EXPECT_FLOAT_EQ(reel->moveOffset, 90);
  EXPECT_FLOAT_EQ(reel->transform()->localPosition().y, -90);
  EXPECT_EQ(Count("instance"), 1);
}

TEST_F(Reels, ASecondStopRequestKeepsTheFirstResults) {
  SlotsReel* reel = OneReel();
  reel->Spin();
  Frame();
  EXPECT_TRUE(reel->StopSpin({"X", "Y", "Z"}));
  // The refusal must also leave the stored results alone, or the window would come to rest on A,
  // A, A.
  EXPECT_FALSE(reel->StopSpin({"A", "A", "A"}));
  ASSERT_TRUE(RunUntilRest(reel));
  EXPECT_EQ(Visible(reel), (Names{"X", "Y", "Z"}));
  EXPECT_FALSE(reel->StopSpin({"A", "A", "A"})) << "a reel at rest takes no results";
}

TEST_F(Reels, TheSettleRunsFromTheOvershootToTheRestAlongTheCurve) {
  for (float duration : {0.5f, 0.0f}) {
    SCOPED_TRACE(duration);
    SetUp();
    SlotsReel* reel = OneReel();
    machine->dampingLastTime = duration;
    reel->transform()->set_localPosition({0, 40, 0});
    reel->InitData(kStrip, 0);  // the rest position is where the idle reel stands
    reel->Spin();
    reel->StopSpin({"X", "Y", "Z"});
    // Stops in the very frame that reports the damping. That frame does not yet move along the
    // curve, so the loop below can count its own frames from 1.
    for (int i = 0; i < 2000 && Count("damping") == 0; ++i) Frame(0.01);
    ASSERT_EQ(Count("damping"), 1);
    // The rest is 40 and the reel has to run at least 30 past it, down to 10, before it turns
    // back.
    EXPECT_LE(reel->transform()->localPosition().y, 40 - 30);
    if (duration == 0) {
      // With a duration of 0 there is no share of the curve to work out: the next frame has to put
      // the reel on its rest and report the stop.
      Frame(0.01);
      EXPECT_FLOAT_EQ(reel->transform()->localPosition().y, 40);
      EXPECT_TRUE(reel->Completed());
      EXPECT_EQ(Count("stopped"), 1);
    } else {
      // The way back is a straight line from 10 to 40 over 0.5 s. At k = 25 half the time is gone
      // and the reel stands at 10 + 30 x 0.5 = 25. At k = 49 only 0.49 s have passed, so it may
      // not count as completed yet.
      for (int k = 1; k <= 49; ++k) {
        Frame(0.01);
        ASSERT_FALSE(reel->Completed()) << k;
        EXPECT_NEAR(reel->transform()->localPosition().y, 10 + 30 * (k * 0.01f / 0.5f), 0.05f) << k;
      }
      // This frame takes the time to 0.51 s, past the end whatever the rounding of the 49 steps.
      // Carried on along the line the reel would stand at 40.6, so the exact 40 shows that the
      // settle is held at its end.
      Frame(0.02);
      EXPECT_FLOAT_EQ(reel->transform()->localPosition().y, 40);
      EXPECT_TRUE(reel->Completed());
      EXPECT_EQ(Count("stopped"), 1);
    }
    TearDown();
  }
}

TEST_F(Reels, TheSpinEndsOnceInTheFrameTheLastOfStaggeredReelsRests) {
  MakeMachine(3, 5, kSymbols);
  machine->Setup();
  RecordSpinEnd();
  for (int c = 0; c < 5; ++c) AddReel(c)->InitData(kStrip, c);
  for (int spin = 0; spin < 2; ++spin) {
    events.clear();
    for (SlotsReel* r : reels) machine->StartReelSpin(r);
    // Reel c is stopped at frame 5 + 7c, that is at 5, 12, 19, 26 and 33, and 200 frames leave
    // time for all five to rest. The second round shows that the first end left the machine's
    // counting ready for another spin.
    for (int f = 0; f < 200; ++f) {
      for (int c = 0; c < 5; ++c)
        if (f == 5 + 7 * c) machine->StopReelSpin(reels[static_cast<size_t>(c)], {"X", "Y", "Z"});
      Frame();
    }
    EXPECT_EQ(Count("spinEnd"), 1);
    EXPECT_EQ(Count("stopped"), 5);
    // The frame of the last rest is read from the recorded events, so the check does not depend on
    // how long a landing takes.
    int lastStop = 0;
    for (const Event& e : events)
      if (e.what == "stopped") lastStop = std::max(lastStop, e.frame);
    for (const Event& e : events) {
      if (e.what == "spinEnd") {
        EXPECT_EQ(e.frame, lastStop);
      }
    }
    EXPECT_EQ(machine->stopCount, 0);
  }
}

// Two reels started and stopped on a schedule (frames of 1/30 s; a reel rests about 30 frames
// after its stop): the spin ends exactly once, in the frame the last of its reels rests, and the
// machine is ready for the next spin.
TEST_F(Reels, TheSpinEndsOnceWhateverTheScriptsStaggerOfStarts) {
  struct Case {
    const char* what;
    int start0, stop0, start1, stop1;
    // Frames count from 0, so -1 matches none of them and leaves the step out. A negative start1
    // is different: it ties the start to the rest of reel 0.
    int restart0 = -1, restop0 = -1;  // reel 0 spun again within the spin
    int byHand = -1;                  // SpinEndFunc at that frame
  };
  // In the second case reel 0 rests near frame 35 while reel 1 starts at 80, and no end may come
  // between them. In the fourth, reel 1 rests near 120 and the respun reel 0 near 130, so the end
  // belongs to reel 0's second rest. In the last, the end made by hand at 60 must be the only one,
  // although reel 1 rests near 120.
  for (Case c : {Case{"overlapping starts", 0, 10, 3, 12},
                 Case{"the first rests before the second starts", 0, 5, 80, 85},
                 Case{"the second starts as the first rests", 0, 5, -1, 60},
                 Case{"a rested reel spun again", 0, 5, 0, 90, 60, 100},
                 Case{"ended by hand while one still spins", 0, 5, 0, 90, -1, -1, 60}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeMachine(3, 2, kSymbols);
    machine->Setup();
    RecordSpinEnd();
    for (int col = 0; col < 2; ++col) AddReel(col)->InitData(kStrip, col);
    SlotsReel* r0 = reels[0];
    SlotsReel* r1 = reels[1];
    bool started1 = false;
    for (int f = 0; f < 300; ++f) {
      if (f == c.start0) machine->StartReelSpin(r0);
      // start1 < 0: right after the frame in which reel 0 rested
      if (!started1 && (f == c.start1 || (c.start1 < 0 && Count("stopped", 0) == 1))) {
        machine->StartReelSpin(r1);
        // The count of reel 0's stops stays at 1 in the frames after its rest, so without this
        // flag reel 1 would be started again and again.
        started1 = true;
      }
      if (f == c.stop0) machine->StopReelSpin(r0, {"X", "Y", "Z"});
      if (f == c.stop1) machine->StopReelSpin(r1, {"Z", "Y", "X"});
      if (f == c.restart0) r0->Spin();  // straight on the reel: the machine hears it too
      if (f == c.restop0) r0->StopSpin({"Y", "Y", "Y"});
      if (f == c.byHand) machine->SpinEndFunc();
      Frame();
      // Once the end is recorded this holds in every later frame too, so a reel set moving after
      // the end would fail here as well. The end made by hand is left out because reel 1 is still
      // spinning then.
      if (Count("spinEnd") > 0 && c.byHand < 0) {
        EXPECT_TRUE(r0->Completed() && r1->Completed()) << "ended at frame " << f << " while a reel moves";
      }
    }
    ASSERT_TRUE(r0->Completed() && r1->Completed());
    EXPECT_EQ(Count("spinEnd"), 1);
    int lastRest = 0, endAt = -1;
    for (const Event& e : events) {
      if (e.what == "stopped") lastRest = std::max(lastRest, e.frame);
      if (e.what == "spinEnd") endAt = e.frame;
    }
    if (c.byHand < 0) {
      EXPECT_EQ(endAt, lastRest);
      EXPECT_EQ(Visible(r0), (c.restart0 < 0 ? Names{"X", "Y", "Z"} : Names{"Y", "Y", "Y"}));
    }
    EXPECT_EQ(machine->stopCount, 0);
    // The next spin, started together, ends once more.
    events.clear();
    // Both stops are asked before the first frame, so this spin starts and stops with no stagger.
    // It would end twice or not at all if the case before had left a wrong count.
    for (SlotsReel* r : reels) machine->StartReelSpin(r);
    machine->StopReelSpin(r0, {"X", "X", "X"});
    machine->StopReelSpin(r1, {"X", "X", "X"});
    for (int f = 0; f < 100; ++f) Frame();
    EXPECT_EQ(Count("stopped"), 2);
    EXPECT_EQ(Count("spinEnd"), 1);
    TearDown();
  }
}

TEST_F(Reels, LogicPositionsRunLeftToRightFromTheTopRow) {
  MakeMachine(3, 5, kSymbols);
  machine->Setup();
  for (int c = 0; c < 5; ++c) AddReel(c)->InitData(kStrip, c);
  struct Case {
    int col, row, pos;
  };
  // Row 1 is the bottom row, so the position is col + (3 - row) x 5. Column 2 in row 1 gives 2 + 2
  // x 5 = 12, and column 4 in row 1 gives 14, the last of the fifteen.
  for (Case c : {Case{2, 3, 2}, Case{2, 1, 12}, Case{0, 3, 0}, Case{4, 1, 14}, Case{1, 2, 6}}) {
    SlotsCell* cell = reels[static_cast<size_t>(c.col)]->slotsCells[static_cast<size_t>(c.row - 1)].get();
    EXPECT_EQ(cell->GetLogicPos(), c.pos) << "col " << c.col << " row " << c.row;
  }
}

TEST_F(Reels, StripEditsNearAStopReplacePiecesForGoodAndUndoThePreview) {
  MakeMachine(3, 1, kSymbols, {{"LONG", 3}});
  for (const char* piece : {"L1", "L2", "L3"}) AddTemplate(piece, 1)->parentSymbolName = "LONG";
  machine->longSymbolConfigs = {{"L1", 2}, {"L2", 0}, {"L3", 0}};
  machine->usingReplaceSymbols = {"F"};
  machine->Setup();
  SlotsReel* reel = AddReel(0);
  // Each draw returns its upper bound. InitData then begins at the last strip index, and the
  // random choice of a replacement has a fixed outcome, F being the only name offered.
  SlotsRandom::SetSource([](int, int hi) { return hi; });
  //                 0    1    2     3    4     5    6    7    8    9
  Names strip = {"A", "B", "L1", "C", "L2", "D", "E", "A", "B", "C"};
  ASSERT_TRUE(reel->InitData(strip, 0));
  ASSERT_EQ(reel->showImgIdx, 5);  // slots took 9, 8, 7, 6
  reel->Spin();
  ASSERT_TRUE(reel->StopSpin({"L1", "Y", "Z"}));
  // The next five to enter are 5, 4, 3, 2, 1: pieces 4 and 2 become F; entry 3 (j = 2) previews L1.
  EXPECT_EQ(reel->showReel, (Names{"A", "B", "F", "L1", "F", "D", "E", "A", "B", "C"}));
  // The index and the old name of the previewed entry are kept so that it can be put back. Nothing
  // of the kind is kept for the two F entries, which stay on the strip.
  EXPECT_EQ(reel->editLastIdx, 3);
  EXPECT_EQ(reel->editShowReelSymbolName, "C");
  ASSERT_TRUE(RunUntilRest(reel));
  // The next spin restores the preview first: entry 3 is C again, and -1 marks that nothing is
  // left to undo.
  reel->Spin();
  EXPECT_EQ(reel->showReel, (Names{"A", "B", "F", "C", "F", "D", "E", "A", "B", "C"}));
  EXPECT_EQ(reel->editLastIdx, -1);
}

TEST_F(Reels, ALongPictureIsBuiltOverItsPiecesAndResetKeepsItOnTheFirstPieceOnly) {
  MakeMachine(3, 1, kSymbols, {{"LONG", 3}});
  int away = 2;
  for (const char* piece : {"L1", "L2", "L3"}) {
    SlotsCell* c = AddTemplate(piece, 1);
    c->parentSymbolName = "LONG";
    // The pieces get 2, 0 and -2 from the bottom one to the top one, so L2 is the piece on the
    // picture's centre.
    c->awayLongCenterCnt = away;
    away -= 2;
  }
  machine->longSymbolConfigs = {{"L1", 0}, {"L2", 0}, {"L3", 0}};
  machine->Setup();
  SlotsReel* reel = AddReel(0);
  SlotsRandom::SetSource([](int, int hi) { return hi; });
  // The draw picks index 7, and the slots fill upwards while the index runs down: L1, L2, L3, then
  // E. The strip therefore lists the pieces in reverse of their order on the board.
  ASSERT_TRUE(reel->InitData({"A", "B", "C", "D", "E", "L3", "L2", "L1"}, 0));
  ASSERT_EQ(reel->SlotNames(), (Names{"L1", "L2", "L3", "E"}));
  ASSERT_EQ(reel->longPicCellList.size(), 1u);
  SlotsCell* picture = reel->longPicCellList[0].get();
  EXPECT_EQ(picture->occupyRowCount, 3);
  EXPECT_EQ(picture->transform()->localPosition(), (engine::Vector3{0, 100, 0})) << "centred on the middle row";
  for (int s = 0; s < 3; ++s) EXPECT_EQ(reel->slotsCells[static_cast<size_t>(s)]->longPicCell.get(), picture) << s;
  EXPECT_FALSE(reel->slotsCells[3]->longPicCell);
  EXPECT_EQ(Count("init"), 3);
  EXPECT_EQ(Count("instance"), 4);

  events.clear();
  // Board names go from the bottom slot up, and the fourth is for the slot above the window.
  ASSERT_TRUE(reel->ResetBoard({"L1", "L2", "L3", "B"}));
  EXPECT_FALSE(picture->gameObject()->activeSelf()) << "the old picture went back to the pool";
  ASSERT_EQ(reel->longPicCellList.size(), 1u);
  // The old picture is inactive while this one is active, so they are two objects. The old pointer
  // can still be read because a pooled cell is kept and not destroyed.
  SlotsCell* again = reel->longPicCellList[0].get();
  EXPECT_TRUE(again->gameObject()->activeSelf());
  EXPECT_EQ(again->transform()->localPosition(), (engine::Vector3{0, 100, 0}));
  EXPECT_EQ(reel->slotsCells[0]->longPicCell.get(), again);
  EXPECT_FALSE(reel->slotsCells[1]->longPicCell);
  EXPECT_FALSE(reel->slotsCells[2]->longPicCell);
  EXPECT_EQ(NamesOf("instance", 0), (Names{"L1", "L2", "L3", "B"}));
  EXPECT_EQ(NamesOf("reset", 0), (Names{"L1", "L2", "L3", "B"}));
}

TEST_F(Reels, ALongPictureEntersWithItsPiecesAndLeavesBelowTheWindow) {
  MakeMachine(3, 1, kSymbols, {{"LONG", 3}});
  for (const char* piece : {"L1", "L2", "L3"}) AddTemplate(piece, 1)->parentSymbolName = "LONG";
  machine->longSymbolConfigs = {{"L1", 0}, {"L2", 0}, {"L3", 0}};
  // Without a curve the reel has full speed at once, so each frame of 0.05 s moves it by the
  // capped 95 and brings at most one shift.
  machine->speedCurve = engine::AnimationCurve();
  machine->Setup();
  SlotsReel* reel = AddReel(0);
  SlotsRandom::SetSource([](int, int hi) { return hi; });
  // Entering from index 4 down: L1, L2, L3 (entries 4, 3, 2), then ordinary symbols.
  ASSERT_TRUE(reel->InitData({"A", "B", "L3", "L2", "L1", "C", "D", "E", "F"}, 0));
  reel->Spin();
  // Runs frames until n more symbols have come in. As a frame brings at most one shift, it stops
  // exactly on the target; the bound of 100 keeps a stuck reel from looping for ever.
  auto shifts = [&](int n) {
    int target = Count("instance") + n;
    for (int i = 0; i < 100 && Count("instance") < target; ++i) Frame(0.05);
  };
  shifts(1);
  ASSERT_EQ(reel->longPicCellList.size(), 1u);
  SlotsCell* picture = reel->longPicCellList[0].get();
  EXPECT_EQ(picture->occupyRowCount, 3);
  // L1 has just come in at slot 3, at height 300. The picture is centred on L2, which is still one
  // row higher, hence 400.
  EXPECT_EQ(picture->transform()->localPosition().y, 400) << "above the entry slot by one row";
  EXPECT_EQ(NamesOf("instance", 0).back(), "") << "the callback names the picture, not the piece";
  shifts(2);
  // Two shifts lower the picture by 200. L1, L2 and L3 now stand in slots 1, 2 and 3, and all of
  // them point to the one picture made for L1.
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(reel->slotsCells[static_cast<size_t>(s)]->longPicCell.get(), picture) << s;
  EXPECT_EQ(picture->transform()->localPosition().y, 200);
  // Three more shifts bring L3, the top piece, to slot 0. Part of the picture is still in the
  // window, so it has to stay active; the shift after that takes L3 out and the picture with it.
  shifts(3);
  EXPECT_TRUE(picture->gameObject()->activeSelf());
  shifts(1);
  EXPECT_TRUE(reel->longPicCellList.empty());
  EXPECT_FALSE(picture->gameObject()->activeSelf()) << "back in the pool";
}

TEST_F(Reels, EverythingThatComesInIsChecked) {
  MakeMachine(3, 1, kSymbols);
  machine->usingSymbols.push_back({"A", machine->usingSymbols[1].obj});  // A again, with B's template
  engine::LogCapture log;
  machine->Setup();
  EXPECT_TRUE(log.Contains("已经存在Key：A"));
  EXPECT_EQ(machine->TemplateOf("A"), machine->usingSymbols[0].obj.get()) << "the first entry stands";
  SlotsReel* reel = AddReel(0);
  struct Case {
    const char* what;
    std::function<bool()> call;
    const char* logged;
  };
  std::vector<Case> refused = {
      {"a strip of rowCount + 1", [&] { return reel->InitData({"A", "B", "C", "D"}, 0); }, "at least rowCount + 2"},
      {"an unknown strip name", [&] { return reel->InitData({"A", "B", "C", "D", "Q"}, 0); }, "不存在该symbolName:Q"},
      {"spinning unbuilt", [&] { return reel->Spin(); }, "not built"},
  };
  // Each call gets a log capture of its own, so a message from an earlier case cannot pass for the
  // one expected here.
  for (auto& c : refused) {
    engine::LogCapture l;
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_TRUE(l.Contains(c.logged)) << c.what << "\n" << l.All();
  }
  // The refused calls must not leave a half-built reel behind: it still counts as unbuilt, and the
  // InitData below can build it.
  EXPECT_FALSE(reel->isFirstInit);
  ASSERT_TRUE(reel->InitData(kStrip, 0));
  // The second group runs on a spinning reel because one at rest refuses any results, which would
  // hide the checks on their number and names.
  reel->Spin();
  std::vector<Case> later = {
      {"a short strip", [&] { return reel->SetShowReel({"A", "B", "C", "D"}); }, "at least rowCount + 2"},
      {"an unknown strip name", [&] { return reel->SetShowReel({"A", "B", "C", "D", "Q"}); }, "不存在该symbolName:Q"},
      {"short results", [&] { return reel->StopSpin({"A", "B"}); }, "the results need rowCount = 3"},
      {"an unknown result", [&] { return reel->StopSpin({"A", "Q", "B"}); }, "不存在key：Q"},
      {"too many board names", [&] { return reel->ResetBoard({"A", "B", "C", "D", "E"}); }, "up to rowCount + 1"},
      {"an unknown board name", [&] { return reel->ResetBoard({"Q"}); }, "不存在key：Q"},
  };
  for (auto& c : later) {
    engine::LogCapture l;
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_TRUE(l.Contains(c.logged)) << c.what << "\n" << l.All();
  }
  EXPECT_EQ(reel->showReel, kStrip);
  EXPECT_FALSE(reel->inStop) << "refused results leave the reel spinning";
  // A valid request is still taken after all the refusals, so none of them used up the one stop a
  // spin accepts.
  ASSERT_TRUE(reel->StopSpin({"X", "Y", "Z"}));
  ASSERT_TRUE(RunUntilRest(reel));
  EXPECT_EQ(Visible(reel), (Names{"X", "Y", "Z"}));
}

TEST_F(Reels, OnlyTopToBottomReelsAreBuiltAndSpun) {
  for (auto [type, dir] : {std::pair{SpinType::Vertical, SlotsDirection::DownToUp},
                           std::pair{SpinType::Horizontal, SlotsDirection::RightToLeft},
                           std::pair{SpinType::Horizontal, SlotsDirection::LeftToRight}}) {
    SetUp();
    MakeMachine(3, 1, kSymbols);
    machine->spinType = type;
    machine->slotsDirection = dir;
    engine::LogCapture log;
    machine->Setup();
    SlotsReel* reel = AddReel(0);
    EXPECT_FALSE(reel->InitData(kStrip, 0));
    EXPECT_TRUE(log.Contains("only vertical top-to-bottom"));
    // The supported setting is put in just long enough to build the reel. On an unbuilt reel Spin
    // would fail for that reason alone, and its own check of the direction would go untested.
    machine->spinType = SpinType::Vertical;
    machine->slotsDirection = SlotsDirection::UpToDown;
    ASSERT_TRUE(reel->InitData(kStrip, 0));
    machine->spinType = type;
    machine->slotsDirection = dir;
    EXPECT_FALSE(reel->Spin());
    EXPECT_FALSE(reel->inSpin);
    TearDown();
  }
}

TEST_F(Reels, AStripOfRowCountPlusTwoWrapsAroundAndLands) {
  SlotsReel* reel = OneReel(3, {"A", "B", "C", "D", "E"});
  reel->Spin();
  for (int i = 0; i < 90; ++i) Frame();  // many times round the strip
  EXPECT_GE(reel->showImgIdx, 0);
  EXPECT_LT(reel->showImgIdx, 5);
  // The landing takes 2 x 3 - 1 = 5 strip symbols before the results and one after, six in all
  // from a strip of five, so the index wraps during the landing as well.
  reel->StopSpin({"E", "D", "C"});
  ASSERT_TRUE(RunUntilRest(reel));
  EXPECT_EQ(Visible(reel), (Names{"E", "D", "C"}));
}

TEST_F(Reels, TheTraceLogsEachFramesPositionStateAndCallbacks) {
  SlotsReel* reel = OneReel();
  std::vector<std::string> lines;
  SlotsTrace::sink = [&](const std::string& l) { lines.push_back(l); };
  SlotsTrace::Enable(true);
  reel->Spin();
  Frame();
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 compares only the start of the line. The minus sign is expected because
  // the reel moves down from 0 in its first frame.
  EXPECT_EQ(lines[0].rfind("[slots] frame 1 reel 0 y=-", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("state=Spinning"), std::string::npos) << lines[0];
  reel->StopSpin({"X", "Y", "Z"});
  ASSERT_TRUE(RunUntilRest(reel));
  // Counts the lines that hold the text, not its occurrences, so the three sprite callbacks have
  // to be logged on three separate lines.
  auto has = [&](const std::string& text) {
    int n = 0;
    for (auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(has(" SlotSetSprite "), 3);
  EXPECT_EQ(has(" StartDamping"), 1);
  EXPECT_EQ(has(" SlotReelEndSpin"), 1);
  EXPECT_GT(has("state=Landing"), 0);
  EXPECT_GT(has("state=Settling"), 0);
  // Height 0 and the idle state must meet in one line exactly once: the resting frame is still
  // written, and later ones are not.
  EXPECT_EQ(has(" y=0.00 state=Idle"), 1) << "the frame it rests";
  size_t before = lines.size();
  Frame();
  EXPECT_EQ(lines.size(), before) << "an idle reel writes nothing";
}

}  // namespace
}  // namespace slotstest
