// A slots machine on a manual clock: symbol templates (inactive children of the machine), reels
// with their slots one step (100) apart from the bottom, and a journal of every callback.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/content/GameObjectPool.h"
#include "client/slots/SlotsCell.h"
#include "client/slots/SlotsComponents.h"
#include "client/slots/SlotsController.h"
#include "client/slots/SlotsReel.h"
#include "client/slots/SlotsTrace.h"
#include "client/slots/SlotsTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/UI.h"

namespace slotstest {

using engine::GameObject;
using Names = std::vector<std::string>;

// One journal entry. The name is the symbol of the cell passed to the callback, and empty when
// there is no object, no cell on it, or the event is the machine's.
struct Event {
  int frame;
  int reel;  // -1: the machine
  std::string what;
  std::string name;
};

// Builds a machine step by step: MakeMachine first, then AddReel for each column, then whatever
// setup the test needs. Frame moves time on, and the events collected on the way are read with
// Count and NamesOf.
class MachineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The world is emptied on both sides of a test, so no object from another one is updated by
    // RunFrame.
    engine::Player::ResetWorld();
    clock = engine::Time::UseManualClock();
    engine::ui::RegisterComponents();
    GameObjectPool::RegisterType();
    RegisterSlotsComponents();
    SlotsData::Reset();
    SlotsTrace::enabled = false;
    SlotsTrace::sink = nullptr;
    // A fixed seed makes the random symbols the same on each run.
    SlotsRandom::Seed(7);
    events.clear();
    reels.clear();
    machine = nullptr;
  }
  void TearDown() override {
    SlotsTrace::enabled = false;
    SlotsTrace::sink = nullptr;
    // Drops any random source a test has put in, as it would otherwise carry over to the next.
    SlotsRandom::SetSource(nullptr);
    SlotsData::Reset();
    engine::Player::ResetWorld();
  }

  // The machine's object with a template per name (a long picture when the name is in `longs`:
  // name -> occupyRowCount), not yet set up.
  SlotsController* MakeMachine(int rows, int cols, const Names& symbols, const std::map<std::string, int>& longs = {}) {
    GameObject* go = GameObject::Create("Machine");
    machine = go->AddComponent<SlotsController>();
    machine->rowCount = rows;
    machine->colCount = cols;
    // Matches the step of 100 that AddReel uses for the slot positions; change the two together.
    machine->symbolSizePlusMargin = 100;
    machine->dampingHeight = 30;
    machine->instanceSymbolCount = 2;
    GameObject* shelf = GameObject::Create("Symbols", go->transform());
    // The templates stay active themselves but are inactive through their parent.
    shelf->SetActive(false);
    for (const std::string& n : symbols) AddTemplate(n, 1);
    // Long pictures come after the plain symbols and in name order, as the map sorts them. That is
    // also their order in usingSymbols.
    for (const auto& [n, rowsSpanned] : longs) AddTemplate(n, rowsSpanned);
    return machine;
  }
  // Needs a machine from MakeMachine, whose "Symbols" child it looks up. It can be called later
  // too, for a template that needs changes of its own.
  SlotsCell* AddTemplate(const std::string& name, int occupy) {
    GameObject* shelf = machine->transform()->Find("Symbols")->gameObject();
    GameObject* t = GameObject::Create(name, shelf->transform());
    auto* cell = t->AddComponent<SlotsCell>();
    cell->occupyRowCount = occupy;
    machine->usingSymbols.push_back({name, t});
    return cell;
  }
  // Returns the first template of that name, or null when there is none. Changing it affects the
  // template and not a copy.
  SlotsCell* TemplateCell(const std::string& name) {
    for (auto& e : machine->usingSymbols)
      if (e.symbolName == name) return e.obj->GetComponent<SlotsCell>();
    return nullptr;
  }
  // A reel under the machine, recorded in `events`; not yet built.
  SlotsReel* AddReel(int col) {
    GameObject* go = GameObject::Create("Reel" + std::to_string(col), machine->transform());
    go->transform()->set_localPosition({static_cast<float>(col) * 200, 0, 0});
    auto* reel = go->AddComponent<SlotsReel>();
    reel->controller = machine;
    // One position more than there are rows: 3 rows give heights 0, 100, 200 and 300, the last one
    // above the visible part.
    for (int s = 0; s <= machine->rowCount; ++s) reel->symbolPos.push_back({0, static_cast<float>(s) * 100, 0});
    // Hooked up before the reel is built, so that the init and instance callbacks of the build are
    // in the journal too.
    Record(reel, col);
    reels.push_back(reel);
    return reel;
  }
  void Record(SlotsReel* reel, int col) {
    auto cellName = [](GameObject* g) {
      auto* c = g ? g->GetComponent<SlotsCell>() : nullptr;
      return c ? c->symbolName : std::string();
    };
    auto add = [this, col, cellName](const char* what) {
      // The lambda keeps only the pointer what, which is enough because each caller passes a
      // string literal.
      return [this, col, what, cellName](GameObject* g) {
        events.push_back({engine::Time::frameCount(), col, what, cellName(g)});
      };
    };
    reel->initCallBack.Add(add("init"));
    reel->instanceSymbolCallBack.Add(add("instance"));
    reel->resetBoardCallBack.Add(add("reset"));
    reel->onSetSprite.Add(add("sprite"));
    reel->startDampingCallBack.Add(add("damping"));
    reel->stopedCallBack.Add(add("stopped"));
  }
  void RecordSpinEnd() {
    machine->spinEndCallBack.Add([this] { events.push_back({engine::Time::frameCount(), -1, "spinEnd", ""}); });
  }
  // -2 stands for any source, because -1 is already taken by the machine.
  int Count(const std::string& what, int reel = -2) const {
    int n = 0;
    for (const Event& e : events)
      if (e.what == what && (reel == -2 || e.reel == reel)) ++n;
    return n;
  }
  // Names come in the order of the callbacks, with repeats kept.
  Names NamesOf(const std::string& what, int reel) const {
    Names out;
    for (const Event& e : events)
      if (e.what == what && e.reel == reel) out.push_back(e.name);
    return out;
  }
  void Frame(double dt = 1.0 / 30) {
    // The clock moves before the frame runs, so the frame already sees the new time.
    clock->Advance(dt);
    engine::Player::RunFrame();
  }
  // Frames until the reel rests (at most maxFrames); false when it never does.
  bool RunUntilRest(SlotsReel* reel, int maxFrames = 2000, double dt = 1.0 / 30) {
    // Completed is tested before each frame, so a reel already at rest returns true without
    // running one. Start the spin first.
    for (int i = 0; i < maxFrames && !reel->Completed(); ++i) Frame(dt);
    return reel->Completed();
  }
  // The names in the visible slots, bottom first.
  static Names Visible(const SlotsReel* reel) {
    Names all = reel->SlotNames();
    // Drops the extra slot above the visible rows, which is the last since the slots run from the
    // bottom up.
    all.pop_back();
    return all;
  }

  std::shared_ptr<engine::ManualClock> clock;
  SlotsController* machine = nullptr;
  std::vector<SlotsReel*> reels;
  std::vector<Event> events;
};

}  // namespace slotstest
