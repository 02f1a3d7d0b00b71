// Clip files from content: parsing, then sampling whatever parses onto a small tree at a few times,
// under every wrap mode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser runs once per process, so the components are registered a single time
  // however many inputs follow.
  static bool once = [] {
    engine::Log::SetEnabled(false);
    engine::anim::RegisterComponents();
    return true;
  }();
  (void)once;
  auto clip = engine::anim::AnimationClip::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!clip) return 0;
  engine::GameObject* root = engine::GameObject::Create("root");
  engine::GameObject* a = engine::GameObject::Create("A", root->transform());
  engine::GameObject::Create("B", a->transform());
  auto* anim = root->AddComponent<engine::anim::Animation>();
  anim->AddClip(clip);
  for (auto mode : {engine::anim::WrapMode::Once, engine::anim::WrapMode::Loop, engine::anim::WrapMode::PingPong,
                    engine::anim::WrapMode::ClampForever}) {
    anim->GetState("fuzz")->wrapMode = mode;
    anim->Play("fuzz");
    // The last two times follow the clip: a length of 2 gives 2 and 6. The + 1 keeps the final
    // time past the end even when the length is 0.
    for (float t : {-1.0f, 0.0f, 0.37f, clip->length(), clip->length() * 2.5f + 1}) {
      anim->GetState("fuzz")->time = t;
      anim->Sample();
    }
  }
  // Clears the objects made for this input before the next one; the early return for a refused
  // clip comes before any are created.
  engine::Player::ResetWorld();
  return 0;
}
