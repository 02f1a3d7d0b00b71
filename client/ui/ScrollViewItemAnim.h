// The entrance animation of one list item (added on demand by ScrollViewAnimController): it
// slides in from START_POS_VAL beside its place and/or fades in from 0.01, after a delay.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Tweener.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Widget.h"

class ScrollViewItemAnim : public engine::Behaviour {
 public:
  static constexpr engine::Vector3 START_POS_VAL{500, 0, 0};

  std::string TypeName() const override { return "ScrollViewItemAnim"; }
  bool WantsUpdate() const override { return false; }

  bool lastVisible = false;
  std::vector<engine::Ref<engine::ui::Widget>> mWidgets;  // inactive ones included
  engine::Ref<engine::ui::UIRect> mRect;
  float mAnimDuration = 0.1f;
  bool mIsTweenPos = false, mIsTweenAlpha = false;
  bool mIsWidgetInvalidate = false;  // reset since the first play
  std::vector<engine::Ref<engine::ui::Tweener>> mTweenerList;

  void Awake() override;
  void OnDisable() override { Finish(); }

  void SetAnimData(float animDuration, bool isTweenPos, bool isTweenAlpha);
  // Without widgets an item counts as visible; else when one of them is active, enabled and not
  // clipped out by its panels.
  bool IsVisible();
  void Play(float delay);
  // Every tween started on the item jumps to its end.
  void Finish();
  void Reset() { mIsWidgetInvalidate = true; }

 private:
  void Collect();
};
