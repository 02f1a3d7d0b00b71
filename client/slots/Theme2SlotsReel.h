// The reel of theme 2 (amount cells): a plain reel with a layout tag and a value that only the
// scripts set and read.
#pragma once
#include <string>

#include "client/slots/SlotsReel.h"

enum class Theme2SlotsReelType {
  Type5_3 = 1,
  Type4_3 = 2,
  Type5_2 = 3,
  Type3_3 = 4,
  Type4_2 = 5,
  Type3_2 = 6,
  Type2_3 = 7,
  Type2_2 = 8,
  Type1_1 = 9
};

class Theme2SlotsReel : public SlotsReel {
 public:
  std::string TypeName() const override { return "Theme2SlotsReel"; }
  Theme2SlotsReelType reelType = Theme2SlotsReelType::Type5_3;
  int posVal = 0;
};
