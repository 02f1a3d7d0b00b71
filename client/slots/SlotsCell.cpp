/*
 * Works out a cell's board index from its reel's controller and passes a depth on to its sprite.
 */
#include "client/slots/SlotsCell.h"

#include "client/slots/SlotsController.h"
#include "client/slots/SlotsReel.h"
#include "engine/ui/Widget.h"

int SlotsCell::GetLogicPos() const {
  SlotsReel* reel = slotReel.get();
  SlotsController* c = reel ? reel->controller.get() : nullptr;
  if (!c) return -1;
  // With 3 rows and 5 columns, row 1 of col 4 gives 4 + 5 * 2 = 14.
  return col + c->colCount * (c->rowCount - row);
}

void SlotsCell::SetSymbolDepth(int val) {
  if (engine::ui::Widget* w = sprite.get()) w->set_depth(val);
}
