// Plays a list of skeletal animations on its object's skeleton once it starts: entry 0 on track
// 0, then every later entry queued after it with its own loop flag and delay. An empty list does
// nothing.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"

struct SkeletonAnimData {
  std::string name;
  float delay = 0;
  bool loop = false;
  bool operator==(const SkeletonAnimData&) const = default;
};

class SkeletonAnimList : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "SkeletonAnimList"; }
  bool WantsUpdate() const override { return false; }

  std::vector<SkeletonAnimData> list;

  void Start() override;
};
