/*
 * Finds or adds the object's Animation, calls the caller's loader only when the component holds no
 * clip under the key, and then plays it, so a second play of the same key loads nothing.
 */
#include "client/content/PlayAnimation.h"

#include "client/base/Logger.h"
#include "engine/anim/Animation.h"
#include "engine/anim/RealTimeAnimation.h"

namespace Brennic {

void PlayAnimationClip(const char* who, engine::GameObject* obj, const std::string& animationKey,
                       const std::string& animationPath, bool ignoreTimeScale,
                       const std::function<std::shared_ptr<engine::anim::AnimationClip>(std::string* error)>& loadClip) {
  if (!obj) {
    Logger::Error(std::string(who) + " no object to play " + animationKey + " on");
    return;
  }
  auto* anim = obj->GetComponent<engine::anim::Animation>();
  if (!anim) anim = obj->AddComponent<engine::anim::Animation>();
  // The test is by key alone: a clip already held under animationKey is played even when
  // animationPath now names another one. The path then matters only to the log line of a failed
  // load.
  if (!anim->GetClip(animationKey)) {
    std::string error;
    std::shared_ptr<engine::anim::AnimationClip> clip = loadClip(&error);
    if (!clip) {
      Logger::Error(std::string(who) + " no animation clip at " + animationPath + " for " + animationKey +
                    (error.empty() ? "" : ": " + error));
      return;
    }
    anim->AddClip(std::move(clip), animationKey);
  }
  if (ignoreTimeScale) {
    auto* realTime = obj->GetComponent<engine::anim::RealTimeAnimation>();
    if (!realTime)
      realTime = obj->AddComponent<engine::anim::RealTimeAnimation>();
    else
      realTime->time = 0;
    realTime->set_enabled(true);
  }
  anim->Play(animationKey);
}

}  // namespace Brennic
