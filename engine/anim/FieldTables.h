// The animation components' field tables (engine/core/FieldTable.h): read by the registry
// (RealTimeAnimation.cpp, SkeletonAnimation.cpp) and the script binding (client/scripthost/bind_engine.cpp).
#pragma once
#include "engine/anim/Animation.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/FieldTable.h"

namespace engine {

template <>
struct FieldTable<anim::Animation> {
  template <class F>
  static void Visit(F& f) {
    f.Field("playAutomatically", &anim::Animation::playAutomatically);
    f.Field("wrapMode", &anim::Animation::wrapMode);
  }
};

template <>
struct FieldTable<anim::SkeletonAnimation> {
  template <class F>
  static void Visit(F& f) {
    f.Field("animationName", &anim::SkeletonAnimation::animationName);
    f.Field("loop", &anim::SkeletonAnimation::loop);
    f.Field("timeScale", &anim::SkeletonAnimation::timeScale);
  }
};

}  // namespace engine
