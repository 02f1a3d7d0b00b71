// A one-shot entrance for the items of the grid or table on the same object: the items visible
// when the list first shows slide in and/or fade in, one after another, animGap seconds apart.
// Armed (enabled) -> started (the first visible item played) -> disabled the next frame; Reset
// finishes what runs and arms it again. Items that become visible after the start wait for Reset.
#pragma once
#include <map>
#include <string>

#include "client/ui/ScrollViewItemAnim.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/WidgetContainer.h"

class ScrollViewAnimController : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "ScrollViewAnimController"; }

  float animGap = 0.05f;
  float animDuration = 0.3f;
  bool isTweenPos = true;
  bool isTweenAlpha = true;

  std::map<int, engine::Ref<ScrollViewItemAnim>> mItemAnimMap;  // by the item's instance id
  bool mStart = false;
  engine::Ref<engine::ui::WidgetContainer> mWidgetContainer;

  void Awake() override;
  void Update() override;

  // Replays the entrance from the next frame on.
  void Reset();
  // The layout has finished (its grid or table is disabled), or the entrance only fades.
  bool IsAllowPlayAnim();
  void PlayItemAnim();
};
