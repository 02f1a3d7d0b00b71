// The properties a clip curve can drive, by name. A property is a group and, for groups of several
// values, a channel: "localPosition.x", "color.a"; a one-value group is named alone: "active".
// Sampling reads a group's current values from the object, overwrites the animated channels and
// writes the group back once, so curves on x and z of one position never undo each other.
//
// This library registers the transform and active-flag groups; libraries above it add theirs
// (the UI toolkit adds "alpha" and "color") without this one knowing them.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
}

namespace engine::anim {

struct PropertyGroup {
  static constexpr int kMaxChannels = 4;
  std::string name;
  std::string channels;  // one letter per channel ("xyz", "rgba"); "" for a one-value group
  // Reads the current values; false when the object has nothing of this kind (then it is left alone).
  std::function<bool(GameObject&, float* values)> get;
  std::function<void(GameObject&, const float* values)> set;
  int channelCount() const { return channels.empty() ? 1 : static_cast<int>(channels.size()); }
};

class AnimatedProperties {
 public:
  // Adds or replaces a group (main thread, at start-up).
  static void Register(PropertyGroup group);
  static const PropertyGroup* Find(std::string_view groupName);
  // "localPosition.x" -> its group and channel index; false when no registered group has it.
  static bool Resolve(std::string_view property, const PropertyGroup** group, int* channel);
};

}  // namespace engine::anim
