// Template and scene files from content: validation, then instantiation of whatever passes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace {
class Fuzzed : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "Fuzzed"; }
  int n = 0;
  std::string s;
  engine::Vector3 v;
  engine::Ref<engine::GameObject> ref;
  engine::Ref<Fuzzed> peer;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    engine::Log::SetEnabled(false);
    engine::ComponentRegistry::Register<Fuzzed>("Fuzzed")
        .Field("n", &Fuzzed::n)
        .Field("s", &Fuzzed::s)
        .Field("v", &Fuzzed::v)
        .Field("ref", &Fuzzed::ref)
        .Field("peer", &Fuzzed::peer);
    engine::anim::SkeletonAnimation::RegisterType();  // skeleton data: bones, regions, timelines
    return true;
  }();
  (void)once;
  auto doc = engine::Json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (doc.is_discarded()) return 0;
  if (engine::GameObject* go = engine::InstantiateJson(doc, nullptr, "fuzz")) {
    engine::Instantiate(go);  // a copy through the serialized form
    if (auto* s = go->GetComponent<engine::anim::SkeletonAnimation>()) {
      for (const auto& [name, data] : s->animations) {  // a pose of each animation, half-way and at its end
        s->state()->SetAnimation(0, name, true);
        s->state()->Update(data.duration * 0.5f);
        s->Pose();
        s->state()->Update(data.duration * 0.5f);
        s->Pose();
      }
    }
  }
  if (doc.is_object() && doc.contains("objects")) engine::InstantiateRoots(doc["objects"], "fuzz");
  engine::Player::ResetWorld();
  return 0;
}
