// The one implementation behind ResourceManager.PlayAnimation and VersionManager.PlayAnimation;
// they differ only in where the clip comes from and in their log prefix.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/core/GameObject.h"

namespace Brennic {

// Plays the clip animationKey on obj. When the object's animation lacks that clip, loadClip
// (given the error text to fill) supplies it; none is logged as "<who> no animation clip at
// <path> for <key>" plus ": <error>" when the loader gave one, and nothing plays. ignoreTimeScale
// also enables a RealTimeAnimation (added when missing, else rewound to 0).
void PlayAnimationClip(const char* who, engine::GameObject* obj, const std::string& animationKey,
                       const std::string& animationPath, bool ignoreTimeScale,
                       const std::function<std::shared_ptr<engine::anim::AnimationClip>(std::string* error)>& loadClip);

}  // namespace Brennic
