// The cell of theme 2: shows a win amount instead of a picture. Its symbol name is a whole
// decimal number, the multiplier of the bet; the label shows bet x multiplier in the compact
// amount format of the cell's width class (2 x (width / 270)). The label is refreshed whenever
// the cell's reel places a symbol (the cell follows the reel that last took it from the pool).
#pragma once
#include <cstdint>
#include <string>

#include "client/slots/SlotsCell.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Label;
class TextureWidget;
}  // namespace engine::ui
class Theme2SlotsReel;

class Theme2SlotsCell : public SlotsCell {
 public:
  std::string TypeName() const override { return "Theme2SlotsCell"; }

  int defaultWidth = 270;
  int defaultHeight = 240;
  engine::Ref<engine::ui::TextureWidget> bg;
  engine::Ref<engine::ui::Label> winValeLabel;
  engine::Ref<Theme2SlotsReel> slotsReel;

  // Refreshes the amount label (the argument is not used). A symbol name that is not a whole
  // decimal number logs an error and shows "".
  void InitData(engine::GameObject* go = nullptr);
  // The text InitData shows; false for a name that is not a whole decimal number.
  static bool AmountText(const std::string& symbolName, double bet, int width, std::string& text);

 protected:
  void OnCellStart() override;
  void OnDestory() override;
  void OnTakenBy(SlotsReel* reel) override;

 private:
  void Follow(SlotsReel* reel);
  engine::Ref<SlotsReel> followed_;
  std::uint64_t handle_ = 0;
  bool started_ = false;
};
