/*
 * Turns the cell's symbol name into a win amount and keeps the label current as the cell moves
 * between reels. The start reads the cell size from the reel's controller, fills the label and
 * subscribes to the reel's symbol callback; a later take from the pool goes through Follow, which
 * moves the subscription.
 */
#include "client/slots/Theme2SlotsCell.h"

#include <charconv>
#include <cmath>

#include "client/base/Logger.h"
#include "client/slots/SlotsController.h"
#include "client/slots/SlotsTypes.h"
#include "client/slots/SlotsUtil.h"
#include "client/slots/Theme2SlotsReel.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextureWidget.h"

bool Theme2SlotsCell::AmountText(const std::string& symbolName, double bet, int width, std::string& text) {
  unsigned long long multiple = 0;
  const char* first = symbolName.data();
  const char* last = first + symbolName.size();
  auto [end, ec] = std::from_chars(first, last, multiple);
  // from_chars on an unsigned type takes no sign or leading space and reports overflow through ec;
  // the end check refuses trailing characters, as in "12x".
  if (symbolName.empty() || ec != std::errc() || end != last) {
    text.clear();
    return false;
  }
  // The division is whole: a width of 270 gives class 2, 540 gives class 4, and 269 gives class 0.
  text = SlotsUtil::GetStaticLengthCureency(bet * static_cast<double>(multiple), 2 * (width / 270));
  return true;
}

void Theme2SlotsCell::InitData(engine::GameObject*) {
  std::string text;
  if (!AmountText(symbolName, SlotsData::bet, defaultWidth, text))
    Logger::Error("(Theme2SlotsCell.InitData) the symbol name is not a whole number: \"" + symbolName + "\"");
  if (engine::ui::Label* label = winValeLabel.get()) label->set_text(text);
}

void Theme2SlotsCell::OnCellStart() {
  started_ = true;
  slotsReel = slotReel.As<Theme2SlotsReel>();
  SlotsReel* reel = slotReel.get();
  if (SlotsController* c = reel ? reel->controller.get() : nullptr) {
    defaultWidth = static_cast<int>(std::nearbyint(c->symbolWidth));  // halves to even
    defaultHeight = static_cast<int>(std::nearbyint(c->symbolSizePlusMargin));
  }
  if (engine::ui::TextureWidget* w = bg.get()) w->SetDimensions(defaultWidth, defaultHeight);
  InitData();
  Follow(reel);
}

void Theme2SlotsCell::OnTakenBy(SlotsReel* reel) {
  // Before the start the size is not yet read, so OnCellStart does the first Follow itself.
  if (started_) Follow(reel);
}

void Theme2SlotsCell::Follow(SlotsReel* reel) {
  // Keeps a reel that takes its own cell again from getting a second handler.
  if (followed_.get() == reel && handle_) return;
  if (SlotsReel* old = followed_.get()) old->instanceSymbolCallBack.RemoveHandle(handle_);
  handle_ = 0;
  followed_ = reel;
  slotsReel = engine::Ref<SlotsReel>(reel).As<Theme2SlotsReel>();
  if (!reel) return;
  engine::Ref<Theme2SlotsCell> self(this);
  handle_ = reel->instanceSymbolCallBack.Add([self](engine::GameObject* go) {
    if (Theme2SlotsCell* cell = self.get()) cell->InitData(go);
  });
}

void Theme2SlotsCell::OnDestory() {
  if (SlotsReel* old = followed_.get()) old->instanceSymbolCallBack.RemoveHandle(handle_);
  handle_ = 0;
  followed_ = {};
}
