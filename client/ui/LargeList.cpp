// UIGridForLargeList and UIScrollViewForLargeList.
#include <algorithm>

#include "client/ui/UIGridForLargeList.h"
#include "client/ui/UIScrollViewForLargeList.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using engine::ui::Panel;
using engine::ui::ScrollView;

// ---------------------------------------------------------------- UIGridForLargeList

UIGridForLargeList::UIGridForLargeList() {
  cellWidth = 200;
  cellHeight = 200;
}

// Looks for the scroll view on the panel's own object. Only purely horizontal or vertical movement
// sets scrollValid_; otherwise Window gives no range and culling leaves the cells as they are.
bool UIGridForLargeList::CacheScrollView() {
  mTrans = transform();
  mPanel = Panel::Find(mTrans);
  ScrollView* sv = mPanel ? mPanel->gameObject()->GetComponent<ScrollView>() : nullptr;
  mScroll = sv;
  scrollValid_ = false;
  if (!sv) return false;
  if (sv->movement == ScrollView::Movement::Horizontal) {
    mHorizontal = true;
  } else if (sv->movement == ScrollView::Movement::Vertical) {
    mHorizontal = false;
  } else {
    return false;
  }
  scrollValid_ = true;
  return true;
}

// Can run again after the grid has come under another panel: the reposition handler is added once,
// while the clip handler moves from the old panel to the new one. Both go through a Ref, so they
// do nothing once the grid is gone.
void UIGridForLargeList::Init() {
  CacheScrollView();
  engine::Ref<UIGridForLargeList> self(this);
  if (!mInitDone) {
    onReposition.Add([self] {
      if (UIGridForLargeList* g = self.get()) g->CullContent();
    });
  }
  if (mPanel && hookedPanel_ != mPanel->GetInstanceID()) {
    if (Panel* old = panelRef_.get()) old->onClipMove.RemoveKey(reinterpret_cast<std::uintptr_t>(this));
    mPanel->onClipMove.Add(
        [self](Panel* p) {
          if (UIGridForLargeList* g = self.get()) g->OnMove(p);
        },
        reinterpret_cast<std::uintptr_t>(this));
    hookedPanel_ = mPanel->GetInstanceID();
    panelRef_ = mPanel;
  }
  mInitDone = true;
  hideInactive = false;
}

void UIGridForLargeList::OnDestroy() {
  if (Panel* p = panelRef_.get()) p->onClipMove.RemoveKey(reinterpret_cast<std::uintptr_t>(this));
}

void UIGridForLargeList::OnMove(Panel*) {
  if (!cullContent) return;
  if (Stale())
    CullContent();
  else
    CullWindow();
}

bool UIGridForLargeList::Window(float& lo, float& hi) const {
  if (!scrollValid_ || !mPanel || !mTrans) return false;
  auto corners = mPanel->worldCorners();
  Vector3 c0 = mTrans->InverseTransformPoint(corners[0]);
  Vector3 c2 = mTrans->InverseTransformPoint(corners[2]);
  float a = mHorizontal ? c0.x : c0.y, b = mHorizontal ? c2.x : c2.y;
  float cell = mHorizontal ? cellWidth : cellHeight;
  // One cell of margin on both sides switches cells on before they scroll into sight: corners at
  // -300 and 300 with a cell of 200 give lo = -500 and hi = 500.
  lo = std::min(a, b) - cell;
  hi = std::max(a, b) + cell;
  return true;
}

void UIGridForLargeList::SetOn(GameObject* go, bool on) {
  if (!go || go->activeSelf() == on) return;
  // A pressed object keeps its state for now, so that culling does not cut off the press; held_
  // queues it for the next CullWindow.
  if (engine::ui::Camera::IsPressed(go)) {
    held_.emplace_back(go);
    return;
  }
  go->SetActive(on);
}

// Compares the number of children only. Cells that move while the count stays the same reach the
// index through onReposition, which runs CullContent.
bool UIGridForLargeList::Stale() const {
  return !mTrans || mTrans->childCount() != childCount_;
}

// The full rebuild: switches each listed child by the window, sorts the index by position and sets
// the range [onBegin_, onEnd_) from which CullWindow continues. Without a window the range stays
// empty.
void UIGridForLargeList::CullContent() {
  index_.clear();
  held_.clear();
  onBegin_ = onEnd_ = 0;
  childCount_ = mTrans ? mTrans->childCount() : -1;
  if (!mTrans) return;
  float lo = 0, hi = 0;
  bool window = Window(lo, hi);
  for (Transform* t : GetChildList()) {
    float pos = mHorizontal ? t->localPosition().x : t->localPosition().y;
    index_.push_back({pos, engine::Ref<GameObject>(t->gameObject())});
    if (cullContent && window) SetOn(t->gameObject(), lo < pos && pos < hi);
  }
  std::stable_sort(index_.begin(), index_.end(), [](const Entry& a, const Entry& b) { return a.pos < b.pos; });
  if (window) {
    // Both ends are exclusive, as in the test above: positions -600, -500, 0 and 500 with lo =
    // -500 and hi = 500 give onBegin_ = 2 and onEnd_ = 3.
    onBegin_ = static_cast<size_t>(
        std::upper_bound(index_.begin(), index_.end(), lo, [](float v, const Entry& e) { return v < e.pos; }) -
        index_.begin());
    onEnd_ = static_cast<size_t>(
        std::lower_bound(index_.begin(), index_.end(), hi, [](const Entry& e, float v) { return e.pos < v; }) -
        index_.begin());
    if (onEnd_ < onBegin_) onEnd_ = onBegin_;
  }
}

void UIGridForLargeList::CullWindow() {
  float lo = 0, hi = 0;
  if (!Window(lo, hi)) return;
  // The window's new ends: walked from the old ones (a scroll moves them by a few rows), or
  // searched for after a long jump.
  const size_t n = index_.size();
  size_t b = onBegin_, e = onEnd_;
  // The four walks share this budget of steps. Once it is used up both ends are searched for
  // afresh, so a walk cut short never decides the range.
  constexpr int kWalk = 32;
  int walked = 0;
  while (walked < kWalk && b > 0 && index_[b - 1].pos > lo) --b, ++walked;
  while (walked < kWalk && b < n && index_[b].pos <= lo) ++b, ++walked;
  while (walked < kWalk && e < n && index_[e].pos < hi) ++e, ++walked;
  while (walked < kWalk && e > 0 && index_[e - 1].pos >= hi) --e, ++walked;
  if (walked >= kWalk) {
    b = static_cast<size_t>(
        std::upper_bound(index_.begin(), index_.end(), lo, [](float v, const Entry& x) { return v < x.pos; }) -
        index_.begin());
    e = static_cast<size_t>(
        std::lower_bound(index_.begin(), index_.end(), hi, [](const Entry& x, float v) { return x.pos < v; }) -
        index_.begin());
  }
  if (e < b) e = b;
  bool dead = false;
  // Pressed items that kept their state get their turn again.
  std::vector<engine::Ref<GameObject>> held;
  // Swapped out first, because SetOn puts an object that is still pressed back into held_ during
  // the loop.
  held.swap(held_);
  for (auto& r : held) {
    GameObject* go = r.get();
    if (!go) continue;
    float pos = mHorizontal ? go->transform()->localPosition().x : go->transform()->localPosition().y;
    SetOn(go, lo < pos && pos < hi);
  }
  // Leaving: on before, off now.
  for (size_t i = onBegin_; i < onEnd_; ++i) {
    if (i >= b && i < e) continue;
    GameObject* go = index_[i].go.get();
    if (!go) {
      dead = true;
      continue;
    }
    SetOn(go, false);
  }
  for (size_t i = b; i < e; ++i) {
    GameObject* go = index_[i].go.get();
    if (!go) {
      dead = true;
      continue;
    }
    SetOn(go, true);
  }
  onBegin_ = b;
  onEnd_ = e;
  // Waits until both loops are done, since the rebuild clears the index_ they read.
  if (dead) CullContent();
}

// ---------------------------------------------------------------- UIScrollViewForLargeList

const engine::ui::Bounds& UIScrollViewForLargeList::bounds() {
  // The measured bounds are reused while boundsValid_ holds, so a change to the content shows only
  // after the flag is cleared.
  if (!boundsValid_) {
    bounds_ = engine::ui::CalculateRelativeWidgetBounds(transform(), transform(), true);
    boundsValid_ = true;
  }
  return bounds_;
}
