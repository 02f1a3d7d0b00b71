// One column of a slots machine: scrolls a strip of symbol names through rowCount visible slots,
// recycles the symbol objects through the machine's pool, lands the results the scripts hand it
// (2 * rowCount - 1 strip symbols, then the results, then one strip symbol: results[0] ends in
// the bottom row), overshoots by dampingHeight and settles back along the damping curve.
//
// Slots are numbered from the bottom: symbolPos[0] is where cells leave, symbolPos[rowCount] the
// entry slot just above the window. The strip is read from high index to low and wraps. Only
// vertical top-to-bottom reels are built: the settle is defined for that direction alone, so a
// machine set up for any other refuses to build or spin its reels (with an error).
//
// Everything is checked where it comes in: a strip needs at least rowCount + 2 names, all with a
// template; results need rowCount known names. A refused call logs an error and changes nothing.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class SlotsCell;
class SlotsController;

class SlotsReel : public engine::Behaviour {
 public:
  using ObjectAction = engine::Delegate<engine::GameObject*>;

  std::string TypeName() const override { return "SlotsReel"; }

  engine::Ref<SlotsController> controller;
  float speed = 0;  // the last free-spinning speed
  std::vector<engine::Vector3> symbolPos;
  std::vector<engine::Ref<SlotsCell>> slotsCells;
  bool inSpin = false, inStop = false, inDamping = false;
  int stopOffset = -2;
  bool isFirstInit = false;
  float moveOffset = 0;
  float spinLastTime = 0;
  float dampingLastTime = 0;
  std::vector<std::string> showReel;
  int showImgIdx = 0;
  std::vector<std::string> results;
  int col = 0;
  int row = 0;  // the scripts'
  engine::Vector3 dampingTo;
  ObjectAction onSetSprite, stopedCallBack, initCallBack, instanceSymbolCallBack, startDampingCallBack,
      resetBoardCallBack;
  engine::Ref<SlotsCell> longPicCell;
  std::vector<engine::Ref<SlotsCell>> longPicCellList;
  int SpinCount = 0;
  std::string editShowReelSymbolName;
  int editLastIdx = -1;
  int readyStopCount = 0;
  engine::Vector3 defaultPos;

  // Sets the strip and the column and builds the board the first time; false (and an error)
  // when the strip or the machine cannot be used.
  bool InitData(const std::vector<std::string>& strip, int column);
  // Replaces the cells of slots 0.. by the given names (up to rowCount + 1), bottom first.
  bool ResetBoard(const std::vector<std::string>& symbolReel);
  // Replaces the strip only.
  bool SetShowReel(const std::vector<std::string>& strip);
  bool Spin();
  // Requests landing on results (rowCount names, [0] = bottom row); ignored while landing.
  bool StopSpin(const std::vector<std::string>& stopResults);
  // One shift of every cell down by a slot; the entering name is results[idx] (isSetResult and
  // idx < rowCount) or showReel[idx] (wrapped into the strip).
  void SymbolShiftDown(bool isSetResult, int idx);

  float GetSpeed() const;
  engine::Vector3 GetDampingPos() const;
  bool Completed() const { return !inSpin && !inStop; }

  // The checks the setters run (an error logged for each refusal); `what` names the caller.
  bool CheckStrip(const std::vector<std::string>& strip, const char* what) const;
  bool CheckResults(const std::vector<std::string>& names, const char* what) const;
  // "Idle", "Spinning", "Landing", "Overrun", "Settling" or "Unbuilt".
  const char* StateName() const;
  // The names in slots 0..rowCount (bottom first); "" for an empty slot.
  std::vector<std::string> SlotNames() const;

  void Update() override;

 private:
  void CaCalculatePos(engine::Vector3& pos, float d, bool isReset) const;
  void UpdateInDamping(const engine::Vector3& pos);
  void Damping(engine::Vector3& pos, float dt);
  void MoveLongPictures();
  // A full slot travelled: back by one slot, the long pictures along, one shift.
  bool FullStep(engine::Vector3& pos);
  engine::GameObject* Take(const std::string& name);
  void Return(SlotsCell* cell);
  void Place(SlotsCell* cell, int slot);
  // Long-picture grouping of a build (everyPiece) or a reset (only a group's first piece).
  struct Grouping {
    int g = 0, s = -1;
    engine::Ref<SlotsCell> picture;
  };
  void Group(Grouping& grouping, SlotsCell* cell, bool everyPiece);
  int WrapIndex(int idx) const;
  void Trace(const char* what, engine::GameObject* go) const;
};
