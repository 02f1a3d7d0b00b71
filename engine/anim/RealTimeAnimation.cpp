#include "engine/anim/RealTimeAnimation.h"

#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/AssetKinds.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine::anim {

void RealTimeAnimation::OnEnable() {
  if (!mAnim) mAnim = gameObject()->GetComponent<Animation>();
}

void RealTimeAnimation::Update() {
  Animation* anim = mAnim.get();
  if (!anim) {
    set_enabled(false);
    return;
  }
  if (Time::timeScale() != 0) return;
  time += Time::unscaledDeltaTime();
  for (const auto& s : anim->states())
    if (s->enabled) s->set_normalizedTime(s->length() > 0 ? time / s->length() : 0);
  anim->Sample();
}

void RegisterAssetKinds() {
  RegisterAssetKind(AnimationClip::kFileEnding,
                    [](const std::string& bytes, const std::string& name, std::string* error) -> std::shared_ptr<Object> {
                      return AnimationClip::Parse(bytes, name, error);
                    });
}

void RegisterComponents() {
  RegisterAssetKinds();
  SkeletonAnimation::RegisterType();
  // Files only: the clips by store path (scripts add loaded clips with AddClip and read them with
  // GetClip). The rest: the field table (Animation.h).
  ComponentRegistry::Register<Animation>("Animation")
      .Field("clip", &Animation::clip)
      .TemplateOnly()
      .Field("clips", &Animation::clips)
      .TemplateOnly()
      .FieldsFrom<Animation>();
  // Not a script class: set up in files only.
  ComponentRegistry::Register<RealTimeAnimation>("RealTimeAnimation")
      .Field("mAnim", &RealTimeAnimation::mAnim)
      .TemplateOnly()
      .Field("time", &RealTimeAnimation::time)
      .TemplateOnly();
}

}  // namespace engine::anim
