// One symbol object on a reel (a component of every symbol template), or a long picture that
// spans several rows. The reel sets where it sits; the scripts read it in the callbacks.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Widget;
}
class SlotsReel;

class SlotsCell : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "SlotsCell"; }
  bool WantsUpdate() const override { return false; }

  engine::Ref<SlotsReel> slotReel;
  bool isResult = false;  // entered as a result of the current spin
  bool isShow = false;    // the scripts'
  int occupyRowCount = 1; // rows a long picture spans
  int row = 0;            // slot index + 1 (1 = bottom)
  int col = 0;
  engine::Ref<engine::ui::Widget> sprite;  // the symbol's picture
  std::string symbolName;
  engine::Ref<SlotsCell> longPicCell;  // the long picture this piece belongs to
  int remainShowCnt = 0;               // the scripts'
  int awayLongCenterCnt = 0;           // distance to the centre of its long picture, in half rows
  std::string parentSymbolName;        // the long picture's symbol name; empty for ordinary symbols

  void ResetInfo() { isResult = false; }
  // col + colCount * (rowCount - row): left to right, top row first (the top of column 0 is 0).
  // -1 for a cell that is on no reel.
  int GetLogicPos() const;
  // The depth of the sprite widget (nothing without one).
  void SetSymbolDepth(int val);

  // The reel that takes this object out of the pool calls it (a pooled object serves every reel
  // of its machine in turn).
  void TakenBy(SlotsReel* reel) { OnTakenBy(reel); }

  void Awake() final { OnCellCreate(); }
  void Start() final { OnCellStart(); }
  void OnDestroy() final { OnDestory(); }

 protected:
  // Hooks for the themes' cells, in this order: created, started, destroyed.
  virtual void OnCellCreate() {}
  virtual void OnCellStart() {}
  virtual void OnDestory() {}
  virtual void OnTakenBy(SlotsReel* /*reel*/) {}
};
