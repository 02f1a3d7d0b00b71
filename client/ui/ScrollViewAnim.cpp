// ScrollViewAnimController and ScrollViewItemAnim.
#include "client/ui/ScrollViewAnimController.h"
#include "client/ui/ScrollViewItemAnim.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TweenAlpha.h"
#include "engine/ui/TweenPosition.h"

using engine::GameObject;
using engine::Transform;
using engine::ui::Widget;

// ---------------------------------------------------------------- ScrollViewItemAnim

void ScrollViewItemAnim::Collect() {
  mWidgets.clear();
  for (Widget* w : gameObject()->GetComponentsInChildren<Widget>(true)) mWidgets.emplace_back(w);
}

// An item whose own object has no UIRect gets a 2 by 2 widget. It is added to mWidgets by hand
// because Collect ran before it existed.
void ScrollViewItemAnim::Awake() {
  Collect();
  engine::ui::UIRect* rect = gameObject()->GetComponent<engine::ui::UIRect>();
  if (!rect) {
    Widget* w = gameObject()->AddComponent<Widget>();
    w->SetDimensions(2, 2);
    rect = w;
    mWidgets.emplace_back(w);
    // The parent's content changed: the scroll view above measures again.
    for (Transform* p = transform()->parent(); p; p = p->parent())
      if (auto* sv = p->gameObject()->GetComponent<engine::ui::ScrollView>()) {
        sv->InvalidateBounds();
        break;
      }
  }
  mRect = rect;
}

void ScrollViewItemAnim::SetAnimData(float animDuration, bool isTweenPos, bool isTweenAlpha) {
  mAnimDuration = animDuration;
  mIsTweenPos = isTweenPos;
  mIsTweenAlpha = isTweenAlpha;
}

bool ScrollViewItemAnim::IsVisible() {
  // After Reset the widgets are gathered again, so children added or replaced since the first play
  // are counted.
  if (mIsWidgetInvalidate) Collect();
  if (mWidgets.empty()) return true;
  for (auto& r : mWidgets) {
    Widget* w = r.get();
    // Destroyed, disabled and inactive widgets are skipped. If that leaves none, the item is not
    // visible, unlike an item with an empty list.
    if (!w || !w->enabled() || !w->gameObject()->activeInHierarchy()) continue;
    engine::ui::Panel* p = w->panel();
    if (!p || p->IsVisible(w)) return true;
  }
  return false;
}

void ScrollViewItemAnim::Play(float delay) {
  GameObject* go = gameObject();
  if (mIsTweenAlpha) {
    auto* t = engine::ui::TweenAlpha::Begin(go, mAnimDuration, 1);
    t->from = 0.01f;
    t->to = 1;
    t->delay = delay;
    // The start value is set at once so the item is already faint during its delay instead of
    // showing fully and then jumping back.
    t->set_value(0.01f);
    mTweenerList.emplace_back(t);
  }
  if (mIsTweenPos) {
    // The current position is the end point and must be read before the tween moves the item. A
    // place of (0, -100, 0) gives a start of (500, -100, 0).
    engine::Vector3 place = transform()->localPosition();
    auto* t = engine::ui::TweenPosition::Begin(go, mAnimDuration, place);
    t->from = place + START_POS_VAL;
    t->to = place;
    t->set_value(t->from);
    t->delay = delay;
    mTweenerList.emplace_back(t);
  }
}

void ScrollViewItemAnim::Finish() {
  for (auto& r : mTweenerList)
    if (engine::ui::Tweener* t = r.get()) t->Finish();
}

// ---------------------------------------------------------------- ScrollViewAnimController

void ScrollViewAnimController::Awake() {
  mWidgetContainer = gameObject()->GetComponent<engine::ui::WidgetContainer>();
}

void ScrollViewAnimController::Update() {
  if (mStart) {
    set_enabled(false);
    return;
  }
  // Until some item is visible this is tried again each frame, so a list filled late still gets
  // its entrance.
  if (IsAllowPlayAnim()) PlayItemAnim();
}

// A slide has to wait for the layout, since Play takes the item's current position as its
// destination. Without a container only a pure fade may start.
bool ScrollViewAnimController::IsAllowPlayAnim() {
  engine::ui::WidgetContainer* c = mWidgetContainer.get();
  if (c && !c->enabled()) return true;
  return !isTweenPos;
}

void ScrollViewAnimController::PlayItemAnim() {
  int n = 0;
  // A copy: adding an item's animation may not change the children, but handlers could.
  std::vector<Transform*> children = transform()->children();
  for (Transform* child : children) {
    GameObject* go = child->gameObject();
    if (!go->activeSelf() || go->destroyPending()) continue;
    ScrollViewItemAnim* item = nullptr;
    auto it = mItemAnimMap.find(go->GetInstanceID());
    if (it != mItemAnimMap.end()) item = it->second.get();
    if (!item) {
      item = go->GetComponent<ScrollViewItemAnim>();
      if (!item) item = go->AddComponent<ScrollViewItemAnim>();
      // Settings are handed over when an item is recorded, so later changes to them reach it only
      // after Reset has emptied the map.
      item->SetAnimData(animDuration, isTweenPos, isTweenAlpha);
      mItemAnimMap[go->GetInstanceID()] = item;
    }
    if (item->IsVisible()) {
      if (!item->lastVisible) {
        ++n;
        // n counts only the items played in this pass and is raised first: with a gap of 0.05 the
        // delays are 0.05, 0.10, 0.15. Hidden items leave no hole in the sequence.
        item->Play(animGap * static_cast<float>(n));
      }
      item->lastVisible = true;
      mStart = true;
    }
  }
}

void ScrollViewAnimController::Reset() {
  for (auto& [id, r] : mItemAnimMap) {
    ScrollViewItemAnim* item = r.get();
    if (!item) continue;  // destroyed since it was recorded
    // Running tweens must end first: the next Play reads the item's position as its destination,
    // and a half-finished slide would shift it.
    item->Finish();
    item->lastVisible = false;
    item->Reset();
  }
  mItemAnimMap.clear();
  mStart = false;
  set_enabled(true);
}
