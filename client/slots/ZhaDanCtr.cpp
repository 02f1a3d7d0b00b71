/*
 * Hides the pieces of an effect once, then shows and restarts them on each trigger. Awake and
 * TriggerCallBack both go through Collect, so either may come first.
 */
#include "client/slots/ZhaDanCtr.h"

#include <algorithm>

#include "client/ui/FrameAnimPlayer.h"
#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Tweener.h"

void ZhaDanCtr::Collect() {
  // An Awake that comes after the first trigger must not hide the pieces that are already playing.
  if (collected_) return;
  collected_ = true;
  if (FrameAnimPlayer* player = eap.get()) player->gameObject()->SetActive(false);
  allTweens.clear();
  for (const auto& chosen : tweenAnim) {
    engine::ui::Tweener* t = chosen.get();
    if (!t) continue;
    engine::GameObject* go = t->gameObject();
    go->SetActive(false);
    for (engine::ui::Tweener* each : go->GetComponents<engine::ui::Tweener>()) {
      // Two chosen tweens on one object name its tweens once.
      bool known = std::any_of(allTweens.begin(), allTweens.end(),
                               [each](const engine::Ref<engine::ui::Tweener>& r) { return r.get() == each; });
      if (!known) allTweens.emplace_back(each);
    }
  }
}

void ZhaDanCtr::TriggerCallBack() {
  Collect();
  if (FrameAnimPlayer* player = eap.get()) {
    player->gameObject()->SetActive(true);
    player->Play();
  }
  if (engine::anim::Animation* clip = anim.get()) clip->Play();
  for (const auto& ref : allTweens) {
    engine::ui::Tweener* t = ref.get();
    if (!t) continue;
    t->gameObject()->SetActive(true);
    // Rewinds a tween that already ran, so a second trigger plays from the start too.
    t->ResetToBeginning();
    t->PlayForward();
  }
}
