// The scroll view that goes with UIGridForLargeList: its content's bounds count switched-off
// items and widgets too, so culling never shrinks the scrollable area. Measured when needed
// (layouts and the toolkit invalidate the cached value when the content changes).
#pragma once
#include <string>

#include "engine/ui/ScrollView.h"

class UIScrollViewForLargeList : public engine::ui::ScrollView {
 public:
  UIScrollViewForLargeList() = default;
  std::string TypeName() const override { return "UIScrollViewForLargeList"; }
  const engine::ui::Bounds& bounds() override;
};
