// A grid for long scrolling lists. Every item stays in the list (nothing is recycled or re-bound):
// the items farther than one cell outside the visible clip area of the scroll panel above are
// switched off, so only the visible ones are drawn. It lays out once when it starts and then
// disables itself; culling follows each reposition of the grid and each clip move of the panel.
//
// An item is on exactly when its position in the grid's space lies strictly inside the panel's
// clip rectangle (taken into the grid's space) widened by one cell along the scroll axis. An item
// that is being pressed keeps its state. A reposition (or a change in the set of children) culls
// every item and indexes them by their place on the scroll axis; a clip move then only looks at
// the items that enter or leave the window, so its cost does not grow with the list. An item moved
// by other code without a reposition is culled by where it was at the last one.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/Grid.h"

namespace engine::ui {
class Panel;
class ScrollView;
}  // namespace engine::ui

class UIGridForLargeList : public engine::ui::Grid {
 public:
  UIGridForLargeList();
  std::string TypeName() const override { return "UIGridForLargeList"; }

  bool cullContent = true;

  engine::Transform* mTrans = nullptr;
  engine::Ref<engine::ui::ScrollView> mScroll;
  bool mHorizontal = false;

  // Finds the panel and its scroll view, hooks culling to repositions and clip moves, and lays
  // out inactive children too.
  void Init() override;
  // False without a scroll view above, or when it moves neither horizontally nor vertically.
  bool CacheScrollView();
  void OnMove(engine::ui::Panel* panel);
  // Culls every item (and indexes them for the clip moves that follow).
  void CullContent();
  void OnDestroy() override;

 private:
  struct Entry {
    float pos;
    engine::Ref<engine::GameObject> go;
  };
  bool Window(float& lo, float& hi) const;
  void CullWindow();
  void SetOn(engine::GameObject* go, bool on);
  bool Stale() const;

  bool scrollValid_ = false;
  int hookedPanel_ = 0;                 // instance id of the panel whose clip moves we follow
  engine::Ref<engine::ui::Panel> panelRef_;
  std::vector<Entry> index_;            // items by place on the scroll axis
  size_t onBegin_ = 0, onEnd_ = 0;      // index_[onBegin_, onEnd_) were on after the last cull
  std::vector<engine::Ref<engine::GameObject>> held_;  // pressed items that kept their state
  int childCount_ = -1;
};
